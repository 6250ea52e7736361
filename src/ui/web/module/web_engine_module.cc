// The web engine module: QtWebEngine views whose page asks the program before every navigation
// (the command links are refused there), the shared cookie store, and the hidden page that
// submits the community sign-in form into a window of the program. Loaded by ServicePages the
// first time a page is shown; nothing here runs before that.
#include <QChildEvent>
#include <QEvent>
#include <QFile>
#include <QLayout>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "ui/web/web_engine_api.h"

namespace miravon {
namespace {

using NavigationFilter = std::function<bool(const QUrl&)>;

class ModuleEngine;

// A page whose navigations go through the program; the windows it opens are program windows.
class ServicePage : public QWebEnginePage {
 public:
  ServicePage(ModuleEngine& engine, NavigationFilter filter, QObject* parent)
      : QWebEnginePage(parent), engine_(engine), filter_(std::move(filter)) {}

  // Where the windows this page opens go (unset: a new page window each).
  void SetWindowOpener(std::function<QWebEnginePage*()> open) { open_window_ = std::move(open); }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return !filter_ || filter_(url);
  }
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  ModuleEngine& engine_;
  NavigationFilter filter_;
  std::function<QWebEnginePage*()> open_window_;
};

// Swallows right mouse presses and releases on the widgets the view draws with.
class RightMouseEater : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
        event->type() == QEvent::MouseButtonDblClick) {
      return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    }
    return event->type() == QEvent::ContextMenu;
  }
};

using UnreachablePage = std::function<QString(const QUrl&)>;

// Whether a load failed where the engine would show its own error page: not a navigation that
// was refused or stopped (ERR_ABORTED), and not an error status the service answered with a
// page of its own.
bool PageCannotLoad(const QWebEngineLoadingInfo& info) {
  constexpr int kAborted = -3;
  return info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
         info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain &&
         info.errorCode() != kAborted;
}

class PageView : public QWebEngineView, public WebView {
 public:
  PageView(ModuleEngine& engine, QWidget* parent, WebViewOptions options,
           const UnreachablePage& unreachable_page)
      : QWebEngineView(parent), options_(std::move(options)) {
    setPage(new ServicePage(engine, options_.before_navigate, this));
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
      if (options_.load_finished)
        options_.load_finished(ok);
    });
    // Our own page instead of the engine's English one, once the failed load has ended; shown as
    // a page of the failed address, so that its link tries that address again.
    connect(page(), &QWebEnginePage::loadingChanged, this,
            [this, unreachable_page](const QWebEngineLoadingInfo& info) {
              if (!unreachable_page || !PageCannotLoad(info))
                return;
              const QUrl address = info.url();
              QTimer::singleShot(0, this, [this, address, unreachable_page] {
                page()->setHtml(unreachable_page(address), address);
              });
            });
    if (options_.swallow_right_mouse) {
      eater_ = new RightMouseEater(this);
      setContextMenuPolicy(Qt::NoContextMenu);
      installEventFilter(eater_);
    }
  }

  QWidget* widget() override { return this; }
  void Navigate(const QUrl& url) override { load(url); }
  QUrl CurrentUrl() const override { return url(); }
  QString Title() const override { return title(); }

 protected:
  // The engine draws through a child widget made after the view: it gets the filter too.
  void childEvent(QChildEvent* event) override {
    if (eater_ && event->added() && event->child()->isWidgetType())
      event->child()->installEventFilter(eater_);
    QWebEngineView::childEvent(event);
  }

 private:
  WebViewOptions options_;
  RightMouseEater* eater_ = nullptr;
};

class ModuleEngine : public WebEngine {
 public:
  ModuleEngine() {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    // A link such as "peloplayer///..." must reach acceptNavigationRequest.
    profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
  }

  WebView* CreateView(QWidget* parent, WebViewOptions options) override {
    auto* view = new PageView(*this, parent, std::move(options), unreachable_page_);
    if (!parent) {
      view->setAttribute(Qt::WA_DeleteOnClose);
      view->resize(1000, 700);
    }
    return view;
  }

