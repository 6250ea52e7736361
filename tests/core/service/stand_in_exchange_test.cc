// The core's channel, parsers and forms against the stand-in service's real replies: a browser
// made of an HTTP client with its own cookie store, the login chain with a hard password and a
// Chinese name, the lists, a play list, a lyric and the install identity reports.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "core/base/files.h"
#include "core/service/account_session.h"
#include "core/service/command_link.h"
#include "core/service/http_page_browser.h"
#include "core/service/install_identity.h"
#include "core/service/lyric_fetch.h"
#include "core/service/reply_parsers.h"
#include "core/service/request_channel.h"
#include "core/service/url_encode.h"
#include "service.h"
#include "store.h"
#include "support/manual_main_thread.h"
#include "support/stand_in_browser.h"
#include "support/stand_in_server.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Salt passed to the install and run-time report address builders. The identity test shows that
// another salt makes the service answer with an error page.
constexpr char kSalt[] = "MiravonStandInKey";

class StandInExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<service::ServiceStore>(dir_ / "service.db");
    const std::int64_t album = store_->AddAlbum(service::Album{0, "星河", "林晓月", 0, ""});
    // song_ keeps the id of the song with a two-line lyric and a length of 225 seconds. Later
    // tests read both back.
    song_ = store_->AddSong(service::Song{0, "晚风", "林晓月", album, "星河", 0, "one.mp3",
                                          "[00:01.00]晚风吹\n[00:03.00]第二行", 225});
    store_->AddSong(service::Song{0, "Free", "Demo", album, "星河", 0, "one.mp3", "", 30});
    // The user starts with 500 points. After the install bonus of 50, the login tests see 550.
    const std::int64_t user = store_->CreateUser("张三", "p&s #+密 码", "星空旅人", 500);
    store_->AddToList(store_->AddList(user, "我的歌单"), song_);
    // The server serves the store. The ASSERT ends SetUp if the server is not running.
    server_ = std::make_unique<test::StandInServer>(*store_, dir_.path());
    ASSERT_TRUE(server_->running()) << "the stand-in service did not start";
    port_ = server_->port();
    host_ = server_->host();
  }
  // The server is stopped here, before the store and the folder go away with the fixture.
  void TearDown() override { server_.reset(); }

  test::TempDir dir_;
  std::unique_ptr<service::ServiceStore> store_;
  std::unique_ptr<test::StandInServer> server_;
  int port_ = 0;
  std::int64_t song_ = 0;
  std::string host_;
};

