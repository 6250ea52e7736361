// The account session: signing in to the service and the chain of requests that follows (tags
// 1 → 7 → 8 → 10 → 9 of the request channel), the 30-second user refresh (tag 16), log-out, the
// remembered login at start-up, and the session values other parts read (LoggedIn, Nickname,
// the two session cookies, the community links).
//
// Threads: everything here runs on the main thread. The face picture is fetched by an injected
// downloader that works elsewhere and reports back on the main thread; a report that arrives
// after a log-out (or after a newer picture was asked for) is ignored.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/settings.h"
#include "core/ports/page_browser.h"
#include "core/ports/timer.h"
#include "core/service/reply_parsers.h"
#include "core/service/request_channel.h"

namespace miravon {

// The reply tags of the account exchanges.
inline constexpr int kTagLogin = 1;
inline constexpr int kTagInstallBonus = 7;
inline constexpr int kTagUserInfo = 8;
inline constexpr int kTagPlayerInfo = 9;
inline constexpr int kTagUserPlayList = 10;
inline constexpr int kTagUserRefresh = 16;

inline constexpr std::chrono::milliseconds kUserRefreshInterval{30000};

// The texts of the account area and the login window.
inline constexpr char kLoginCaption[] = "登录";
inline constexpr char kLogoutCaption[] = "注销";
inline constexpr char kNickPrefix[] = "昵称：";
inline constexpr char kPointsPrefix[] = "星点：";
inline constexpr char kScorePrefix[] = "积分：";
inline constexpr char kFetchingUserText[] = "正在获取用户信息，请稍候...";
inline constexpr char kLoadingListsText[] = "获取用户歌单列表，请稍候......";
inline constexpr char kUserInfoFailedText[] = "用户信息获取失败，请重新登录！";
// The login window's status when the login got no answer, and while it waits for the network.
inline constexpr char kLoginNoAnswerText[] = "登录失败：服务器没有应答，请稍后重试！";
inline constexpr char kLoginWaitingText[] = "网络连接不正常，恢复后将继续登录...";

// What the windows are told. Every method has an empty default, so each window implements only
// its own share: the account area, the login window, the playlist window, the web pages.
class AccountObserver {
 public:
  virtual ~AccountObserver() = default;

  // --- The main window's account area ---
  virtual void ShowLoginCaption(const std::string& /*text*/) {}  // Label3
  virtual void ShowNick(const std::string& /*text*/) {}          // LbNick
  virtual void ShowPoints(const std::string& /*text*/) {}        // LbSort
  // Image6: shown; with a path, the picture of that file is loaded into it first.
  virtual void ShowFace(const std::string& /*path*/) {}
  // Image6: hidden and emptied.
  virtual void HideFace() {}

  // --- The login window ---
  // ShowLogin: create the window if needed and show it modally.
  virtual void OpenLoginWindow() {}
  // A login reply arrived: create the window if needed, without showing it.
  virtual void PrepareLoginWindow() {}
  virtual void ShowLoginStatus(const std::string& /*text*/) {}  // lbLoginInfo
  virtual void EnableLoginOk(bool /*enabled*/) {}               // sbOk
  virtual void EnableLoginCancel(bool /*enabled*/) {}           // sbCancel
  // After a refused login: when the window is visible, focus the user name and select it.
  virtual void FocusLoginUser() {}
  virtual void CloseLoginWindow() {}

  // --- The playlist window's online song lists ---
  virtual void RemoveServiceLists() {}
  virtual void AddServiceLists(const std::string& /*xml*/) {}

  // --- Others ---
  // The session cookies of a new login (the web pages copy them to be signed in too).
  virtual void SessionCookiesChanged(const SessionCookies& /*cookies*/) {}
  // A "PlayerInfo" reply was applied to the community links.
  virtual void CommunityLinksChanged(const CommunityLinks& /*links*/) {}
  // The login completed while device bonus points wait: the charge window.
  virtual void OfferCharge() {}
};

// Fetches url into the file at path somewhere off the main thread, then calls done(success) on
// the main thread. done may be dropped without a call when the program ends first.
using FaceDownloader = std::function<void(const std::string& url, const std::string& path,
                                          std::function<void(bool success)> done)>;

struct AccountSessionParts {
  RequestChannel* channel = nullptr;            // required; the handlers are registered on it
  PageBrowser* logout_browser = nullptr;        // required; the second hidden browser
  Settings* settings = nullptr;                 // required; RememberMe, UserName, Password, hosts
  std::string settings_path;                    // "system.ini", written after a login
  std::string face_dir;                         // UserFaceDir
  FaceDownloader download_face;                 // without one the face picture is never fetched
  TimerFactory make_timer;                      // Timer5; without one the refresh only runs by hand
  std::function<bool()> internet_connected;     // the system's own connected state
  std::function<void(const std::string&)> log;  // the daily log
  std::function<std::int32_t()> bonus_points;   // device bonus points waiting to be charged
};

struct LoginCredentials {
  std::string user;  // as typed; the request carries it trimmed
  std::string password;
  bool remember = false;
};

class AccountSession {
 public:
  // Registers the handlers of tags 1, 7, 8, 9, 10 and 16 on the channel.
  explicit AccountSession(AccountSessionParts parts);
  ~AccountSession();
  AccountSession(const AccountSession&) = delete;
  AccountSession& operator=(const AccountSession&) = delete;

