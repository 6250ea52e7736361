// The boundary between the program and the web engine module (miravon-web), which is loaded
// the first time a service page is shown so that the program starts without QtWebEngine. Only
// Qt Widgets types and the standard library cross it; the module exports one C function that
// returns its engine.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace miravon {

// A session cookie copied into the pages' cookie store, so that the pages are signed in.
struct WebCookie {
  std::string name;
  std::string value;
  std::string domain;  // a host, without a port
  std::string path = "/";
};

struct WebViewOptions {
  // The before-navigate event: asked for every address the page is about to load (links,
  // forms, scripts); false refuses the navigation.
  std::function<bool(const QUrl&)> before_navigate;
  // A load has ended; false for an error or a refused navigation.
  std::function<void(bool ok)> load_finished;
  // Right mouse presses and releases never reach the page (its context menu never opens).
  bool swallow_right_mouse = false;
};

// A web page view; its widget belongs to the parent it was made in and goes with it.
class WebView {
 public:
  virtual ~WebView() = default;
  virtual QWidget* widget() = 0;
  virtual void Navigate(const QUrl& url) = 0;
  virtual QUrl CurrentUrl() const = 0;
  // The title of the page shown.
  virtual QString Title() const = 0;
};

class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // A view inside parent (nullptr: a top-level window).
  virtual WebView* CreateView(QWidget* parent, WebViewOptions options) = 0;
  // Copies cookies into the store every view shares (for their domain's http pages).
  virtual void SetCookies(const std::vector<WebCookie>& cookies) = 0;
  // The page every view shows, as a page of the failed address, when a page cannot load (no
  // connection, no such host, a refused port...); unset, the engine's own error page.
  virtual void SetUnreachablePage(std::function<QString(const QUrl& address)> page) = 0;
  // Makes the window a page opens (a "_blank" target), not shown yet, and returns the widget
  // its views fill (a view is added to its layout, and made current when that is a stacked
  // layout); the engine shows the window and names it after the page's title. Unset, the view
  // is a window of its own.
  virtual void SetPageWindowMaker(std::function<QWidget*()> make) = 0;
  // Shows the self-submitting page of the file page in a hidden page, as a page of base (the
  // service's site); the window it opens (its form's target is "_blank") becomes a window of
  // the program, whose addresses go through before_navigate. read runs once the file has been
  // read, so it can go.
  virtual void OpenSubmittingPage(const QUrl& page, const QUrl& base,
                                  std::function<bool(const QUrl&)> before_navigate,
                                  std::function<void()> read) = 0;
};

}  // namespace miravon

// The module's one export, resolved by name: the process-wide engine, made on the first call.
extern "C" {
using MiravonWebEngineEntry = miravon::WebEngine* (*)();
}
inline constexpr char kMiravonWebEngineSymbol[] = "miravon_web_engine";