TEST_F(StandInExchangeTest, LoginChainWithAHardPasswordThroughTheChannel) {
  test::HttpBrowser browser(port_);
  SystemSteadyClock clock;
  // The channel runs over a plain HTTP client with its own cookie store.
  RequestChannel channel(browser, clock, 3000);
  std::vector<int> tags;
  SessionCookies cookies;
  std::optional<std::string> bonus;
  std::optional<UserInfoReply> info;
  UserPlayLists lists;
  std::optional<PlayerInfoReply> player_info;
  // Each handler is keyed by a tag. FollowUp queues the next address under the next tag, so the
  // chain runs 1, 7, 8, 10, 9.
  channel.SetHandler(1, [&](ReplyContext& context) {
    tags.push_back(1);
    ASSERT_EQ(ParseLoginReply(context.Text()), LoginOutcome::kSuccess);
    // The session cookies come from the login reply's cookie string, and the follow-ups must carry
    // them.
    cookies = ParseSessionCookies(context.CookieString());
    context.FollowUp(ServiceUrl(host_, "/servlet/PlayerPoint?op=install"), 7);
  });
  channel.SetHandler(7, [&](ReplyContext& context) {
    tags.push_back(7);
    bonus = ParseInstallBonus(context.Text());
    context.FollowUp(ServiceUrl(host_, "/servlet/UserInfoPlayer"), 8);
  });
  channel.SetHandler(8, [&](ReplyContext& context) {
    tags.push_back(8);
    info = ParseUserInfo(context.Text());
    context.FollowUp(ServiceUrl(host_, "/servlet/UserPlayList"), 10);
  });
  channel.SetHandler(10, [&](ReplyContext& context) {
    tags.push_back(10);
    lists = ParseUserPlayLists(context.Xml());
    context.FollowUp(ServiceUrl(host_, "/servlet/PlayerInfo"), 9);
  });
  channel.SetHandler(9, [&](ReplyContext& context) {
    tags.push_back(9);
    player_info = ParsePlayerInfo(context.Xml());
  });
  channel.OnEchoReply(true);
  // URL-encoding keeps "&", "#", "+" and spaces in the password from being read as URL syntax. The
  // name is sent padded with spaces.
  channel.queue().Enqueue(
      ServiceUrl(host_, "/servlet/UserLoginPlayer?email=" + UrlEncode(" 张三 ") +
                            "&password=" + UrlEncode("p&s #+密 码")),
      1);
  // One pump sends the first request. Up to ten waits then let the five replies of the chain
  // arrive.
  channel.PumpTick();
  for (int i = 0; i < 10 && !channel.idle(); ++i)
    channel.WaitTick();
  ASSERT_TRUE(channel.idle());
  EXPECT_EQ(tags, (std::vector<int>{1, 7, 8, 10, 9}));
  EXPECT_FALSE(cookies.cookie.empty());
  EXPECT_FALSE(cookies.hash.empty());
  // The install bonus is 50, and the points shown afterwards are 500 + 50.
  EXPECT_EQ(bonus, "50");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->user_code);
  EXPECT_EQ(info->nickname, "星空旅人");
  EXPECT_EQ(info->points, "550");
  EXPECT_TRUE(lists.complete);
  ASSERT_EQ(lists.lists.size(), 1u);
  EXPECT_EQ(lists.lists[0].name, "我的歌单");
  ASSERT_EQ(lists.lists[0].songs.size(), 1u);
  EXPECT_EQ(lists.lists[0].songs[0].title, "晚风");
  EXPECT_EQ(lists.lists[0].songs[0].seconds, 225);
  ASSERT_TRUE(player_info);
  EXPECT_TRUE(player_info->has_space);
  EXPECT_TRUE(player_info->face_url);
  CommunityLinks links;
  // Fills the community links from the player info.
  player_info->ApplyTo(links);
  EXPECT_EQ(links.Title(CommunityItem::kShowInfo), "演出信息");
  EXPECT_NE(links.Url(CommunityItem::kFriend).find("/space/friend.jsp"), std::string::npos);
}

