// ServicePages: where the windows get their web pages. The web engine module is loaded, and its
// engine made, only when the first page is shown. The command links met by any page run here,
// through one runner whose actions the composition root fills.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "core/service/command_runner.h"
#include "ui/web/web_engine_api.h"

class QWidget;

namespace miravon {

class ServicePages {
 public:
  static ServicePages& Instance();

  // The module file used instead of the one found beside the program (tests).
  void SetModulePath(QString path) { module_path_ = std::move(path); }
  // True once the module has been loaded (a page has been shown).
  bool loaded() const { return engine_ != nullptr; }
  // The engine, loading the module on the first call; nullptr when it cannot be loaded (the
  // reason is logged once).
  WebEngine* Engine();

  // A view in parent whose navigations go through the command links; nullptr without engine.
  WebView* CreateView(QWidget* parent, bool swallow_right_mouse = false,
                      std::function<void(bool)> load_finished = {});
  // The before-navigate handler of the service pages: runs a command link and refuses to load
  // the address when it holds the prefix.
  bool BeforeNavigate(const QUrl& url);

  CommandRunner& runner() { return runner_; }

  // The session cookies of the signed-in user: kept until the engine exists, then copied into
  // its store (and copied at once when it exists).
  void SetCookies(std::vector<WebCookie> cookies);

  // OpenCommunityPage: the page that signs the browser in from the session values and sends it
  // on to address, opened in a window of the program (or, without the web engine, in the
  // system's browser). The page file is deleted once it has been read.
  void OpenCommunityPage(const std::string& address, const std::string& code);
  // The session values the community page posts (the account side sets them).
  void SetSessionValues(std::string cookie, std::string hash);

 private:
  ServicePages() = default;

  QString module_path_;
  WebEngine* engine_ = nullptr;
  bool load_failed_ = false;
  CommandRunner runner_;
  std::vector<WebCookie> cookies_;
  std::string session_cookie_;
  std::string session_hash_;
};

}  // namespace miravon
