// The web engine module: QtWebEngine views whose page asks the program before every navigation
// (the command links are refused there), the shared cookie store, and the hidden page that
// submits the community sign-in form into a window of the program. Loaded by ServicePages the
// first time a page is shown; nothing here runs before that.
#include <QChildEvent>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QPointer>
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

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return !filter_ || filter_(url);
  }
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  ModuleEngine& engine_;
  NavigationFilter filter_;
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

  void OpenSubmittingPage(const QUrl& page, const QUrl& base, NavigationFilter before_navigate,
                          std::function<void()> read) override {
    filter_ = before_navigate;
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
    auto* hidden = new ServicePage(*this, std::move(before_navigate), nullptr);
    hidden->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    QObject::connect(hidden, &QWebEnginePage::loadFinished, hidden, [hidden](bool) {
      // The form has gone by then; the page lingers a little for the window it opened.
      QTimer::singleShot(10000, hidden, [hidden] { hidden->deleteLater(); });
    });
    // Shown as a page of the service's site: a form posted from a local file's page does not
    // reach the service.
    hidden->setHtml(QString::fromUtf8(html), base);
  }

  // A window the page opens ("_blank"): a top-level view of the program.
  QWebEnginePage* NewWindow() {
    WebViewOptions options;
    options.before_navigate = filter_;
    auto* view = static_cast<PageView*>(CreateView(nullptr, std::move(options)));
    view->setWindowTitle(QStringLiteral("Miravon"));
    view->show();
    return view->page();
  }

 private:
  NavigationFilter filter_;
  UnreachablePage unreachable_page_;
};

QWebEnginePage* ServicePage::createWindow(WebWindowType) {
  return engine_.NewWindow();
}

}  // namespace
}  // namespace miravon

extern "C" __attribute__((visibility("default"))) miravon::WebEngine* miravon_web_engine() {
  static auto* engine = new miravon::ModuleEngine();
  return engine;
}