// The program's own browser on the same chain: the pages load on its worker thread, each loaded
// page runs the channel's wait on the main thread, and the session cookies the service sets
// are sent with every later page until the log-out clears them.
TEST_F(StandInExchangeTest, LoginChainThroughTheProgramsPageBrowser) {
  // Work posted to this main thread runs only inside RunUntil, so every handler runs on the test's
  // thread.
  test::ManualMainThread main_thread;
  HttpPageBrowser browser(main_thread);
  SystemSteadyClock clock;
  RequestChannel channel(browser, clock, 3000);
  // Each loaded page drives the channel's wait step.
  browser.set_on_loaded([&] { channel.WaitTick(); });
  std::vector<int> tags;
  SessionCookies cookies;
  std::optional<UserInfoReply> info;
  UserPlayLists lists;
  channel.SetHandler(1, [&](ReplyContext& context) {
    tags.push_back(1);
    ASSERT_EQ(ParseLoginReply(context.Text()), LoginOutcome::kSuccess);
    cookies = ParseSessionCookies(context.CookieString());
    context.FollowUp(ServiceUrl(host_, "/servlet/UserInfoPlayer"), 8);
  });
  channel.SetHandler(8, [&](ReplyContext& context) {
    tags.push_back(8);
    info = ParseUserInfo(context.Text());
    context.FollowUp(ServiceUrl(host_, "/servlet/UserPlayList"), 10);
  });
  channel.SetHandler(10, [&](ReplyContext& context) {
    tags.push_back(10);
    lists = ParseUserPlayLists(context.Xml());
  });
  channel.OnEchoReply(true);
  channel.queue().Enqueue(ServiceUrl(host_, "/servlet/UserLoginPlayer?email=" + UrlEncode("张三") +
                                                "&password=" + UrlEncode("p&s #+密 码")),
                          1);
  channel.PumpTick();
  // RunUntil runs posted work until the channel is idle. It returns false if it never gets there.
  ASSERT_TRUE(main_thread.RunUntil([&] { return channel.idle(); }));
  EXPECT_EQ(tags, (std::vector<int>{1, 8, 10}));
  EXPECT_FALSE(cookies.cookie.empty());
  EXPECT_FALSE(cookies.hash.empty());
  ASSERT_TRUE(info) << "the session cookie went with the follow-up";
  EXPECT_TRUE(info->user_code);
  EXPECT_EQ(info->nickname, "星空旅人");
  ASSERT_EQ(lists.lists.size(), 1u);
  EXPECT_EQ(lists.lists[0].songs.at(0).title, "晚风");

  // The session copied to another browser signs it in too.
  HttpPageBrowser other(main_thread);
  // Copies each cookie of the signed-in browser into a second browser.
  for (const HttpCookie& cookie : browser.Cookies())
    other.SetCookie(cookie);
  other.Navigate(ServiceUrl(host_, "/servlet/UserInfoPlayer"));
  ASSERT_TRUE(main_thread.RunUntil([&] { return other.PageLoaded(); }));
  const std::optional<UserInfoReply> copied = ParseUserInfo(other.ReplyText());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->nickname, "星空旅人");

  browser.Navigate(ServiceUrl(host_, "/servlet/UserLogout"));
  ASSERT_TRUE(main_thread.RunUntil([&] { return browser.PageLoaded(); }));
  // After the log-out, the cookie string holds no session cookies.
  EXPECT_EQ(ParseSessionCookies(browser.CookieString()), SessionCookies{});
  browser.Navigate(ServiceUrl(host_, "/servlet/UserInfoPlayer"));
  ASSERT_TRUE(main_thread.RunUntil([&] { return browser.PageLoaded(); }));
  // The service answers "-1" to a user-info request without a session.
  EXPECT_EQ(browser.ReplyText(), "-1") << "signed out";
}

TEST_F(StandInExchangeTest, PlayListAndLyricsOfAServiceSong) {
  test::HttpBrowser browser(port_);
  // A command link naming the fixture's song by id.
  const std::string link_url = "peloplayer///play/song/" + std::to_string(song_) + "/1";
  const auto link = ParseCommandLink(link_url);
  ASSERT_TRUE(link);
  browser.Navigate(CommandLinkServiceUrl(*link, host_));
  // Relative lyric addresses in the play list are joined to the "/servlet/" address.
  const PlayListReply reply = ParsePlayList(browser.ReplyXml(), ServiceUrl(host_, "/servlet/"));
  ASSERT_EQ(reply.kind, PlayListKind::kSongs);
  ASSERT_EQ(reply.songs.size(), 1u);
  EXPECT_EQ(reply.songs[0].song.title, "晚风");
  // With one song, the first song's address is that song's address.
  EXPECT_EQ(reply.first_song_url, reply.songs[0].song.url);

  // The play list's lyric address answers plain UTF-8: the fetch by address stores it as UTF-16.
  const std::string folder = dir_ / "LRC/";
  // Each fetch uses a fresh plain browser for the address it is given.
  const HttpGetBytes get = [this](const std::string& url) {
    test::HttpBrowser plain(port_);
    plain.Navigate(url);
    return plain.ReplyXml();
  };
  // The "晚风/林晓月" name gives the file name "晚风-林晓月.lrc", with the slash replaced by a dash.
  const std::string by_address =
      FetchLyricsByAddress(get, reply.songs[0].song.lyric, "晚风/林晓月", folder);
  EXPECT_EQ(by_address, folder + "晚风-林晓月.lrc");
  EXPECT_EQ(test::ReadFile(by_address), LyricFileUtf16("[00:01.00]晚风吹\n[00:03.00]第二行"));

  // The fetch by id reads the HTML form's body text.
  SystemSteadyClock clock;
  RequestChannel channel(browser, clock, 3000);
  // The fetch by id goes through the channel's FetchPage. Its file is named after the title alone,
  // and every line, the last included, ends with CRLF.
  const std::string by_id =
      FetchLyricsById([&channel](const std::string& url) { return channel.FetchPage(url); }, host_,
                      std::to_string(song_), "晚风", folder);
  EXPECT_EQ(by_id, folder + "晚风.lrc");
  EXPECT_EQ(test::ReadFile(by_id), "[00:01.00]晚风吹\r\n[00:03.00]第二行\r\n");
}

