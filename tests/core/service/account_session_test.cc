// The account session against scripted pages: the login chain 1 → 7 → 8 → 10 → 9, the failure
// path of each reply, hostile replies, the login address's encoding, the user refresh, log-out,
// the remembered login and what reaches the daily log.
#include "core/service/account_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/base/settings.h"
#include "fake_browser.h"
#include "support/hand_timer.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace std::string_literals;

// Every expected address is built from this host through U, and the fixture copies it into
// ServiceHost, so the session's addresses and the scripted pages match only while the two agree.
constexpr char kHost[] = "svc.test:8580";
// Request timeout in the manual clock's units; RunChannel advances the clock by kTimeout + 1 so
// that each WaitTick finds the active request past its time.
constexpr std::int64_t kTimeout = 3000;

std::string U(const std::string& path) {
  return std::string("http://") + kHost + path;
}

// The follow-up pages of the chain, keyed exactly as the fake browser looks them up; a page whose
// key differs by one character is simply not scripted.
const std::string kInstallUrl = U("/servlet/PlayerPoint?op=install");
const std::string kUserInfoUrl = U("/servlet/UserInfoPlayer");
const std::string kPlayListUrl = U("/servlet/UserPlayList");
const std::string kPlayerInfoUrl = U("/servlet/PlayerInfo");
const std::string kLogoutUrl = U("/servlet/UserLogout?page=/");

// One list holding one song; the chain tests expect this exact string to reach AddServiceLists
// unchanged.
const char kPlayListXml[] =
    "<root><UserPlayList><list><name>我的歌单</name><SongList><song><songtitle>晚风</songtitle>"
    "<length>3:45</length></song><count>1</count></SongList></list></UserPlayList></root>";
// Supplies a diary link (which the tests tie to has_space), a show-info link with its title, and
// the icon URL that starts the face download.
const char kPlayerInfoXml[] =
    "<PlayerInfo><space><diary><url>http://s/d</url></diary></space><info><showinfo>"
    "<url>http://s/show</url><title>演出信息</title></showinfo></info>"
    "<user><icon><url>http://s/face/7.png</url></icon></user></PlayerInfo>";

// Records what the windows are told, in order, and keeps the latest texts.
class RecordingObserver final : public AccountObserver {
 public:
  // Each callback both keeps the latest value, so a test can check the final state, and appends a
  // named event, so a test can check order and count.
  void ShowLoginCaption(const std::string& text) override { Add("Label3", label3 = text); }
  void ShowNick(const std::string& text) override { Add("LbNick", nick = text); }
  void ShowPoints(const std::string& text) override { Add("LbSort", sort = text); }
  // Marks the face visible even for an empty path, which
  // FailedFaceDownloadStillShowsThePicturePlace relies on.
  void ShowFace(const std::string& path) override {
    face_visible = true;
    Add("face", face = path);
  }
  // Clears the stored path as well as the flag, so a later check of face sees nothing left over.
  void HideFace() override {
    face_visible = false;
    face.clear();
    Add("hide-face", "");
  }
  void OpenLoginWindow() override { Add("open-login", ""); }
  void PrepareLoginWindow() override { Add("prepare-login", ""); }
  void ShowLoginStatus(const std::string& text) override { Add("status", status = text); }
  // The two enable callbacks only keep their flag and add no event, so they never show up in
  // Names() or Saw().
  void EnableLoginOk(bool enabled) override { ok = enabled; }
  void EnableLoginCancel(bool enabled) override { cancel = enabled; }
  void FocusLoginUser() override { Add("focus-user", ""); }
  void CloseLoginWindow() override { Add("close-login", ""); }
  void RemoveServiceLists() override { Add("remove-lists", ""); }
  void AddServiceLists(const std::string& xml) override { Add("add-lists", xml); }
  void SessionCookiesChanged(const SessionCookies& c) override {
    Add("cookies", c.cookie + "|" + c.hash);
  }
  void CommunityLinksChanged(const CommunityLinks&) override { Add("links", ""); }
  void OfferCharge() override { Add("charge", ""); }

  // True if any event of this name was recorded, whatever its value.
  bool Saw(const std::string& what) const {
    return std::find_if(events.begin(), events.end(),
                        [&](const auto& e) { return e.first == what; }) != events.end();
  }
  // The values of all events with this name, in arrival order; an empty value still counts as one
  // entry.
  std::vector<std::string> Values(const std::string& what) const {
    std::vector<std::string> values;
    for (const auto& [name, value] : events) {
      if (name == what)
        values.push_back(value);
    }
    return values;
  }
  // Event names alone, in order, so a test can check that one event comes directly after another.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : events)
      names.push_back(e.first);
    return names;
  }

  // Tests either clear this between cases or replace the whole observer by assignment.
  std::vector<std::pair<std::string, std::string>> events;
  // The starting texts match the logged-out labels, so a case that never triggers a callback still
  // compares against the logged-out text.
  std::string label3 = "登录", nick = "昵称：", sort = "星点：", status, face;
  // Both buttons start enabled, as the login window would be before any attempt.
  bool ok = true, cancel = true, face_visible = true;

 private:
  // The name is taken as a C string so each callback can pass a literal.
  void Add(const char* name, const std::string& value) { events.emplace_back(name, value); }
};

// One fixture owns every fake the session depends on; its members are declared so that browser_
// and clock_ exist before channel_ is built from them, and session_ is destroyed before observer_
// and channel_.
class AccountSessionTest : public ::testing::Test {
 protected:
  // The channel's failure log goes to the same Log as the session's, so log_lines_ and the daily
  // log file see failures from both.
  AccountSessionTest() : channel_(browser_, clock_, kTimeout) {
    // Must be set before SetUp runs MakeSession, or the session's login addresses would not use
    // kHost.
    settings_.ServiceHost = kHost;
    channel_.SetFailureLog([this](const std::string& text) { Log(text); });
  }

  void SetUp() override { MakeSession(); }