  // Observers are not owned and must outlive the session or be removed first.
  void AddObserver(AccountObserver* observer);
  void RemoveObserver(AccountObserver* observer);

  // --- Session values ---
  bool LoggedIn() const noexcept { return logged_in_; }
  const std::string& Nickname() const noexcept { return nickname_; }
  const std::string& SessionCookie() const noexcept { return cookies_.cookie; }
  const std::string& SessionHash() const noexcept { return cookies_.hash; }
  const SessionCookies& session_cookies() const noexcept { return cookies_; }
  const CommunityLinks& community_links() const noexcept { return links_; }
  // A login request is queued or its chain is running.
  bool login_busy() const noexcept { return login_busy_; }
  // The texts the account area shows now.
  const std::string& login_caption() const noexcept { return caption_; }
  const std::string& nick_text() const noexcept { return nick_text_; }
  const std::string& points_text() const noexcept { return points_text_; }

  // --- Operations ---
  // sbOkClick: refuses an empty user name with a message; else disables the login window's
  // buttons and queues the login. True when the login was queued.
  bool SubmitLogin(const LoginCredentials& credentials);
  // The start-up login from the remembered name and password (when RememberMe is set, no login
  // is under way and a name is stored). True when it was queued.
  bool StartRememberedLogin();
  // Label3Click: log out while signed in, else open the login window (only while the service is
  // reachable).
  void Label3Click();
  // Timer5: queues the user refresh when the system is connected and the service reachable.
  void Timer5Timer();
  // Timer5 on or off (the other parts pause it around their own exchanges).
  void SetRefreshEnabled(bool enabled);
  bool refresh_enabled() const noexcept;

  // A device's points were charged to the account: the points label shows the new balance.
  void ShowChargedBalance(const std::string& balance) { SetPoints(kPointsPrefix + balance); }

  // The login address (the values percent-encoded as UTF-8).
  std::string LoginUrl(const std::string& user, const std::string& password) const;

 private:
  template <typename F>
  void Notify(F&& f) {
    // A copy: an observer may add or remove observers while it is told.
    const std::vector<AccountObserver*> observers = observers_;
    for (AccountObserver* o : observers)
      f(*o);
  }
  void SetCaption(const std::string& text);
  void SetNick(const std::string& text);
  void SetPoints(const std::string& text);
  void LogOut();
  void EndLoginAttempt();
  std::string Url(const char* path_and_query) const;
  // True when the handler should wait for the page instead of taking its failure path.
  bool WaitForPage(ReplyContext& context);

  void OnLoginReply(ReplyContext& context);
  void OnInstallBonus(ReplyContext& context);
  void OnUserInfo(ReplyContext& context);
  void OnUserPlayList(ReplyContext& context);
  void OnPlayerInfo(ReplyContext& context);
  void OnUserRefresh(ReplyContext& context);
  void FetchFace(const std::string& url);

  AccountSessionParts parts_;
  std::vector<AccountObserver*> observers_;
  std::unique_ptr<RepeatingTimer> timer5_;
  bool manual_refresh_enabled_ = false;  // Timer5's state when there is no timer

  bool logged_in_ = false;
  bool login_busy_ = false;
  std::string nickname_;
  SessionCookies cookies_;
  CommunityLinks links_;
  LoginCredentials pending_;  // what the login in flight was asked with
  std::string caption_ = kLoginCaption;
  std::string nick_text_ = kNickPrefix;
  std::string points_text_ = kPointsPrefix;
  int page_waits_ = 0;  // waits for the page of the current request
  // Outstanding face downloads check this: a log-out or a newer picture makes them stale.
  std::shared_ptr<std::uint64_t> face_generation_;
};

}  // namespace miravon