TEST_F(StandInExchangeTest, InstallIdentityIsIssuedAndItsReportsAccepted) {
  test::HttpBrowser browser(port_);
  SystemSteadyClock clock;
  // The identity is read from the settled reply to the first-identity address.
  const auto id =
      IdentityFromReply(FetchPageSettled(browser, clock, FirstIdentityUrl(host_), 3000, 0));
  ASSERT_TRUE(id);
  const std::string file = dir_ / "state/UIID.UID";
  // The identity written to the file reads back unchanged.
  WriteInstallId(file, *id);
  EXPECT_EQ(ReadInstallId(file), *id);
  // Both the install report and the run-time report answer "ok".
  EXPECT_EQ(FetchPageSettled(browser, clock, InstallReportUrl(host_, *id, kSalt), 3000, 0), "ok");
  EXPECT_EQ(FetchPageSettled(browser, clock, RunTimeReportUrl(host_, *id, kSalt, 12), 3000, 0),
            "ok");
  // A wrong salt is refused with an error page, which the settled fetch turns into nothing.
  browser.Navigate(InstallReportUrl(host_, *id, "WrongSaltWrongSal"));
  EXPECT_NE(browser.ReplyText().find("error"), std::string::npos);
  EXPECT_EQ(
      FetchPageSettled(browser, clock, InstallReportUrl(host_, *id, "WrongSaltWrongSal"), 3000, 0),
      "");
}

TEST_F(StandInExchangeTest, AccountSessionSignsInWithAChineseNameAndAHardPassword) {
  test::HttpBrowser browser(port_);
  // Log-outs go through a second browser, separate from the channel's.
  test::HttpBrowser logout_browser(port_);
  SystemSteadyClock clock;
  RequestChannel channel(browser, clock, 3000);
  Settings settings;
  settings.ServiceHost = host_;
  test::ScriptedPrompter prompter;
  AccountSessionParts parts;
  parts.channel = &channel;
  parts.logout_browser = &logout_browser;
  parts.settings = &settings;
  parts.settings_path = dir_ / "system.ini";
  parts.internet_connected = [] { return true; };
  AccountSession session(std::move(parts));
  channel.OnEchoReply(true);
  // Pumps once, then waits up to ten times. An ASSERT inside the lambda returns only from the
  // lambda, so the test goes on.
  auto run = [&channel] {
    channel.PumpTick();
    for (int i = 0; i < 10 && !channel.idle(); ++i)
      channel.WaitTick();
    ASSERT_TRUE(channel.idle());
  };

  // With a wrong password the session stays signed out, and exactly one prompt shows the error
  // text.
  ASSERT_TRUE(session.SubmitLogin({"张三", "wrong", false}));
  run();
  EXPECT_FALSE(session.LoggedIn());
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "用户名密码错误，请重试！");

  prompter.Clear();
  // The padded name with the right password signs in, and the single prompt is the install bonus
  // message.
  ASSERT_TRUE(session.SubmitLogin({" 张三 ", "p&s #+密 码", true}));
  run();
  EXPECT_TRUE(session.LoggedIn());
  EXPECT_EQ(session.Nickname(), "星空旅人");
  EXPECT_EQ(session.nick_text(), "昵称：星空旅人");
  EXPECT_EQ(session.points_text(), "星点：550");
  EXPECT_FALSE(session.SessionCookie().empty());
  EXPECT_FALSE(session.SessionHash().empty());
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "感谢您使用Miravon，赠星点50");
  EXPECT_TRUE(session.community_links().has_space);

  // The refresh: the fixed entry reaches the service and the session stays signed in.
  session.Timer5Timer();
  run();
  EXPECT_TRUE(session.LoggedIn());
  EXPECT_EQ(session.points_text(), "星点：550");
}

}  // namespace
}  // namespace miravon