  // Rebuilds the session over the same channel, browsers, settings and observer; downloads_,
  // log_lines_ and the observer's events are not cleared here, so loop cases clear what they
  // check.
  void MakeSession() {
    // The old session is destroyed before the new one is made, so two sessions never exist on the
    // one channel at the same time.
    session_.reset();
    AccountSessionParts parts;
    parts.channel = &channel_;
    parts.logout_browser = &logout_browser_;
    parts.settings = &settings_;
    parts.settings_path = dir_ / "system.ini";
    parts.face_dir = dir_ / "UserFacePath/";
    // Only records the request; the test decides when and whether it succeeds by calling done
    // itself.
    parts.download_face = [this](const std::string& url, const std::string& path,
                                 std::function<void(bool)> done) {
      downloads_.push_back({url, path, std::move(done)});
    };
    // Asserts the 30-second refresh interval and keeps the tick callback and a raw pointer to the
    // timer; the pointer stays valid only while the session that owns the timer lives.
    parts.make_timer = [this](std::chrono::milliseconds interval, std::function<void()> tick) {
      EXPECT_EQ(interval, std::chrono::milliseconds(30000));
      timer_tick_ = std::move(tick);
      auto timer = std::make_unique<test::HandTimer>();
      timer_ = timer.get();
      return timer;
    };
    // Read at each call, so changing connected_ between ticks takes effect at once.
    parts.internet_connected = [this] { return connected_; };
    parts.log = [this](const std::string& text) { Log(text); };
    // A nonzero value here is what makes the charge offer appear after a successful chain.
    parts.bonus_points = [this] { return bonus_points_; };
    session_ = std::make_unique<AccountSession>(std::move(parts));
    session_->AddObserver(&observer_);
  }

  // Kept in memory for assertions and also written to today's file under the temp folder, which
  // NothingSecretReachesTheLog reads back.
  void Log(const std::string& text) {
    log_lines_.push_back(text);
    DailyLog(dir_.path()).Write(text);
  }

  // With loads set to false the page stays loading until FinishLoading, so its text can still be
  // changed before it counts.
  void Text(const std::string& url, const std::string& text, bool loads = true) {
    browser_.pages[url] = {text, "", loads, false};
  }
  void Xml(const std::string& url, const std::string& xml) {
    browser_.pages[url] = {"", xml, true, false};
  }
  // Only the last flag is set: the page loads but reading it fails.
  void Unreadable(const std::string& url) { browser_.pages[url] = {"", "", true, true}; }

  // The whole chain answers as a good service would.
  void GoodService() {
    // The session is expected to take the cookie from U@Pelorin and the hash from UHASH; "tok=en1"
    // holds an '=' of its own and must come back whole.
    browser_.cookies = "JSESSIONID=j1; U@Pelorin=tok=en1; UHASH=hash2";
    // Keyed by LoginUrl, so the page matches only if the session builds the same address for this
    // name and password.
    Text(session_->LoginUrl("demo", "pw"), "0\r\n");
    Text(kInstallUrl, "0");
    // Four lines: a number, the nickname, an empty-able third line and the points, shown later as
    // the nickname and "500".
    Text(kUserInfoUrl, "7\r\n星空旅人\r\ndemo@x\r\n500");
    Xml(kPlayListUrl, kPlayListXml);
    Xml(kPlayerInfoUrl, kPlayerInfoXml);
  }

  // Runs the channel until it is idle again (bounded, so a handler that never lets go fails).
  void RunChannel() {
    // Without reachable the channel sends nothing; PumpTick then sends the first queued entry.
    channel_.SetNetState(NetState::kReachable);
    channel_.PumpTick();
    // Up to 50 rounds, each pushing the clock past the timeout and letting the channel finish or
    // give up on the active request.
    for (int i = 0; i < 50 && !channel_.idle(); ++i) {
      clock_.Advance(kTimeout + 1);
      channel_.WaitTick();
    }
    // ASSERT in a void helper ends only the helper, so the calling test records the failure but
    // goes on running.
    ASSERT_TRUE(channel_.idle());
  }

  // Remembering is on by default, so most chains also write the settings file.
  void LogIn(const std::string& user = "demo", const std::string& password = "pw",
             bool remember = true) {
    // SubmitLogin returns false when it refuses the input, as
    // EmptyUserNameIsRefusedBeforeAnythingIsQueued shows.
    ASSERT_TRUE(session_->SubmitLogin({user, password, remember}));
    RunChannel();
  }

  // One face download as requested by the session; done(true) or done(false) completes it.
  struct Download {
    std::string url, path;
    std::function<void(bool)> done;
  };

  test::TempDir dir_;
  test::ScriptedPrompter prompter_;
  test::FakeBrowser browser_;
  test::FakeBrowser logout_browser_;
  test::ManualClock clock_;
  RequestChannel channel_;
  Settings settings_;
  RecordingObserver observer_;
  // Declared after observer_ and channel_, so it is destroyed first and never outlives what it
  // points to.
  std::unique_ptr<AccountSession> session_;
  std::vector<Download> downloads_;
  std::function<void()> timer_tick_;
  // Points into the current session's timer; after MakeSession it refers to the new one.
  test::HandTimer* timer_ = nullptr;
  bool connected_ = true;
  std::int32_t bonus_points_ = 0;
  std::vector<std::string> log_lines_;
};

// ----- the whole chain -----------------------------------------------------------------------

