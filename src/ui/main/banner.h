// The banner Panel2: the page at the right of the user plate, its "刷新" menu, and the timer that
// keeps the page up to date (Timer2). While the service is unreachable the banner shows the
// local page. The skin places it in a window 1024 pixels wide; at the right of that, it keeps its
// distance to the right edge of a wider window.
// Design names: WebBrowser1 = page_view, Timer2 = refresh_timer (its handler keeps Timer2Tick).
#pragma once

#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/service/fetch_worker.h"

class QMenu;

namespace miravon {

class EdgeAnchors;

// The light view the banner shows its pages in: the local page from its file; the service's
// banner page fetched, parsed and reduced (core/service/banner_page.h) on the banner's own
// serial job queue on the background runner, and its pictures fetched and decoded there, never
// on the UI thread. A remote
// page makes the view load nothing by itself: only the pictures the reduction approved, once
// they have arrived, and never a file.
//
// Threads: everything here belongs to the UI thread except the jobs run on worker_ (on the
// runner's threads, one at a time), which touch nothing of the view and hand their results back
// through the UI thread's event queue.
class TBannerBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  // runner (the fetches run on it) outlives the view.
  explicit TBannerBrowser(BackgroundRunner& runner, QWidget* parent = nullptr);
  ~TBannerBrowser() override;

  // The service page: the address is current at once, the text shows when it has arrived.
  void NavigateRemote(const QUrl& page);
  // The local page from its file.
  void NavigateLocal(const QUrl& file);
  // The address shown or being fetched (empty before the first page).
  QUrl address() const { return address_; }
  // A fetch for the page or one of its pictures is under way.
  bool busy() const { return pending_ > 0; }

 signals:
  // The remote page's text (or its failure) has been shown.
  void remotePageShown(bool ok);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  // Runs job on the worker; done then runs on the UI thread with its result, unless another
  // page has been asked for since.
  void Post(std::function<std::function<void()>(const AbortToken&)> job);
  void ShowRemote(std::optional<std::string> html, std::vector<std::string> pictures);

  QUrl address_;
  bool remote_ = false;  // the page shown came from the service
  int generation_ = 0;
  int pending_ = 0;
  QHash<QUrl, QImage> images_;
  FetchWorker worker_;  // last: its end stops the fetch in flight and waits before the rest goes
};

class TBanner : public QWidget {
  Q_OBJECT

 public:
  // runner (the page's fetches run on it) outlives the banner.
  explicit TBanner(BackgroundRunner& runner, QWidget* parent = nullptr);

  // The place and the menu's colours from the current skin.
  void Dress();
  // Timer2's work: the local page, loaded once, while the service is unreachable; the
  // service's banner page once it is reachable.
  void Timer2Tick();
  // The local page (loaded again when it is already there); a missing page empties the banner.
  void ShowBannerPage();
  // The service's banner page "/guanggao.jsp".
  void ShowServicePage();
  // "刷新": the service's page when it is reachable, else the local page.
  void Refresh();
  // A link of the banner: a command link runs, another address opens in the system's browser.
  void FollowLink(const QUrl& link);
  // Opens an address outside the program (the system's browser); tests replace it.
  std::function<void(const QUrl&)> open_external;
  // True for the page and every widget inside it.
  bool Holds(const QWidget* widget) const;
  bool local() const { return local_; }
  QTimer& refresh_timer() { return refresh_timer_; }

  TBannerBrowser* page_view = nullptr;  // the page, filling the banner
  QMenu* pmFlash = nullptr;

 signals:
  void dressed();

 private:
  EdgeAnchors* anchors_ = nullptr;
  QTimer refresh_timer_;
  bool local_ = false;
};

}  // namespace miravon
