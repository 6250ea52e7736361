// TFrmWeb: the search-results window. Placed inside the content window's Panel2, filling it;
// its browser wbSearch is made when the first search is shown, and right mouse presses never
// reach the page.
#pragma once

#include <QUrl>
#include <QWidget>

namespace miravon {

class WebView;

class TFrmWeb : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmWeb(QWidget* parent = nullptr);

  // Places the window inside panel, filling it, and shows it.
  void PlaceIn(QWidget* panel);
  // Navigates wbSearch to url (made on the first call).
  void Navigate(const QUrl& url);
  // The last address asked for.
  const QUrl& last_url() const { return last_url_; }
  WebView* wbSearch() const { return wb_search_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  WebView* wb_search_ = nullptr;
  QUrl last_url_;
};

}  // namespace miravon