TEST_F(AccountSessionTest, ChainSignsInFetchesListsLinksAndFace) {
  // Overrides the install reply with two lines starting "1", which shows the bonus box with 50.
  GoodService();
  Text(kInstallUrl, "1\r\n50");
  // The blanks around the name are dropped for the login address (the first navigation equals
  // LoginUrl("demo", "pw")) but kept in the in-memory settings.
  LogIn(" demo ", "pw", true);

  // Navigation order is the tag order 1, 7, 8, 10, 9: login, install, user info, play list, player
  // info.
  EXPECT_EQ(browser_.navigations,
            (std::vector<std::string>{session_->LoginUrl("demo", "pw"), kInstallUrl, kUserInfoUrl,
                                      kPlayListUrl, kPlayerInfoUrl}));
  EXPECT_TRUE(session_->LoggedIn());
  EXPECT_FALSE(session_->login_busy());
  EXPECT_EQ(session_->Nickname(), "星空旅人");
  EXPECT_EQ(session_->SessionCookie(), "tok=en1");
  EXPECT_EQ(session_->SessionHash(), "hash2");
  EXPECT_EQ(observer_.label3, "注销");
  // After the chain the nickname is shown, not the list-loading text.
  EXPECT_EQ(observer_.nick, "昵称：星空旅人");
  EXPECT_EQ(observer_.sort, "星点：500");
  // The nickname label changes four times: fetching text, nickname, list-loading text, and the
  // nickname again once the lists are in.
  EXPECT_EQ(observer_.Values("LbNick"),
            (std::vector<std::string>{kFetchingUserText, "昵称：星空旅人", kLoadingListsText,
                                      "昵称：星空旅人"}));
  EXPECT_EQ(observer_.Values("add-lists"), std::vector<std::string>{kPlayListXml});
  EXPECT_EQ(observer_.Values("cookies"), std::vector<std::string>{"tok=en1|hash2"});
  EXPECT_TRUE(observer_.Saw("close-login"));
  EXPECT_FALSE(observer_.Saw("charge"));
  EXPECT_TRUE(observer_.ok);
  EXPECT_TRUE(observer_.cancel);
  // The refresh timer is switched on only after the chain succeeds.
  EXPECT_TRUE(timer_->enabled());
  EXPECT_EQ(session_->community_links().Url(CommunityItem::kShowInfo), "http://s/show");
  EXPECT_TRUE(session_->community_links().has_space);

  // The bonus box, with the service's number.
  ASSERT_EQ(prompter_.asked().size(), 1u);
  // The box carries the second line of the install reply, here 50.
  EXPECT_EQ(prompter_.asked()[0].text, "感谢您使用Miravon，赠星点50");
  EXPECT_EQ(prompter_.asked()[0].caption, "Miravon提示");

  // The login is remembered as typed (the settings file keeps no blanks around a value).
  EXPECT_EQ(settings_.UserName, " demo ");
  // Reads the file back through LoadSettings, which trims values, so " demo " comes back as
  // "demo".
  const Settings stored = LoadSettings(dir_ / "system.ini", dir_.path());
  EXPECT_TRUE(stored.RememberMe);
  EXPECT_EQ(stored.UserName, "demo");
  EXPECT_EQ(stored.Password, "pw");

  // The face picture is fetched to the face folder under the nickname and shown when it came.
  ASSERT_EQ(downloads_.size(), 1u);
  EXPECT_EQ(downloads_[0].url, "http://s/face/7.png");
  EXPECT_EQ(downloads_[0].path, dir_ / "UserFacePath/星空旅人.png");
  // Nothing is shown until the download reports back.
  EXPECT_FALSE(observer_.Saw("face"));
  downloads_[0].done(true);
  EXPECT_EQ(observer_.face, dir_ / "UserFacePath/星空旅人.png");
  EXPECT_TRUE(observer_.face_visible);
}

// A failed download still calls ShowFace, with an empty path, so the picture place is visible.
TEST_F(AccountSessionTest, FailedFaceDownloadStillShowsThePicturePlace) {
  GoodService();
  LogIn();
  ASSERT_EQ(downloads_.size(), 1u);
  downloads_[0].done(false);
  EXPECT_EQ(observer_.Values("face"), std::vector<std::string>{""});
}

// With bonus points set, the charge offer must be the very next event after the login window
// closes.
TEST_F(AccountSessionTest, ChargeWindowOpensRightAfterTheLoginWindowCloses) {
  GoodService();
  bonus_points_ = 30;
  LogIn();
  const auto names = observer_.Names();
  const auto close = std::find(names.begin(), names.end(), "close-login");
  ASSERT_NE(close, names.end());
  // close + 1 is the position straight after close-login in the event list.
  EXPECT_EQ(std::find(names.begin(), names.end(), "charge"), close + 1);
}

// ----- tag 1 ---------------------------------------------------------------------------------

