// The install report (ten seconds after the main window is first shown) and the run-time report
// (at close): both obtain the installation's identity first, asking the service for a new one
// when the identity file holds none, and go out on the report browser, which nothing else uses.
//
// Threads: every call runs on the main thread; the waits let pending events run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ports/clock.h"
#include "core/ports/page_browser.h"

namespace miravon {

struct InstallReportConfig {
  std::string service_host;
  std::string salt;
  std::string id_file;  // the identity file's full path
  std::int64_t web_timeout_ms = 3000;
  int settle_ms = 2000;  // the wait after a settled page, before its text is read
  // Failures, already prefixed ("SendToWebServer Error:", "SendToRunTime Error:").
  std::function<void(const std::string&)> log;
};

class InstallReporter {
 public:
  InstallReporter(PageBrowser& report_browser, SteadyClock& clock, InstallReportConfig config);

  // The identity of this run; empty until read or issued.
  const std::string& install_id() const noexcept { return install_id_; }

  // Reads the identity file (always when reread is true, else only while no identity is known);
  // when it holds none, asks the service ("op=first") and keeps and writes what it issues.
  // Throws FileError when the issued identity cannot be written; the identity stays known for
  // this run.
  void ObtainIdentity(bool reread);

  // SendInstallReport: "op=second" with the identity and its hash, at most once per run. True
  // when the report went out. Failures are logged, never thrown.
  bool SendInstallReport() noexcept;
  // SendRunTimeReport: "op=runtime" with the run time (run_ms rounded to whole seconds, halves
  // to even), at most once per run; waits for its page at most WebTimeout - 500 ms. True when
  // the report went out. Asked for while the install report is still under way (the program
  // closes during one of its waits), it returns false at once and goes out right after the
  // install report, since both use the report browser.
  bool SendRunTimeReport(std::int64_t run_ms) noexcept;

 private:
  void Log(const std::string& text) const;

  PageBrowser& browser_;
  SteadyClock& clock_;
  InstallReportConfig config_;
  std::string install_id_;
  // A report in progress: its waits let events run, and a close in one of them asks for the
  // run-time report, which must not take the browser (and the identity reply) from it.
  bool reporting_ = false;
  std::optional<std::int64_t> deferred_run_ms_;
  bool install_report_tried_ = false;
  bool run_time_report_tried_ = false;
};

}  // namespace miravon
