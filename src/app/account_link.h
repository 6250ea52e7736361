// Wires the account session into the program: the session itself over the request channel and
// the log-out browser, the account area of the main window, the login window (made on first
// use and kept), the playlist window's online lists, Timer5 and the face picture downloads.
//
// Threads: made, used and destroyed on the main thread. The face pictures are fetched on the
// fetch worker's thread, which holds only the address, the file and the done callback, and
// hands the result back through the main-thread queue.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "core/service/account_session.h"
#include "core/service/fetch_worker.h"

namespace miravon {

class TAccountPlate;
class TAccountView;
class TFrmLogin;
class TFrmMusicLst;

struct AccountLinkParts {
  RequestChannel* channel = nullptr;      // required: the queue channel (its page browser)
  PageBrowser* logout_browser = nullptr;  // required: the second hidden browser ("TForm1")
  Settings* settings = nullptr;           // required: the process-wide settings
  std::string settings_path;              // AppDir + "system.ini"
  std::string face_dir;                   // UserFaceDir
  TAccountPlate* plate = nullptr;         // required: the main window's account area
  TFrmMusicLst* music_window = nullptr;   // the playlist window, for the online song lists
  // Opens a community page signed in (the login window's two links).
  std::function<void(const std::string& url)> open_community_page;
  // Device bonus points waiting, and the charge window to offer them.
  std::function<std::int32_t()> bonus_points;
  std::function<void()> offer_charge;
  // Fetches the face picture; by default the plain URL-to-file download, one after another on
  // runner (then required).
  FaceDownloader download_face;
  BackgroundRunner* runner = nullptr;
};

class AccountLink : public QObject, public AccountObserver {
  Q_OBJECT

 public:
  explicit AccountLink(AccountLinkParts parts, QObject* parent = nullptr);
  ~AccountLink() override;

  AccountSession& session() { return *session_; }
  // The login window, or nullptr before its first use.
  TFrmLogin* login_window() const;
  // ShowLogin: what every part that needs a login calls when LoggedIn is false.
  void ShowLogin();

  // --- AccountObserver: the link's share ---
  void OpenLoginWindow() override;
  void PrepareLoginWindow() override;
  void RemoveServiceLists() override;
  void AddServiceLists(const std::string& xml) override;
  void SessionCookiesChanged(const SessionCookies& cookies) override;
  void OfferCharge() override;

 signals:
  // A login brought new session cookies: the web pages copy them so they are signed in too.
  void sessionCookiesChanged(const QString& cookie, const QString& hash);

 private:
  TFrmLogin& EnsureLoginWindow();

  AccountLinkParts parts_;
  QPointer<TAccountPlate> plate_;  // goes with the main window
  std::unique_ptr<AccountSession> session_;
  std::unique_ptr<TAccountView> view_;
  std::unique_ptr<FetchWorker> face_fetches_;  // the default face downloader's queue
  // Owned here, but a child of the main window: whichever goes first takes it along.
  QPointer<TFrmLogin> login_window_;
};

// The program's face downloader: the client's picture download on worker, the result handed
// back on the main thread. An address that is not http(s) is refused (logged, done(false)).
FaceDownloader ThreadedFaceDownloader(FetchWorker& worker);

}  // namespace miravon