TEST_F(AccountSessionTest, RefusedLoginsLeaveTheUserLoggedOutAndTheWindowUsable) {
  // A "1" and a "3" first line give the same message, "2" a different one; the " 3 \r\nmore" case
  // shows the first line is trimmed and later lines ignored.
  struct Case {
    const char* reply;
    const char* message;
  };
  const Case cases[] = {
      {"1", "用户名密码错误，请重试！"},
      {" 3 \r\nmore", "用户名密码错误，请重试！"},
      {"2", "用户被禁止！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // One session serves all cases, so the observer, prompter and navigations are reset by hand.
    observer_.events.clear();
    prompter_.Clear();
    browser_.navigations.clear();
    Text(session_->LoginUrl("demo", "pw"), c.reply);
    LogIn();
    // Only the login page was opened: a refusal sends nothing further.
    EXPECT_EQ(browser_.navigations.size(), 1u);  // no follow-up
    ASSERT_EQ(prompter_.asked().size(), 1u);
    EXPECT_EQ(prompter_.asked()[0].text, c.message);
    EXPECT_EQ(prompter_.asked()[0].caption, "Miravon提示");
    EXPECT_FALSE(session_->LoggedIn());
    EXPECT_FALSE(session_->login_busy());
    EXPECT_EQ(observer_.label3, "登录");
    EXPECT_EQ(observer_.status, "");
    EXPECT_TRUE(observer_.Saw("focus-user"));
    EXPECT_TRUE(observer_.ok);
    EXPECT_TRUE(observer_.cancel);
    // A banned account is an outcome of the attempt: the user may try again.
    EXPECT_TRUE(session_->SubmitLogin({"demo", "pw", true}));
    channel_.queue().Clear();
  }
}

// Besides the refusal codes, any first line counts as success, including " 0 ", "-1", hex-looking
// text and a number too large for an int.
TEST_F(AccountSessionTest, AnyOtherFirstLineCountsAsSuccess) {
  for (const char* reply : {"0", " 0 ", "abc", "-1", "4\r\nx", "0x1", "$1", "99999999999"}) {
    SCOPED_TRACE(reply);
    // Fresh session and empty page map each time: only the login page is scripted, and the test
    // checks just that the install page comes second.
    MakeSession();
    browser_.navigations.clear();
    browser_.pages.clear();
    Text(session_->LoginUrl("demo", "pw"), reply);
    LogIn();
    ASSERT_GE(browser_.navigations.size(), 2u);
    EXPECT_EQ(browser_.navigations[1], kInstallUrl);
    EXPECT_EQ(session_->login_caption(), "注销");
  }
}

// An empty reply on a page still loading does not end the request at the timeout; the channel
// waits and reads again.
TEST_F(AccountSessionTest, LoginReplyWithoutAFirstLineWaitsWhileThePageLoads) {
  const std::string url = session_->LoginUrl("demo", "pw");
  Text(url, "", /*loads=*/false);
  ASSERT_TRUE(session_->SubmitLogin({"demo", "pw", false}));
  channel_.SetNetState(NetState::kReachable);
  channel_.PumpTick();
  clock_.Advance(kTimeout + 1);
  channel_.WaitTick();  // timed out with nothing: wait on
  EXPECT_FALSE(channel_.idle());
  // OK stays disabled while the attempt is still waiting.
  EXPECT_FALSE(observer_.ok);
  // The page arrives: it is read again and now counts.
  browser_.pages[url].text = "1";
  // After loading finishes, the next WaitTick reads the new text "1" and ends the attempt as
  // refused.
  browser_.FinishLoading();
  channel_.WaitTick();
  EXPECT_TRUE(channel_.idle());
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "用户名密码错误，请重试！");
}

// The service down, or answering nothing: the login window says so and can be used again.
TEST_F(AccountSessionTest, LoadedEmptyOrUnreadableLoginReplyEndsTheAttemptWithItsReason) {
  // A page that loaded empty and one that cannot be read end the same way: a status line, no
  // message box, both buttons usable.
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable);
    const std::string url = session_->LoginUrl("demo", "pw");
    if (unreadable)
      Unreadable(url);
    else
      Text(url, "");
    LogIn();
    EXPECT_TRUE(prompter_.asked().empty());
    EXPECT_EQ(observer_.label3, "登录");
    EXPECT_EQ(observer_.status, "登录失败：服务器没有应答，请稍后重试！");
    EXPECT_TRUE(observer_.ok);
    EXPECT_TRUE(observer_.cancel);
    EXPECT_FALSE(session_->login_busy());
  }
}

// While the service cannot be reached the login waits in the queue; the window says why and
// may be closed. Once the service answers, the login goes on.
TEST_F(AccountSessionTest, LoginWhileUnreachableSaysItWaitsForTheNetwork) {
  // Unreachable does not refuse the login: it is queued and the window explains the wait, with OK
  // disabled and Cancel still available.
  GoodService();
  channel_.SetNetState(NetState::kUnreachable);
  ASSERT_TRUE(session_->SubmitLogin({"demo", "pw", true}));
  EXPECT_EQ(observer_.status, "网络连接不正常，恢复后将继续登录...");
  EXPECT_FALSE(observer_.ok);
  EXPECT_TRUE(observer_.cancel);
  // A tick while unreachable sends nothing, so the channel stays idle while the login is still
  // busy.
  channel_.PumpTick();
  EXPECT_TRUE(channel_.idle());  // nothing was sent
  EXPECT_TRUE(session_->login_busy());
  // RunChannel marks the service reachable, so the queued login goes out and the whole chain
  // completes.
  RunChannel();
  EXPECT_TRUE(session_->LoggedIn());
}

// For a login page or a user-information page that never loads, RunChannel's 50 timed-out rounds
// must bring the channel back to idle and leave the buttons usable.
TEST_F(AccountSessionTest, APageThatNeverLoadsDoesNotHoldTheChannelForGood) {
  const std::vector<std::string> urls = {session_->LoginUrl("demo", "pw"), kUserInfoUrl};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    MakeSession();
    GoodService();
    Text(url, "", /*loads=*/false);
    LogIn();  // RunChannel asserts that the channel comes back to idle
    EXPECT_FALSE(session_->LoggedIn());
    EXPECT_TRUE(observer_.ok);
    EXPECT_TRUE(observer_.cancel);
  }
}

// ----- tag 7 ---------------------------------------------------------------------------------

TEST_F(AccountSessionTest, BonusBoxOnlyForTwoLinesStartingWithExactlyOne) {
  // The box shows only for exactly two lines whose first is exactly "1"; a trailing newline still
  // makes two lines, while a leading blank or a third line cancels it.
  const std::pair<const char*, bool> cases[] = {
      {"1\r\n50", true},   {"1\n50\n", true},       {"1", false}, {"2\r\n50", false},
      {" 1\r\n50", false}, {"1\r\n50\r\nx", false}, {"", false},  {"-1", false},
  };
  for (const auto& [reply, shown] : cases) {
    SCOPED_TRACE(reply);
    MakeSession();
    prompter_.Clear();
    GoodService();
    Text(kInstallUrl, reply);
    LogIn();
    EXPECT_EQ(prompter_.asked().size(), shown ? 1u : 0u);
    // Whatever the bonus, the chain goes on.
    EXPECT_TRUE(session_->LoggedIn());
  }
}

