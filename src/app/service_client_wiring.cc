#include "app/service_client_wiring.h"

#include <QObject>

#include <stdexcept>
#include <vector>

#include "app/account_link.h"
#include "app/service_link.h"
#include "app/service_play_link.h"
#include "app/web_link.h"
#include "core/base/settings.h"
#include "core/service/http_client.h"
#include "core/service/http_page_browser.h"
#include "ui/web/service_pages.h"

namespace miravon {
namespace {

// The cookies of a page browser (the session the login left there), in the form a transfer
// takes them; read on the main thread.
std::vector<std::string> CookieLinesOf(PageBrowser& browser) {
  std::vector<std::string> lines;
  if (auto* http = dynamic_cast<HttpPageBrowser*>(&browser)) {
    for (const HttpCookie& cookie : http->Cookies()) {
      try {
        lines.push_back(FormatCookieLine(cookie));
      } catch (const std::invalid_argument&) {  // NOLINT(bugprone-empty-catch): not sendable
      }
    }
  }
  return lines;
}

// The "add" links post an empty form for its effect on the service only; a failure is silent.
// The post carries the session cookies, so that the service knows whose list the song joins.
void PostFormInBackground(FetchWorker& worker, const std::string& url,
                          std::vector<std::string> cookie_lines) {
  worker.Post([url, cookie_lines = std::move(cookie_lines)](const AbortToken& abort) {
    HttpLimits limits = LimitsFor(FetchKind::kPage);
    limits.total_timeout_ms = 10'000;
    try {
      HttpPostEmptyForm(url, limits, cookie_lines, &abort);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): failures are silent
    }
  });
}

// The session cookies the queue browser received at the login go to the page browser too, so
// that the log-out (and the pages it opens) speak for the signed-in user.
void CopySessionCookies(PageBrowser& from, PageBrowser& to) {
  auto* source = dynamic_cast<HttpPageBrowser*>(&from);
  auto* target = dynamic_cast<HttpPageBrowser*>(&to);
  if (!source || !target)
    return;
  for (const HttpCookie& cookie : source->Cookies())
    target->SetCookie(cookie);
}

}  // namespace

std::string CookieDomainOf(const std::string& service_host) {
  std::string host = service_host;
  if (!host.empty() && host.front() == '[') {
    const auto end = host.find(']');
    return end == std::string::npos ? host : host.substr(1, end - 1);
  }
  const auto colon = host.find(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

void WireServiceClient(ServiceLink& service, AccountLink& account, ServicePlayLink& play,
                       WebLink& web) {
  AccountSession& session = account.session();
  play.SetRefreshTimer([&session](bool on) { session.SetRefreshEnabled(on); });

  web.SetEnqueuePlayUrl([&play](const std::string& url) { play.EnqueuePlayUrl(url); });
  web.SetPostForm([&service, worker = &web.form_posts()](const std::string& url) {
    PostFormInBackground(*worker, url, CookieLinesOf(service.page_browser()));
  });
  web.SetTimer5([&session](bool on) { session.SetRefreshEnabled(on); });
  web.SetPlayListWorkerBusy([&play] { return play.busy(); });
  web.SetLoggedIn([&session] { return session.LoggedIn(); });
  web.SetShowLogin([&account] { account.ShowLogin(); });
  web.SetCommunityLinks(
      [&session]() -> const CommunityLinks& { return session.community_links(); });

  QObject::connect(&account, &AccountLink::sessionCookiesChanged, &account,
                   [&service, &web](const QString& cookie, const QString& hash) {
                     CopySessionCookies(service.queue_browser(), service.page_browser());
                     const std::string c = cookie.toStdString();
                     const std::string h = hash.toStdString();
                     const std::string domain = CookieDomainOf(AppSettings().ServiceHost);
                     web.SetSessionValues(c, h);
                     web.SetCookies({{"U@Pelorin", c, domain, "/"}, {"UHASH", h, domain, "/"}});
                   });
}

}  // namespace miravon
