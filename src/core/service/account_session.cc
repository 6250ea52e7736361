/*
 * Runs the account's sign-in over the service channel and keeps observers told of each step. A
 * login request is queued with pending credentials, and each reply handler parses its page and
 * queues the next request: login sets cookies, then install bonus saves or clears the remembered
 * login, then user info marks the session signed in and starts the refresh, then the song lists,
 * then player info gives links and the face picture. page_waits_ counts waits for an unloaded page
 * and is shared by the handlers. face_generation_ voids late picture downloads. The refresh reply
 * and Label3Click may end the session.
 */
#include "core/service/account_session.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "core/base/utilities.h"
#include "core/ports/prompter.h"
#include "core/service/url_encode.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// A page that never finishes would hold the channel for good: after this many waits of
// WebTimeout for the same page, the handler takes its failure path.
constexpr int kMaxPageWaits = 5;

}  // namespace

// Throws unless the channel, log-out browser and settings are given. The timer is optional:
// without make_timer the refresh switch is only the manual_refresh_enabled_ flag. face_generation_
// is shared so download callbacks can hold a weak pointer to it.
AccountSession::AccountSession(AccountSessionParts parts)
    : parts_(std::move(parts)), face_generation_(std::make_shared<std::uint64_t>(0)) {
  if (!parts_.channel || !parts_.logout_browser || !parts_.settings)
    throw std::invalid_argument("the account session needs its channel, browser and settings");
  if (parts_.make_timer)
    timer5_ = parts_.make_timer(kUserRefreshInterval, [this] { Timer5Timer(); });
  RequestChannel& channel = *parts_.channel;
  // Each handler captures this, so the destructor clears all six before the session goes.
  channel.SetHandler(kTagLogin, [this](ReplyContext& c) { OnLoginReply(c); });
  channel.SetHandler(kTagInstallBonus, [this](ReplyContext& c) { OnInstallBonus(c); });
  channel.SetHandler(kTagUserInfo, [this](ReplyContext& c) { OnUserInfo(c); });
  channel.SetHandler(kTagUserPlayList, [this](ReplyContext& c) { OnUserPlayList(c); });
  channel.SetHandler(kTagPlayerInfo, [this](ReplyContext& c) { OnPlayerInfo(c); });
  channel.SetHandler(kTagUserRefresh, [this](ReplyContext& c) { OnUserRefresh(c); });
}

AccountSession::~AccountSession() {
  // Replies that arrive later find no handler and leave the channel idle.
  for (const int tag : {kTagLogin, kTagInstallBonus, kTagUserInfo, kTagUserPlayList, kTagPlayerInfo,
                        kTagUserRefresh})
    parts_.channel->SetHandler(tag, nullptr);
  // A face download still under way now sees a different generation, or an expired pointer once
  // the member is destroyed, and shows nothing.
  ++*face_generation_;
}