  void SetCookies(const std::vector<WebCookie>& cookies) override {
    QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
    for (const WebCookie& c : cookies) {
      QNetworkCookie cookie(QByteArray::fromStdString(c.name), QByteArray::fromStdString(c.value));
      cookie.setPath(QString::fromStdString(c.path.empty() ? std::string("/") : c.path));
      // A host-only cookie of the service's host: the origin names it.
      const QUrl origin(QStringLiteral("http://") + QString::fromStdString(c.domain) + "/");
      store->setCookie(cookie, origin);
    }
  }

  void SetUnreachablePage(UnreachablePage page) override { unreachable_page_ = std::move(page); }

  void SetPageWindowMaker(std::function<QWidget*()> make) override {
    make_window_ = std::move(make);
  }

  void OpenSubmittingPage(const QUrl& page, const QUrl& base, NavigationFilter before_navigate,
                          std::function<void()> read) override {
    QFile file(page.toLocalFile());
    QByteArray html;
    if (file.open(QIODevice::ReadOnly))
      html = file.readAll();
    file.close();
    // Read: the page holds the session values and goes at once.
    if (read)
      read();
    if (html.isEmpty())
      return;
    filter_ = before_navigate;
    // The submitting page shows in the page window, and the page its form opens ("_blank")
    // goes in front of it in the same window. A page that opens a window must have a view of
    // its own: the view of a window opened by a page without one never draws.
    QWidget* content = NewWindowContent();
    PageView* opener = AddView(content);
    auto* submitting = static_cast<ServicePage*>(opener->page());
    submitting->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    if (content) {
      QPointer<PageView> behind(opener);
      submitting->SetWindowOpener([this, content, behind]() -> QWebEnginePage* {
        PageView* view = AddView(content);
        // The submitting page has done its work once the page it opened has loaded.
        QObject::connect(view, &QWebEngineView::loadFinished, view, [behind](bool) {
          if (behind)
            behind->deleteLater();
        });
        return view->page();
      });
    }
    // Shown as a page of the service's site: a form posted from a local file's page does not
    // reach the service.
    submitting->setHtml(QString::fromUtf8(html), base);
  }

  // A window the page opens ("_blank"): a view in the program's page window (or a top-level
  // view without one), named after its page.
  QWebEnginePage* NewWindow() { return AddView(NewWindowContent())->page(); }

 private:
  // A new page window of the program, shown, and the widget its views fill; nullptr without
  // one. Shown before a view goes in, as the panels are.
  QWidget* NewWindowContent() {
    QWidget* content = make_window_ ? make_window_() : nullptr;
    if (content) {
      QWidget* window = content->window();
      window->setWindowTitle(QStringLiteral("Miravon"));
      window->show();
      window->raise();
      window->activateWindow();
    }
    return content;
  }

  // A view filling content, in front of any view already there (a top-level view without
  // content), whose page names the window.
  PageView* AddView(QWidget* content) {
    WebViewOptions options;
    options.before_navigate = filter_;
    auto* view = static_cast<PageView*>(CreateView(content, std::move(options)));
    QWidget* window = content ? content->window() : view;
    if (content && content->layout()) {
      content->layout()->addWidget(view);
      if (auto* stack = qobject_cast<QStackedLayout*>(content->layout()))
        stack->setCurrentWidget(view);
    }
    QObject::connect(view, &QWebEngineView::titleChanged, window, [window](const QString& title) {
      if (!title.isEmpty())
        window->setWindowTitle(title);
    });
    view->show();
    view->raise();
    window->show();
    return view;
  }

  std::function<QWidget*()> make_window_;
  NavigationFilter filter_;
  UnreachablePage unreachable_page_;
};

QWebEnginePage* ServicePage::createWindow(WebWindowType) {
  return open_window_ ? open_window_() : engine_.NewWindow();
}

}  // namespace
}  // namespace miravon

extern "C" __attribute__((visibility("default"))) miravon::WebEngine* miravon_web_engine() {
  static auto* engine = new miravon::ModuleEngine();
  return engine;
}
