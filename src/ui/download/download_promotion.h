// The download window's promotion pages: two tabs ("推荐" and "专辑") over a service page view,
// made on the first showing while the service is reachable (the web engine loads then). It dresses
// its tabs from the skin's download pictures and colours.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <functional>

namespace miravon {

class TClickLabel;
class TVxImage;
class WebView;

// The design's s1/s2 tab pictures with their labels, and WebBrowser1 below them.
class TDownloadPromotion : public QObject {
  Q_OBJECT

 public:
  struct Links {
    std::function<int()> net_state;                      // none: 1 (online)
    std::function<WebView*(QWidget* parent)> make_view;  // none: a service page view
  };
  // The tabs and the page area are the window's children (window: their parent).
  TDownloadPromotion(QWidget& window, Links links);

  TVxImage* tab(int tab) const { return tab == 0 ? first_tab_ : second_tab_; }
  TClickLabel* label(int tab) const { return tab == 0 ? first_label_ : second_label_; }
  QWidget* page_area() const { return page_area_; }
  // True once the page view was tried (made, or failed to be made).
  bool view_tried() const noexcept { return view_tried_; }
  int current_tab() const noexcept { return current_tab_; }

  // Loads page 0 ("推荐") or 1 ("专辑"); offline only the tabs' look follows.
  void ShowTab(int tab);
  void Dress();
  // The tabs stand on the line at (left, line_top); the page fills area.
  void Place(int left, int line_top, const QRect& area);

 private:
  void TabLook();

  Links links_;
  TVxImage* first_tab_ = nullptr;
  TVxImage* second_tab_ = nullptr;
  TClickLabel* first_label_ = nullptr;
  TClickLabel* second_label_ = nullptr;
  QWidget* page_area_ = nullptr;
  WebView* view_ = nullptr;
  bool view_tried_ = false;
  int current_tab_ = 0;
};

}  // namespace miravon