void AccountSession::AddObserver(AccountObserver* observer) {
  // Null and already-added observers are ignored, so each observer is told once per Notify.
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void AccountSession::RemoveObserver(AccountObserver* observer) {
  // Removing an observer that was never added does nothing.
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void AccountSession::SetCaption(const std::string& text) {
  // caption_ is kept because Label3Click and OnUserRefresh compare against it to choose between
  // log-in and log-out.
  caption_ = text;
  Notify([&](AccountObserver& o) { o.ShowLoginCaption(text); });
}

void AccountSession::SetNick(const std::string& text) {
  nick_text_ = text;
  Notify([&](AccountObserver& o) { o.ShowNick(text); });
}

void AccountSession::SetPoints(const std::string& text) {
  points_text_ = text;
  Notify([&](AccountObserver& o) { o.ShowPoints(text); });
}

std::string AccountSession::Url(const char* path_and_query) const {
  return ServiceUrl(parts_.settings->ServiceHost, path_and_query);
}

std::string AccountSession::LoginUrl(const std::string& user, const std::string& password) const {
  // The user name is trimmed of blanks but the password is encoded exactly as typed.
  return ServiceUrl(parts_.settings->ServiceHost,
                    "/servlet/UserLoginPlayer?email=" + UrlEncode(TrimBlanks(user)) +
                        "&password=" + UrlEncode(password));
}

// ----- the login request ---------------------------------------------------------------------

bool AccountSession::SubmitLogin(const LoginCredentials& credentials) {
  // A name of only blanks is refused before anything is queued, and the buttons stay as they were.
  if (TrimBlanks(credentials.user).empty()) {
    CurrentPrompter().Ask({"提示", "请输入用户名！", PromptIcon::kInformation, PromptButtons::kOk});
    return false;
  }
  // Both buttons stay disabled until a reply handler turns them back on.
  Notify([](AccountObserver& o) {
    o.EnableLoginOk(false);
    o.EnableLoginCancel(false);
  });
  // pending_ lives until EndLoginAttempt, so OnInstallBonus, two replies later, still knows
  // whether to remember this login.
  pending_ = credentials;
  login_busy_ = true;
  parts_.channel->queue().Enqueue(LoginUrl(credentials.user, credentials.password), kTagLogin);
  // The request waits in the queue until the service can be reached: the window says so, and
  // may be closed meanwhile.
  if (parts_.channel->net_state() == NetState::kUnreachable) {
    Notify([](AccountObserver& o) {
      o.ShowLoginStatus(kLoginWaitingText);
      o.EnableLoginCancel(true);
    });
  }
  return true;
}

bool AccountSession::StartRememberedLogin() {
  const Settings& settings = *parts_.settings;
  // Returns false and queues nothing when remembering is off, an attempt is under way, or the
  // stored name is blank.
  if (!settings.RememberMe || login_busy_ || TrimBlanks(settings.UserName).empty())
    return false;
  // remember is true here, so the install-bonus step saves these credentials again.
  pending_ = {settings.UserName, settings.Password, true};
  login_busy_ = true;
  parts_.channel->queue().Enqueue(LoginUrl(settings.UserName, settings.Password), kTagLogin);
  return true;
}

void AccountSession::EndLoginAttempt() {
  login_busy_ = false;
  // The password of an attempt is not kept longer than the attempt.
  pending_.password.assign(pending_.password.size(), '\0');
  pending_ = {};
}

bool AccountSession::WaitForPage(ReplyContext& context) {
  // Waits only while the page is unloaded and fewer than kMaxPageWaits (5) waits were made. If the
  // page never loads, calls 1 to 5 wait and call 6 resets the counter and returns false. A loaded
  // page that fails to parse returns false at once.
  if (!context.page_loaded() && page_waits_ < kMaxPageWaits) {
    ++page_waits_;
    context.WaitForPage();
    return true;
  }
  page_waits_ = 0;
  return false;
}

// ----- tag 1: the login reply ----------------------------------------------------------------

void AccountSession::OnLoginReply(ReplyContext& context) {
  // Apart: a login window made by the first call is among those told the second.
  Notify([](AccountObserver& o) { o.PrepareLoginWindow(); });
  Notify([](AccountObserver& o) { o.EnableLoginOk(false); });
  std::optional<LoginOutcome> outcome;
  // A parse that throws counts the same as a reply that could not be read.
  try {
    outcome = ParseLoginReply(context.Text());
  } catch (const std::exception&) {
    outcome.reset();
  }
  if (!outcome) {
    if (WaitForPage(context))
      return;
    Notify([](AccountObserver& o) {
      o.ShowLoginStatus(kLoginNoAnswerText);
      o.EnableLoginOk(true);
      o.EnableLoginCancel(true);
    });
    EndLoginAttempt();
    return;
  }
  page_waits_ = 0;
  // Wrong password and the other refusals differ only in whether the info box comes before or
  // after the status is cleared. Both let the user retry.
  if (*outcome != LoginOutcome::kSuccess) {
    if (*outcome == LoginOutcome::kWrongPassword) {
      ShowInfo("用户名密码错误，请重试！");
      Notify([](AccountObserver& o) { o.ShowLoginStatus(""); });
    } else {
      Notify([](AccountObserver& o) { o.ShowLoginStatus(""); });
      ShowInfo("用户被禁止！");
    }
    Notify([](AccountObserver& o) {
      o.FocusLoginUser();
      o.EnableLoginOk(true);
      o.EnableLoginCancel(true);
    });
    EndLoginAttempt();
    return;
  }

  // The caption switches to log-out before the cookies are read, so a click on Label3 from here
  // logs out.
  SetCaption(kLogoutCaption);
  std::string cookie_string;
  try {
    // Unreadable cookies parse as an empty string instead of failing the login.
    cookie_string = context.CookieString();
  } catch (const std::exception&) {
    cookie_string.clear();
  }
  cookies_ = ParseSessionCookies(cookie_string);
  Notify([this](AccountObserver& o) { o.SessionCookiesChanged(cookies_); });
  // The attempt is not ended here: pending_ must survive until the install-bonus reply.
  context.FollowUp(Url("/servlet/PlayerPoint?op=install"), kTagInstallBonus);
  Notify([](AccountObserver& o) { o.ShowLoginStatus(kFetchingUserText); });
  SetNick(kFetchingUserText);
  Notify([](AccountObserver& o) {
    o.EnableLoginOk(true);
    o.EnableLoginCancel(true);
  });
}

// ----- tag 7: the first-install bonus --------------------------------------------------------

void AccountSession::OnInstallBonus(ReplyContext& context) {
  std::optional<std::string> bonus;
  try {
    bonus = ParseInstallBonus(context.Text());
  } catch (const std::exception&) {
    bonus.reset();
  }
  // The thank-you box appears only when the reply carries a bonus value.
  if (bonus)
    ShowInfo("感谢您使用Miravon，赠星点" + *bonus);

  // What is remembered is what this login was asked with.
  Settings& settings = *parts_.settings;
  // The remembered login is overwritten or cleared on disk to match what this attempt asked.
  settings.RememberMe = pending_.remember;
  if (pending_.remember) {
    settings.UserName = pending_.user;
    settings.Password = pending_.password;
    SaveLogin(parts_.settings_path, settings);
  } else {
    settings.UserName.clear();
    settings.Password.clear();
    ClearLogin(parts_.settings_path, settings);
  }
  parts_.logout_browser->Stop();
  context.FollowUp(Url("/servlet/UserInfoPlayer"), kTagUserInfo);
}

// ----- tag 8: the user information -----------------------------------------------------------

void AccountSession::OnUserInfo(ReplyContext& context) {
  Notify([](AccountObserver& o) { o.EnableLoginOk(false); });
  std::optional<UserInfoReply> info;
  try {
    info = ParseUserInfo(context.Text());
  } catch (const std::exception&) {
    info.reset();
  }
  // Shared by both failure paths: the nick shows the failure text and the attempt ends without
  // marking the session signed in.
  auto fail = [this] {
    // Label3 keeps "注销": a click on it ends what is left of the session.
    SetNick(kUserInfoFailedText);
    Notify([](AccountObserver& o) {
      o.ShowLoginStatus("");
      o.EnableLoginOk(true);
      o.EnableLoginCancel(true);
    });
    EndLoginAttempt();
  };
  if (!info) {
    if (WaitForPage(context))
      return;
    fail();
    return;
  }
  page_waits_ = 0;
  // Nick and points are shown even if the user number then proves missing, in which case fail
  // overwrites the nick.
  SetNick(kNickPrefix + info->nickname);
  SetPoints(kPointsPrefix + info->points);
  nickname_ = info->nickname;
  if (!info->user_code) {
    fail();
    return;
  }
  logged_in_ = true;
  // Old service lists go first. OnUserPlayList adds the new ones.
  Notify([](AccountObserver& o) { o.RemoveServiceLists(); });
  SetNick(kLoadingListsText);
  context.FollowUp(Url("/servlet/UserPlayList"), kTagUserPlayList);
  // The periodic refresh starts only after a complete user-info success.
  SetRefreshEnabled(true);
  Notify([](AccountObserver& o) {
    o.ShowLoginStatus("");
    o.EnableLoginOk(true);
    o.EnableLoginCancel(true);
    o.CloseLoginWindow();
  });
  EndLoginAttempt();
  // The charge offer needs a bonus_points callback that returns a positive count.
  if (parts_.bonus_points && parts_.bonus_points() > 0)
    Notify([](AccountObserver& o) { o.OfferCharge(); });
}

// ----- tag 10: the user's online song lists --------------------------------------------------

void AccountSession::OnUserPlayList(ReplyContext& context) {
  std::string xml;
  try {
    xml = context.Xml();
  } catch (const std::exception&) {
    xml.clear();
  }
  // An oversized reply is handled like an unreadable one: observers still get AddServiceLists,
  // with an empty string.
  if (xml.size() > kMaxReplyBytes)
    xml.clear();
  Notify([&xml](AccountObserver& o) { o.AddServiceLists(xml); });
  context.FollowUp(Url("/servlet/PlayerInfo"), kTagPlayerInfo);
}

// ----- tag 9: community links and the face picture -------------------------------------------

void AccountSession::OnPlayerInfo(ReplyContext& context) {
  // Any parse error is only logged. Either way the nick goes back to prefix plus nickname,
  // replacing the loading-lists text.
  try {
    const std::optional<PlayerInfoReply> reply = ParsePlayerInfo(context.Xml());
    if (reply) {
      reply->ApplyTo(links_);
      Notify([this](AccountObserver& o) { o.CommunityLinksChanged(links_); });
      if (reply->face_url)
        FetchFace(*reply->face_url);
    }
  } catch (const std::exception& e) {
    if (parts_.log)
      parts_.log(std::string("ParsePeloSpace: 1---") + e.what());
  }
  SetNick(kNickPrefix + nickname_);
}

void AccountSession::FetchFace(const std::string& url) {
  if (!parts_.download_face)
    return;
  const std::string path = FacePicturePath(parts_.face_dir, nickname_, url);
  // Each fetch takes a new generation. If fetch A gets 3 and fetch B then gets 4, A's callback
  // sees 4, not 3, and is ignored.
  const std::uint64_t generation = ++*face_generation_;
  std::weak_ptr<std::uint64_t> current = face_generation_;
  parts_.download_face(url, path, [this, current, generation, path](bool success) {
    const auto live = current.lock();
    if (!live || *live != generation)
      return;  // the session has gone, logged out, or asked for a newer picture
    // A failed download shows an empty path.
    const std::string shown = success ? path : std::string();
    Notify([&shown](AccountObserver& o) { o.ShowFace(shown); });
  });
}

// ----- tag 16 and Timer5: the user refresh ---------------------------------------------------

void AccountSession::Timer5Timer() {
  // Without a connectivity callback the machine counts as connected. Either way, nothing is queued
  // unless the channel reports the service reachable.
  const bool connected = parts_.internet_connected ? parts_.internet_connected() : true;
  if (!connected || parts_.channel->net_state() != NetState::kReachable)
    return;
  // The fixed entry; the channel gives its URL to the client without the blank before the
  // marker.
  parts_.channel->queue().EnqueueEntry(Url("/servlet/UserInfoPlayer") + " " +
                                       std::string(kRequestMarker) + " " +
                                       std::to_string(kTagUserRefresh));
}

void AccountSession::SetRefreshEnabled(bool enabled) {
  if (timer5_)
    timer5_->SetEnabled(enabled);
  else
    manual_refresh_enabled_ = enabled;
}

bool AccountSession::refresh_enabled() const noexcept {
  return timer5_ ? timer5_->enabled() : manual_refresh_enabled_;
}

// Unlike OnUserInfo, a failed page here never waits or ends the session: it is ignored or logged.
void AccountSession::OnUserRefresh(ReplyContext& context) {
  try {
    const std::string& text = context.Text();
    // The service says the session ended: the display resets as in LogOut, but no log-out page is
    // loaded and the face stays.
    if (IsSessionEndedReply(text)) {
      SetCaption(kLoginCaption);
      logged_in_ = false;
      Notify([](AccountObserver& o) { o.RemoveServiceLists(); });
      SetNick(kNickPrefix);
      SetPoints(kScorePrefix);
      SetRefreshEnabled(false);
      return;
    }
    const std::optional<UserInfoReply> info = ParseUserInfo(text);
    if (!info)
      return;
    SetNick(kNickPrefix + info->nickname);
    SetPoints(kPointsPrefix + info->points);
    nickname_ = info->nickname;
    // The throw lands in the catch below and is only logged. Nick and points are already updated
    // and logged_in_ keeps its old value.
    if (!info->user_code)
      throw std::runtime_error("the user number is not an integer");
    logged_in_ = true;
    // Signed in again: the account area offers the log-out that goes with it.
    if (caption_ != kLogoutCaption)
      SetCaption(kLogoutCaption);
  } catch (const std::exception& e) {
    if (parts_.log)
      parts_.log(std::string("Get PeloPoint Error: ") + e.what());
  }
}

// ----- Label3: log in and log out ------------------------------------------------------------

void AccountSession::LogOut() {
  // The log-out request goes through the separate browser, not the channel queue, and local state
  // resets without waiting for it.
  parts_.logout_browser->Navigate(Url("/servlet/UserLogout?page=/"));
  SetCaption(kLoginCaption);
  Notify([](AccountObserver& o) { o.RemoveServiceLists(); });
  SetNick(kNickPrefix);
  SetPoints(kPointsPrefix);
  logged_in_ = false;
  SetRefreshEnabled(false);
  ++*face_generation_;  // a face picture still on its way is not shown any more
  Notify([](AccountObserver& o) { o.HideFace(); });
}

void AccountSession::Label3Click() {
  // Any caption other than the log-in caption means a session to end.
  if (caption_ != kLoginCaption) {
    LogOut();
  } else if (parts_.channel->net_state() == NetState::kReachable) {
    Notify([](AccountObserver& o) { o.OpenLoginWindow(); });
  } else {
    CurrentPrompter().Ask(
        {"提示", "您的现在的网络连接不正常，请稍候重试！", PromptIcon::kError, PromptButtons::kOk});
  }
}

}  // namespace miravon