// After logging in with remember on, logging out and logging in with it off, both the file and the
// in-memory settings lose the name and password.
TEST_F(AccountSessionTest, UncheckedRememberMeEmptiesTheStoredLogin) {
  GoodService();
  LogIn("demo", "pw", true);
  ASSERT_EQ(LoadSettings(dir_ / "system.ini", dir_.path()).UserName, "demo");
  // While logged in, a Label3 click logs out.
  session_->Label3Click();  // log out
  LogIn("demo", "pw", false);
  const Settings stored = LoadSettings(dir_ / "system.ini", dir_.path());
  EXPECT_FALSE(stored.RememberMe);
  EXPECT_EQ(stored.UserName, "");
  EXPECT_EQ(stored.Password, "");
  EXPECT_EQ(settings_.UserName, "");
  EXPECT_EQ(settings_.Password, "");
}

// ----- tag 8 ---------------------------------------------------------------------------------

TEST_F(AccountSessionTest, UserInformationThatCannotBeUsedFailsTheLogin) {
  // sort and nickname record what each reply leaves behind: a non-numeric first line with four
  // lines still applies the nickname and points, the other shapes apply neither.
  struct Case {
    const char* name;
    std::function<void()> page;
    const char* sort;      // LbSort afterwards
    const char* nickname;  // Nickname afterwards
  };
  const Case cases[] = {
      {"first line not a number", [this] { Text(kUserInfoUrl, "x7\r\n星空旅人\r\n\r\n500"); },
       "星点：500", "星空旅人"},
      {"three lines", [this] { Text(kUserInfoUrl, "7\r\n星空旅人\r\n500"); }, "星点：", ""},
      {"five lines", [this] { Text(kUserInfoUrl, "7\r\nN\r\n\r\n500\r\nmore"); }, "星点：", ""},
      {"empty", [this] { Text(kUserInfoUrl, ""); }, "星点：", ""},
      {"unreadable", [this] { Unreadable(kUserInfoUrl); }, "星点：", ""},
      {"session ended", [this] { Text(kUserInfoUrl, "-1"); }, "星点：", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSession();
    // Assignment keeps the same object, so the pointer the session was given through AddObserver
    // stays valid while its state starts fresh.
    observer_ = RecordingObserver();
    browser_.navigations.clear();
    GoodService();
    c.page();
    LogIn();
    EXPECT_FALSE(session_->LoggedIn());
    EXPECT_EQ(observer_.nick, kUserInfoFailedText);
    EXPECT_EQ(observer_.sort, c.sort);
    EXPECT_EQ(session_->Nickname(), c.nickname);
    // The caption still offers log-out, so what is left of the session can be ended.
    EXPECT_EQ(observer_.label3, "注销");  // a click on it ends what is left of the session
    EXPECT_EQ(observer_.status, "");
    EXPECT_TRUE(observer_.ok);
    EXPECT_TRUE(observer_.cancel);
    EXPECT_FALSE(observer_.Saw("close-login"));
    // On failure the refresh timer stays off and the play list is never requested.
    EXPECT_FALSE(timer_->enabled());
    EXPECT_EQ(std::count(browser_.navigations.begin(), browser_.navigations.end(), kPlayListUrl),
              0);
  }
}

// Traced tick by tick: PumpTick sends the login, the first WaitTick finishes it and sends install,
// the second finishes install and sends user info.
TEST_F(AccountSessionTest, UserInformationStillLoadingIsWaitedFor) {
  GoodService();
  Text(kUserInfoUrl, "", /*loads=*/false);
  ASSERT_TRUE(session_->SubmitLogin({"demo", "pw", true}));
  channel_.SetNetState(NetState::kReachable);
  channel_.PumpTick();
  channel_.WaitTick();  // 1
  channel_.WaitTick();  // 7
  ASSERT_EQ(channel_.active_tag(), kTagUserInfo);
  clock_.Advance(kTimeout + 1);
  // A timeout with nothing read keeps the user-information request active.
  channel_.WaitTick();
  EXPECT_EQ(channel_.active_tag(), kTagUserInfo);
  // Four lines with a numeric first line complete it, and the chain moves on to the play list.
  browser_.pages[kUserInfoUrl].text = "7\r\nN\r\n\r\n1";
  browser_.FinishLoading();
  channel_.WaitTick();
  EXPECT_TRUE(session_->LoggedIn());
  EXPECT_EQ(channel_.active_tag(), kTagUserPlayList);
}

// ----- tags 10 and 9 -------------------------------------------------------------------------

TEST_F(AccountSessionTest, HostileXmlRepliesEndTheChainQuietly) {
  // 10 << 20 is 10485760 bytes of 'x'.
  const std::string big(10u << 20, 'x');
  // Empty, truncated and non-XML replies, nested entities that expand to 1000 characters (10, then
  // 100, then 1000), an external entity, and two 10 MB replies, one an unclosed tag.
  const std::string replies[] = {
      "",
      "<PlayerInfo><a>",
      "not xml at all",
      "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]><PlayerInfo><g><diary><url>&c;</url>"
      "</diary></g></PlayerInfo>",
      "<!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><PlayerInfo><g><friend><url>&e;"
      "</url></friend></g></PlayerInfo>",
      "<" + big,
      big,
  };
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply.substr(0, 40));
    MakeSession();
    observer_ = RecordingObserver();
    GoodService();
    Xml(kPlayListUrl, reply);
    Xml(kPlayerInfoUrl, reply);
    LogIn();
    // Whatever the XML does, the login itself stands and the nickname is restored after the
    // list-loading text.
    EXPECT_TRUE(session_->LoggedIn());
    EXPECT_EQ(observer_.nick, "昵称：星空旅人");
    // If a download was requested at all, its URL must not carry the external entity's target.
    EXPECT_TRUE(downloads_.empty() || downloads_.back().url.find("passwd") == std::string::npos);
    EXPECT_EQ(session_->community_links().Url(CommunityItem::kFriend).find("root:"),
              std::string::npos);
    const auto lists = observer_.Values("add-lists");
    ASSERT_EQ(lists.size(), 1u);
    // Exactly one list reply is handed on, and it is never longer than kMaxReplyBytes.
    EXPECT_LE(lists[0].size(), kMaxReplyBytes);
  }
}

