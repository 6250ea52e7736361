// The banner Panel2: the page at the right of the user plate, its "刷新" menu, and the timer that
// keeps the page up to date (Timer2). While the service is unreachable the banner shows the
// local page. The skin places it in a window 1024 pixels wide; at the right of that, it keeps its
// distance to the right edge of a wider window.
#pragma once

#include <QTimer>
#include <QWidget>

class QMenu;
class QTextBrowser;

namespace miravon {

class EdgeAnchors;

class TBanner : public QWidget {
  Q_OBJECT

 public:
  explicit TBanner(QWidget* parent = nullptr);

  // The place and the menu's colours from the current skin.
  void Dress();
  // Timer2's work: the local page, loaded once, while the service is unreachable.
  void Timer2Tick();
  // The local page (loaded again when it is already there); a missing page empties the banner.
  void ShowBannerPage();
  // True for the page and every widget inside it.
  bool Holds(const QWidget* widget) const;
  bool local() const { return local_; }
  QTimer& timer2() { return timer2_; }

  QTextBrowser* WebBrowser1 = nullptr;
  QMenu* pmFlash = nullptr;

 signals:
  void dressed();

 private:
  EdgeAnchors* anchors_ = nullptr;
  QTimer timer2_;
  bool local_ = false;
};

}  // namespace miravon
