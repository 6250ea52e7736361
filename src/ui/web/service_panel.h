// The service page of a content window's Panel2 (the playlist window's wbMusic, the video
// window's wbVideo, the picture viewer's wbPic): the web view is made inside the panel when the
// page is first shown, and the page is loaded once in the panel's life; later only shown.
#pragma once

#include <QObject>
#include <QUrl>

class QWidget;

namespace miravon {

class WebView;

class ServicePanelPage : public QObject {
  Q_OBJECT

 public:
  // The page of panel, made on first use; it lives as long as the panel.
  static ServicePanelPage& For(QWidget* panel);

  // Loads page into the panel's view unless a page was loaded before; true when it loaded now.
  bool ShowOnce(const QUrl& page);
  bool loaded() const { return loaded_; }
  // The view, or nullptr before the first page (or without the web engine).
  WebView* view() const { return view_; }

 private:
  explicit ServicePanelPage(QWidget* panel);

  QWidget* panel_;
  WebView* view_ = nullptr;
  bool loaded_ = false;
};

}  // namespace miravon