// A broken player-info reply after a good one keeps the earlier links and writes exactly one log
// line with a fixed prefix.
TEST_F(AccountSessionTest, PlayerInfoThatFailsKeepsTheOldLinksAndIsLogged) {
  GoodService();
  LogIn();
  ASSERT_EQ(session_->community_links().Url(CommunityItem::kDiary), "http://s/d");
  log_lines_.clear();
  Xml(kPlayerInfoUrl, "<PlayerInfo><broken>");
  channel_.queue().Enqueue(kPlayerInfoUrl, kTagPlayerInfo);  // as at start-up
  RunChannel();
  EXPECT_EQ(session_->community_links().Url(CommunityItem::kDiary), "http://s/d");
  ASSERT_EQ(log_lines_.size(), 1u);
  EXPECT_EQ(log_lines_[0].rfind("ParsePeloSpace: 1---", 0), 0u) << log_lines_[0];
  EXPECT_EQ(observer_.nick, "昵称：星空旅人");
}

// Player info with nobody logged in: the nickname label keeps its default, the entertainment title
// is taken, and with no diary link has_space stays false.
TEST_F(AccountSessionTest, PlayerInfoAtStartUpBeforeAnyLogin) {
  Xml(kPlayerInfoUrl,
      "<PlayerInfo><info><entinfo><url>http://s/e</url><title>娱乐</title></entinfo></info>"
      "</PlayerInfo>");
  channel_.queue().Enqueue(kPlayerInfoUrl, kTagPlayerInfo);
  RunChannel();
  EXPECT_EQ(observer_.nick, "昵称：");
  EXPECT_EQ(session_->community_links().Title(CommunityItem::kEntInfo), "娱乐");
  EXPECT_FALSE(session_->community_links().has_space);
  EXPECT_TRUE(observer_.Saw("links"));
}

// ----- the login address ---------------------------------------------------------------------

TEST_F(AccountSessionTest, LoginValuesArePercentEncodedAsUtf8) {
  // The name is trimmed, then UTF-8 bytes are percent-encoded in lower-case hex; a blank becomes
  // '+', while '&', '#', '+', '%', '=' and '?' are escaped and '@', '!' and '$' pass through.
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"demo", "pw"}, "email=demo&password=pw"},
      {{"  张三 ", "a&b#c+d e"}, "email=%e5%bc%a0%e4%b8%89&password=a%26b%23c%2bd+e"},
      // The password goes exactly as typed, blanks included.
      {{"bob", " x "}, "email=bob&password=+x+"},
      {{"a@b.cn", "!@#$ 9"}, "email=a@b.cn&password=!@%23$+9"},
      {{"x", "%41=?"}, "email=x&password=%2541%3d%3f"},
  };
  for (const auto& [input, query] : cases) {
    SCOPED_TRACE(input.second);
    // Cleared so TakeFirst returns this case's entry.
    channel_.queue().Clear();
    ASSERT_TRUE(session_->SubmitLogin({input.first, input.second, false}));
    const auto entry = channel_.queue().TakeFirst();
    ASSERT_TRUE(entry);
    // ParseRequestEntry splits the queued entry back into its address and its tag.
    const auto parsed = ParseRequestEntry(*entry);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->url, U("/servlet/UserLoginPlayer?") + query);
    EXPECT_EQ(parsed->tag, kTagLogin);
  }
}

// Empty or blank-only names are refused with a prompt before anything is queued, and OK stays
// enabled.
TEST_F(AccountSessionTest, EmptyUserNameIsRefusedBeforeAnythingIsQueued) {
  for (const char* name : {"", "   ", "\t"}) {
    prompter_.Clear();
    EXPECT_FALSE(session_->SubmitLogin({name, "pw", true}));
    EXPECT_EQ(channel_.queue().size(), 0u);
    ASSERT_EQ(prompter_.asked().size(), 1u);
    EXPECT_EQ(prompter_.asked()[0].text, "请输入用户名！");
    EXPECT_EQ(prompter_.asked()[0].caption, "提示");
    EXPECT_TRUE(observer_.ok);
  }
  // An empty password is accepted: the attempt starts and both buttons are disabled.
  EXPECT_TRUE(session_->SubmitLogin({"x", "", true}));
  EXPECT_FALSE(observer_.ok);
  EXPECT_FALSE(observer_.cancel);
  EXPECT_TRUE(session_->login_busy());
}

// The remembered name is trimmed and the password sent as stored; a second start while one is
// under way is refused.
TEST_F(AccountSessionTest, RememberedLoginAtStartUp) {
  settings_.RememberMe = true;
  settings_.UserName = " 张三 ";
  settings_.Password = "p&s #";
  EXPECT_TRUE(session_->StartRememberedLogin());
  EXPECT_FALSE(session_->StartRememberedLogin());  // one login under way is enough
  ASSERT_EQ(channel_.queue().size(), 1u);
  EXPECT_EQ(ParseRequestEntry(*channel_.queue().TakeFirst())->url,
            session_->LoginUrl("张三", "p&s #"));

  // Remember off, or a blank remembered name, starts nothing.
  for (const auto& [remember, name] : {std::pair{false, "demo"}, std::pair{true, "  "}}) {
    MakeSession();
    settings_.RememberMe = remember;
    settings_.UserName = name;
    EXPECT_FALSE(session_->StartRememberedLogin());
    EXPECT_EQ(channel_.queue().size(), 0u);
  }
}

// A remembered login that succeeds writes the same values back, so the stored login survives.
TEST_F(AccountSessionTest, RememberedLoginKeepsItsSettingsAfterSuccess) {
  settings_.RememberMe = true;
  settings_.UserName = "demo";
  settings_.Password = "pw";
  GoodService();
  ASSERT_TRUE(session_->StartRememberedLogin());
  RunChannel();
  EXPECT_TRUE(session_->LoggedIn());
  const Settings stored = LoadSettings(dir_ / "system.ini", dir_.path());
  EXPECT_TRUE(stored.RememberMe);
  EXPECT_EQ(stored.UserName, "demo");
  EXPECT_EQ(stored.Password, "pw");
}

