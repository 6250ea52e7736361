#include "ui/web/service_pages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QTimer>
#include <exception>

#include "core/base/app_paths.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/service/url_encode.h"
#include "ui/web/frm_page.h"
#include "ui/web/unreachable_page.h"

#ifndef MIRAVON_WEB_MODULE_INSTALL_DIR
#define MIRAVON_WEB_MODULE_INSTALL_DIR ""
#endif
#ifndef MIRAVON_LIBDIR_FROM_BINDIR
#define MIRAVON_LIBDIR_FROM_BINDIR ""
#endif

// Qt's GUI library exports this (its Quick and web engine modules call it) without declaring it
// in a public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace miravon {
namespace {

// The web engine draws through OpenGL contexts shared with the program's. Asking Qt for that
// before the application exists makes it create the shared context at once, which loads the
// OpenGL driver (with its compiler, some 50 MiB) on every start; the context is made here
// instead, just before the first page needs it.
QtMessageHandler previous_handler = nullptr;

// Qt warns that the attribute belongs before the application; it is only read when contexts
// are made, and none that shares is made before this, so that one warning is not passed on.
void QuietAboutTheLateAttribute(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
  if (message.contains(QLatin1String("AA_ShareOpenGLContexts")))
    return;
  if (previous_handler)
    previous_handler(type, context, message);
}

void ShareOpenGlContexts() {
  if (QOpenGLContext::globalShareContext())
    return;
  previous_handler = qInstallMessageHandler(&QuietAboutTheLateAttribute);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qInstallMessageHandler(previous_handler);
  // Lives to the end of the run, like the engine. Without OpenGL create() fails and the engine
  // draws in software, as it does when the context is made at start.
  auto* context = new QOpenGLContext(QCoreApplication::instance());
  context->create();
  qt_gl_set_global_share_context(context);
}

constexpr char kModuleFile[] = "miravon-web.so";
// Without the web engine the page opens in the system's browser, which reads it when it likes:
// the file goes after this long.
constexpr int kExternalPageLifeMs = 60000;

}  // namespace

ServicePages& ServicePages::Instance() {
  static ServicePages pages;
  return pages;
}

WebEngine* ServicePages::Engine() {
  if (engine_ || load_failed_)
    return engine_;
  QStringList candidates;
  if (!module_path_.isEmpty()) {
    candidates << module_path_;
  } else {
    if (const QByteArray env = qgetenv("MIRAVON_WEB_MODULE"); !env.isEmpty())
      candidates << QString::fromLocal8Bit(env);
    candidates << QCoreApplication::applicationDirPath() + "/" + kModuleFile;
    // The install's module folder, taken from the program's own wherever it was unpacked.
    if (*MIRAVON_LIBDIR_FROM_BINDIR)
      candidates << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/" MIRAVON_LIBDIR_FROM_BINDIR "/")) +
                        "/" + kModuleFile;
    if (*MIRAVON_WEB_MODULE_INSTALL_DIR)
      candidates << QStringLiteral(MIRAVON_WEB_MODULE_INSTALL_DIR "/") + kModuleFile;
  }
  QString why;
  ShareOpenGlContexts();
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path))
      continue;
    // The library stays loaded for the rest of the run: its engine lives until the end.
    auto* library = new QLibrary(path);
    const auto entry =
        reinterpret_cast<MiravonWebEngineEntry>(library->resolve(kMiravonWebEngineSymbol));
    if (!entry) {
      why = library->errorString();
      delete library;
      continue;
    }
    engine_ = entry();
    if (engine_) {
      engine_->SetUnreachablePage(&UnreachablePageForSkin);
      engine_->SetPageWindowMaker([] { return TFrmPage::Open()->content(); });
      if (!cookies_.empty())
        engine_->SetCookies(cookies_);
      return engine_;
    }
  }
  load_failed_ = true;
  WriteLogQuietly("ServicePages: no web engine: " +
                  (why.isEmpty() ? std::string("module not found") : why.toStdString()));
  return nullptr;
}

bool ServicePages::BeforeNavigate(const QUrl& url) {
  const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
  try {
    runner_.RunCommandLink(address);
  } catch (const std::exception& e) {
    WriteLogQuietly(std::string("RunCommandLink: ") + e.what());
  }
  return !ShouldCancelNavigation(address);
}

WebView* ServicePages::CreateView(QWidget* parent, bool swallow_right_mouse,
                                  std::function<void(bool)> load_finished) {
  WebEngine* engine = Engine();
  if (!engine)
    return nullptr;
  WebViewOptions options;
  options.before_navigate = [this](const QUrl& url) { return BeforeNavigate(url); };
  options.load_finished = std::move(load_finished);
  options.swallow_right_mouse = swallow_right_mouse;
  return engine->CreateView(parent, std::move(options));
}

void ServicePages::SetCookies(std::vector<WebCookie> cookies) {
  cookies_ = std::move(cookies);
  if (engine_)
    engine_->SetCookies(cookies_);
}

void ServicePages::SetSessionValues(std::string cookie, std::string hash) {
  session_cookie_ = std::move(cookie);
  session_hash_ = std::move(hash);
}

void ServicePages::OpenCommunityPage(const std::string& address, const std::string& code) {
  std::string path;
  try {
    path = WriteCommunityPage(
        Paths().AppDir, CommunityPageText(AppSettings().ServiceHost, session_cookie_, session_hash_,
                                          code, address));
  } catch (const std::exception& e) {
    WriteLogQuietly(std::string("OpenCommunityPage: ") + e.what());
    return;
  }
  const QUrl page = QUrl::fromLocalFile(QString::fromStdString(path));
  if (WebEngine* engine = Engine()) {
    const QUrl base(QString::fromStdString(ServiceUrl(AppSettings().ServiceHost, "/")));
    engine->OpenSubmittingPage(
        page, base, [this](const QUrl& url) { return BeforeNavigate(url); },
        [path] { RemoveCommunityPage(path); });
    return;
  }
  QDesktopServices::openUrl(page);
  QTimer::singleShot(kExternalPageLifeMs, [path] { RemoveCommunityPage(path); });
}

}  // namespace miravon
