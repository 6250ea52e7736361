#include "core/service/install_report.h"

#include <exception>
#include <utility>

#include "core/ports/event_pump.h"
#include "core/service/install_identity.h"
#include "core/service/request_channel.h"

namespace miravon {
namespace {

// Between turns of the event loop the run-time report's wait sleeps this long, so it does not
// spin.
constexpr int kPollMs = 10;

}  // namespace

InstallReporter::InstallReporter(PageBrowser& report_browser, SteadyClock& clock,
                                 InstallReportConfig config)
    : browser_(report_browser), clock_(clock), config_(std::move(config)) {}

void InstallReporter::Log(const std::string& text) const {
  if (config_.log)
    config_.log(text);
}

void InstallReporter::ObtainIdentity(bool reread) {
  if (reread || install_id_.empty())
    install_id_ = ReadInstallId(config_.id_file);
  if (!install_id_.empty())
    return;
  const std::string reply =
      FetchPageSettled(browser_, clock_, FirstIdentityUrl(config_.service_host),
                       config_.web_timeout_ms, config_.settle_ms);
  // Anything that is not an identity (an error page, a truncated or binary reply) leaves the
  // identity unknown: the next run asks again.
  const auto issued = IdentityFromReply(reply);
  if (!issued)
    return;
  install_id_ = *issued;
  WriteInstallId(config_.id_file, install_id_);
}

namespace {

// Marks a report under way for the length of a scope.
class ReportScope {
 public:
  explicit ReportScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~ReportScope() { flag_ = false; }
  ReportScope(const ReportScope&) = delete;
  ReportScope& operator=(const ReportScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

bool InstallReporter::SendInstallReport() noexcept {
  if (install_report_tried_ || reporting_)
    return false;
  install_report_tried_ = true;
  const ReportScope scope(reporting_);
  try {
    ObtainIdentity(true);
    if (install_id_.empty())
      return false;
    // The reply is not used.
    FetchPageSettled(browser_, clock_,
                     InstallReportUrl(config_.service_host, install_id_, config_.salt),
                     config_.web_timeout_ms, config_.settle_ms);
    return true;
  } catch (const std::exception& e) {
    Log(std::string("SendToWebServer Error:") + e.what());
    return false;
  }
}

bool InstallReporter::SendRunTimeReport(std::int64_t run_ms) noexcept {
  if (run_time_report_tried_)
    return false;
  if (reporting_) {
    Log("SendToRunTime Error:the install report is still under way");
    return false;
  }
  run_time_report_tried_ = true;
  const ReportScope scope(reporting_);
  try {
    ObtainIdentity(false);
  } catch (const std::exception& e) {
    // The issued identity could not be written; it is still known for this report.
    Log(std::string("SendToRunTime Error:") + e.what());
  }
  if (install_id_.empty())
    return false;
  try {
    browser_.Navigate(
        RunTimeReportUrl(config_.service_host, install_id_, config_.salt, RunTimeSeconds(run_ms)));
    // The program is closing: the wait ends when the page has arrived or WebTimeout - 500 ms
    // have passed. Pending events run meanwhile, so the window still repaints and the browser's
    // loaded notice can come in.
    const std::int64_t limit = config_.web_timeout_ms - 500;
    const std::int64_t started = clock_.NowMs();
    while (limit > 0 && !browser_.PageLoaded() && clock_.NowMs() - started < limit) {
      ProcessPendingEvents();
      clock_.SleepMs(kPollMs);
    }
    return true;
  } catch (const std::exception& e) {
    Log(std::string("SendToRunTime Error:") + e.what());
    return false;
  }
}

}  // namespace miravon