// ----- the user refresh ----------------------------------------------------------------------

TEST_F(AccountSessionTest, RefreshIsQueuedOnlyWhenConnectedAndReachable) {
  // The refresh is queued only when the connection callback says connected and the channel is
  // reachable; an unknown state counts as not reachable.
  struct Case {
    bool connected;
    NetState net;
    bool queued;
  };
  const Case cases[] = {{true, NetState::kReachable, true},
                        {false, NetState::kReachable, false},
                        {true, NetState::kUnreachable, false},
                        {true, NetState::kUnknown, false}};
  for (const Case& c : cases) {
    channel_.queue().Clear();
    connected_ = c.connected;
    channel_.SetNetState(c.net);
    // timer_tick_ was set by make_timer when SetUp built the session.
    timer_tick_();  // the timer's own tick is the session's Timer5Timer
    EXPECT_EQ(channel_.queue().size(), c.queued ? 1u : 0u);
  }
  // The fixed entry: its URL part ends in a blank, which the client never sees.
  channel_.queue().Clear();
  channel_.SetNetState(NetState::kReachable);
  session_->Timer5Timer();
  // TakeFirst returns the raw stored entry, so its exact text can be compared.
  EXPECT_EQ(*channel_.queue().TakeFirst(), kUserInfoUrl + " !@#$ 16");
  // A second refresh queues a fresh entry, which RunChannel then sends to the user-information
  // page.
  session_->Timer5Timer();
  Text(kUserInfoUrl, "7\r\nN\r\n\r\n1");
  RunChannel();
  EXPECT_EQ(browser_.navigations.back(), kUserInfoUrl);
}

// The cases run in order on one session, each starting from the state the last one left.
TEST_F(AccountSessionTest, RefreshReplies) {
  GoodService();
  LogIn();
  struct Case {
    const char* reply;
    bool logged_in;
    const char* label3;
    const char* nick;
    const char* sort;
    bool logged;
  };
  // Traced: three lines keep the previous nickname and points; a non-numeric first line still
  // shows the new values but logs; "-1" ends the session and resets the labels; the next numeric
  // reply signs in again.
  const Case cases[] = {
      {"8\r\n新昵称\r\n\r\n480", true, "注销", "昵称：新昵称", "星点：480", false},
      {"8\r\nN\r\n480", true, "注销", "昵称：新昵称", "星点：480", false},  // three lines
      {"x\r\nN2\r\n\r\n1", true, "注销", "昵称：N2", "星点：1", true},      // not an integer
      {"  -1 \r\n", false, "登录", "昵称：", "积分：", false},              // the session ended
      {"x\r\nN3\r\n\r\n2", false, "登录", "昵称：N3", "星点：2", true},
      {"9\r\nN4\r\n\r\n3", true, "注销", "昵称：N4", "星点：3", false},  // signed in again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    log_lines_.clear();
    Text(kUserInfoUrl, c.reply);
    channel_.queue().EnqueueEntry(kUserInfoUrl + " !@#$ 16");
    RunChannel();
    EXPECT_EQ(session_->LoggedIn(), c.logged_in);
    EXPECT_EQ(observer_.label3, c.label3);
    EXPECT_EQ(observer_.nick, c.nick);
    EXPECT_EQ(observer_.sort, c.sort);
    // Only the non-numeric first lines are logged, with the "Get PeloPoint Error: " prefix.
    EXPECT_EQ(!log_lines_.empty(), c.logged);
    if (!log_lines_.empty()) {
      EXPECT_EQ(log_lines_[0].rfind("Get PeloPoint Error: ", 0), 0u);
    }
  }
  // Lists are removed once at login and once when "-1" ends the session.
  EXPECT_EQ(observer_.Values("remove-lists").size(), 2u);  // the login and the ended session
}

// A "-1" reply switches the refresh off, but SetRefreshEnabled can still turn the timer back on.
TEST_F(AccountSessionTest, EndedSessionStopsTheRefresh) {
  GoodService();
  LogIn();
  ASSERT_TRUE(session_->refresh_enabled());
  Text(kUserInfoUrl, "-1");
  channel_.queue().EnqueueEntry(kUserInfoUrl + " !@#$ 16");
  RunChannel();
  EXPECT_FALSE(session_->refresh_enabled());
  session_->SetRefreshEnabled(true);  // another part pauses and resumes it
  EXPECT_TRUE(timer_->enabled());
}

TEST_F(AccountSessionTest, HostileTextRepliesNeverBlockTheChannel) {
  // 10 MB of '7', and 100000 lines of "1\r\n", which is 300000 bytes.
  const std::string big(10u << 20, '7');
  std::string many_lines;
  for (int i = 0; i < 100000; ++i)
    many_lines += "1\r\n";
  const std::string replies[] = {
      "", "\r\n\r\n\r\n", "\0\0\0\0"s, big, many_lines, "1\r\n" + big, "7\r\n" + big + "\r\n\r\n1"};
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply.size());
    MakeSession();
    GoodService();
    // The same reply answers login, install and user information, then a refresh; RunChannel's
    // idle assertion is the real check.
    for (const std::string& url : {session_->LoginUrl("demo", "pw"), kInstallUrl, kUserInfoUrl})
      Text(url, reply);
    LogIn();
    Text(kUserInfoUrl, reply);
    channel_.queue().EnqueueEntry(kUserInfoUrl + " !@#$ 16");
    RunChannel();
  }
}

// ----- log-out and Label3 --------------------------------------------------------------------

