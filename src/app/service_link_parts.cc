/*
 * Builds, from the settings, the ServiceLinkParts the program runs with. Each hidden browser is an
 * HttpPageBrowser that reports through the Qt main-thread queue, and the timers come from Qt. The
 * clock is one static steady clock, shared by every parts object built here and alive for the
 * whole run. The echo goes through a single Linux probe aimed at the service's own host and port.
 */
#include "app/service_link_parts.h"

#include <cstdlib>
#include <memory>

#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/utilities.h"
#include "core/service/http_page_browser.h"
#include "core/service/install_identity.h"
#include "platform/echo_probe_linux.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/qt_timer.h"

namespace miravon {
namespace {

constexpr int kEchoTimeoutMs = 1000;

// "host:port" into its two parts; port 80 when none is given.
std::pair<std::string, int> SplitHostPort(const std::string& host_port) {
  // The last colon splits, unless a ']' follows it: "[x:y]" stays whole with port 80, and
  // "[x:y]:443" gives "[x:y]" and 443. With "host:abc" or "host:70000", atoi yields 0 or an
  // out-of-range value, which is replaced by 80.
  const std::size_t colon = host_port.rfind(':');
  if (colon == std::string::npos || host_port.find(']', colon) != std::string::npos)
    return {host_port, 80};
  const int port = std::atoi(host_port.c_str() + colon + 1);
  return {host_port.substr(0, colon), port > 0 && port < 65536 ? port : 80};
}

}  // namespace

std::string ProgramInstallIdFolder() {
  const char* folder = std::getenv("MIRAVON_INSTALL_ID_DIR");
  // An empty variable counts as unset.
  if (folder && *folder)
    return WithTrailingSlash(folder);
  return InstallIdFolder();
}

ServiceLinkParts ProgramServiceLinkParts(const Settings& settings) {
  static SystemSteadyClock clock;
  ServiceLinkParts parts;
  parts.make_browser = [](const std::string&, std::function<void()> on_loaded) {
    auto browser = std::make_unique<HttpPageBrowser>(QtMainThreadQueue::Instance());
    browser->set_on_loaded(std::move(on_loaded));
    return browser;
  };
  parts.timers = QtTimerFactory();
  parts.main_thread = &QtMainThreadQueue::Instance();
  parts.clock = &clock;
  // The probe goes with the link (it is held by this function object). Without an echo host
  // the service itself answers the echo: a connection to its host and port.
  const auto [service_name, service_port] = SplitHostPort(settings.ServiceHost);
  auto probe = std::make_shared<LinuxEchoProbe>(
      QtMainThreadQueue::Instance(), service_name, service_port,
      settings.EchoHost.empty() ? LinuxEchoProbe::Method::kTcpOnly : LinuxEchoProbe::Method::kAuto);
  parts.send_echo = [probe, host = settings.EchoHost](std::function<void(bool)> reply) {
    probe->Send(host, kEchoTimeoutMs, std::move(reply));
  };
  parts.is_connected = [] { return IsInternetConnected(); };
  parts.tick = [] { return TickCount(); };
  parts.log = [](const std::string& text) { WriteLogQuietly(text); };
  parts.service_host = settings.ServiceHost;
  parts.report_salt = settings.ReportSalt;
  parts.install_id_file = ProgramInstallIdFolder() + kInstallIdFileName;
  // A WebTimeout of 0 or below falls back to 3000 ms.
  parts.web_timeout_ms = settings.WebTimeout > 0 ? settings.WebTimeout : 3000;
  return parts;
}

}  // namespace miravon
