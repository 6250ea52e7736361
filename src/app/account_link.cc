/*
 * Builds the account session from the supplied parts and connects its observer callbacks to the
 * program's windows. The constructor fills AccountSessionParts, creates the session, registers the
 * link as its observer and builds the account view over the plate. The observer methods then
 * forward to the login window, the playlist window, a signal or the charge callback. Face pictures
 * come either from the given downloader or from a FetchWorker made here on the runner, with
 * results returned on the main thread.
 */
#include "app/account_link.h"

#include <QWidget>
#include <stdexcept>
#include <utility>

#include "core/base/log.h"
#include "core/base/utilities.h"
#include "core/service/http_client.h"
#include "ui/account/account_view.h"
#include "ui/account/login_window.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/qt_timer.h"
#include "ui/main/account_plate.h"
#include "ui/playlist/music_lst.h"

namespace miravon {

FaceDownloader ThreadedFaceDownloader(FetchWorker& worker) {
  return
      [&worker](const std::string& url, const std::string& path, std::function<void(bool)> done) {
        // A non-http(s) address answers done(false) at once, on the caller's thread, and nothing
        // is posted to the worker.
        if (!IsHttpAddress(url)) {
          WriteLogQuietly("face picture: refused the address " + url.substr(0, 200));
          done(false);
          return;
        }
        // Runs on the worker's thread; a std::exception from the download is logged and leaves
        // success false, and the result is posted to the main-thread queue so done runs there.
        worker.Post([url, path, done = std::move(done)](const AbortToken& abort) mutable {
          bool success = false;
          try {
            DownloadUrlToFile(url, path, LimitsFor(FetchKind::kPicture), &abort);
            success = true;
          } catch (const std::exception& e) {
            WriteLogQuietly("face picture " + url.substr(0, 200) + ": " + e.what());
          }
          QtMainThreadQueue::Instance().Post([done = std::move(done), success] { done(success); });
        });
      };
}

AccountLink::AccountLink(AccountLinkParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), plate_(parts_.plate) {
  // Both requirement checks run before the session is created, so a missing plate, or a missing
  // downloader with no runner, throws before the session exists.
  if (!parts_.plate)
    throw std::invalid_argument("the account link needs the account plate");
  AccountSessionParts session;
  session.channel = parts_.channel;
  session.logout_browser = parts_.logout_browser;
  session.settings = parts_.settings;
  session.settings_path = parts_.settings_path;
  session.face_dir = parts_.face_dir;
  if (parts_.download_face) {
    session.download_face = parts_.download_face;
  } else {
    if (!parts_.runner)
      throw std::invalid_argument("the account link needs a face downloader or a runner");
    face_fetches_ = std::make_unique<FetchWorker>(*parts_.runner);
    session.download_face = ThreadedFaceDownloader(*face_fetches_);
  }
  session.make_timer = QtTimerFactory();
  session.internet_connected = [] { return IsInternetConnected(); };
  session.log = [](const std::string& text) { WriteLogQuietly(text); };
  session.bonus_points = parts_.bonus_points;
  session_ = std::make_unique<AccountSession>(std::move(session));
  session_->AddObserver(this);
  view_ = std::make_unique<TAccountView>(*parts_.plate, *session_);
}

AccountLink::~AccountLink() {
  // The face fetch in flight ends first; its answer, posted or not, finds the session gone.
  face_fetches_.reset();
  delete login_window_.data();
  // The view goes before the link stops observing; the session itself is destroyed afterwards as a
  // member.
  view_.reset();
  session_->RemoveObserver(this);
}

TFrmLogin* AccountLink::login_window() const {
  return login_window_.data();
}

TFrmLogin& AccountLink::EnsureLoginWindow() {
  if (!login_window_) {
    // Made once and then reused; its parent is the plate's window while the plate still exists
    // (the QPointer is null once it is gone), otherwise it has no parent.
    login_window_ = new TFrmLogin(*session_, *parts_.settings, parts_.open_community_page,
                                  plate_ ? plate_->window() : nullptr);
  }
  return *login_window_;
}

void AccountLink::ShowLogin() {
  EnsureLoginWindow().ShowLogin();
}

void AccountLink::OpenLoginWindow() {
  ShowLogin();
}

void AccountLink::PrepareLoginWindow() {
  // Creates the window ahead of use without showing it.
  EnsureLoginWindow();
}

void AccountLink::RemoveServiceLists() {
  // Without a playlist window the online lists are skipped.
  if (parts_.music_window)
    parts_.music_window->RemoveServiceLists();
}

void AccountLink::AddServiceLists(const std::string& xml) {
  if (parts_.music_window)
    parts_.music_window->AddServiceLists(xml);
}

void AccountLink::SessionCookiesChanged(const SessionCookies& cookies) {
  // The cookie and hash are converted to QString for the signal's receivers.
  emit sessionCookiesChanged(QString::fromStdString(cookies.cookie),
                             QString::fromStdString(cookies.hash));
}

void AccountLink::OfferCharge() {
  if (parts_.offer_charge)
    parts_.offer_charge();
}

}  // namespace miravon