TEST_F(AccountSessionTest, LogOutResetsTheAreaAndTellsTheService) {
  // Log-out is checked both reachable and unreachable; in both cases the log-out page is opened on
  // its own browser.
  GoodService();
  LogIn();
  // at(0) throws if no download was recorded, which fails the test cleanly.
  downloads_.at(0).done(true);
  ASSERT_TRUE(observer_.face_visible);
  for (const NetState net : {NetState::kReachable, NetState::kUnreachable}) {
    SCOPED_TRACE(static_cast<int>(net));
    // The second round must log in again, since the first round logged out.
    if (!session_->LoggedIn())
      LogIn();
    logout_browser_.navigations.clear();
    channel_.SetNetState(net);  // offline the log-out still happens here and goes out
    session_->Label3Click();
    EXPECT_EQ(logout_browser_.navigations, std::vector<std::string>{kLogoutUrl});
    EXPECT_FALSE(session_->LoggedIn());
    EXPECT_EQ(observer_.label3, "登录");
    EXPECT_EQ(observer_.nick, "昵称：");
    EXPECT_EQ(observer_.sort, "星点：");
    EXPECT_FALSE(observer_.face_visible);
    EXPECT_FALSE(timer_->enabled());
    // The values of the last login stay.
    EXPECT_EQ(session_->Nickname(), "星空旅人");
    EXPECT_EQ(session_->SessionCookie(), "tok=en1");
    EXPECT_EQ(session_->SessionHash(), "hash2");
  }
  // Lists are removed at each of the two logins and each of the two log-outs.
  EXPECT_EQ(observer_.Values("remove-lists").size(), 4u);  // two logins, two log-outs
}

// A face finishing after log-out is not shown, and one finishing after the session is destroyed
// must show nothing either.
TEST_F(AccountSessionTest, FacePictureArrivingAfterLogOutIsNotShown) {
  GoodService();
  LogIn();
  session_->Label3Click();
  ASSERT_EQ(downloads_.size(), 1u);
  downloads_[0].done(true);
  EXPECT_FALSE(observer_.Saw("face"));
  EXPECT_FALSE(observer_.face_visible);
  // A download that outlives the session is dropped too.
  LogIn();
  ASSERT_EQ(downloads_.size(), 2u);
  session_.reset();
  downloads_[1].done(true);
  EXPECT_FALSE(observer_.Saw("face"));
}

// Logged out, Label3 opens the login window only while reachable; unknown or unreachable gives an
// error prompt instead.
TEST_F(AccountSessionTest, Label3OpensTheLoginWindowOnlyWhileReachable) {
  channel_.SetNetState(NetState::kReachable);
  session_->Label3Click();
  EXPECT_EQ(observer_.Values("open-login").size(), 1u);
  EXPECT_TRUE(prompter_.asked().empty());
  for (const NetState net : {NetState::kUnknown, NetState::kUnreachable}) {
    prompter_.Clear();
    channel_.SetNetState(net);
    session_->Label3Click();
    ASSERT_EQ(prompter_.asked().size(), 1u);
    EXPECT_EQ(prompter_.asked()[0].text, "您的现在的网络连接不正常，请稍候重试！");
    EXPECT_EQ(prompter_.asked()[0].caption, "提示");
    EXPECT_EQ(prompter_.asked()[0].icon, PromptIcon::kError);
  }
  EXPECT_EQ(observer_.Values("open-login").size(), 1u);
}

// After a failed user-information step the caption offers log-out, and a click does log out.
TEST_F(AccountSessionTest, AfterFailedUserInformationLabel3LogsOut) {
  GoodService();
  Text(kUserInfoUrl, "only one line");
  LogIn();
  ASSERT_EQ(observer_.label3, "注销");
  session_->Label3Click();
  EXPECT_EQ(observer_.label3, "登录");
  EXPECT_EQ(logout_browser_.navigations, std::vector<std::string>{kLogoutUrl});
}

// With the session gone, its queued login still runs through the channel, but nothing follows it
// and nothing is logged or prompted.
TEST_F(AccountSessionTest, RepliesAfterTheSessionIsGoneOnlyEndTheRequest) {
  GoodService();
  ASSERT_TRUE(session_->SubmitLogin({"demo", "pw", true}));
  session_.reset();
  RunChannel();
  EXPECT_EQ(browser_.navigations.size(), 1u);
  EXPECT_TRUE(log_lines_.empty());
  EXPECT_TRUE(prompter_.asked().empty());
}

// ----- the daily log -------------------------------------------------------------------------

TEST_F(AccountSessionTest, NothingSecretReachesTheLog) {
  // The password contains characters that encoding would change, so both it and its plain prefix
  // are searched for.
  const std::string password = "S3cret&#Pw";
  browser_.cookies = "U@Pelorin=CookieTok42; UHASH=HashVal77";
  Text(session_->LoginUrl("demo", password), "0");
  // Install grants a small bonus; the broken play list and player info below add failure lines to
  // the log.
  Text(kInstallUrl, "1\r\n5");
  // Failures on the way, each of which is logged.
  Text(kUserInfoUrl, "7\r\nN\r\n\r\n1");
  Xml(kPlayListUrl, "<broken");
  Xml(kPlayerInfoUrl, "<PlayerInfo><broken>");
  LogIn("demo", password, true);
  // A non-numeric refresh and then an unreadable one add further logged failures.
  Text(kUserInfoUrl, "x\r\nN\r\n\r\n1");
  channel_.queue().EnqueueEntry(kUserInfoUrl + " !@#$ 16");
  RunChannel();
  Unreadable(kUserInfoUrl);
  channel_.queue().EnqueueEntry(kUserInfoUrl + " !@#$ 16");
  RunChannel();
  ASSERT_GE(log_lines_.size(), 3u);
  // Reads today's log file written by Log, so it checks everything the channel and session wrote.
  const std::string log = test::TodaysLogText(dir_.path());
  ASSERT_FALSE(log.empty());
  for (const std::string& secret :
       {password, std::string("S3cret"), std::string("CookieTok42"), std::string("HashVal77")}) {
    // Any secret found in the file is named in the failure message.
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace miravon
