// The program's link to the online service: the hidden page browsers, the request channel with
// its pump and its wait, the echo test that decides NetState, the start-up requests, and the
// install and run-time reports. The composition root makes it at the main window's creation,
// tells it when the window is first shown and when it closes, and takes it down at shut-down.
// Reply handlers are set on channel() by the account session, the service pages and the paid
// downloads; this link owns none of them.
//
// Threads: everything runs on the main thread. Timers are the main thread's; the browsers'
// loaded notices, the echo replies and the reports' waits all arrive there.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/run_state.h"
#include "core/ports/clock.h"
#include "core/ports/main_thread.h"
#include "core/ports/page_browser.h"
#include "core/ports/timer.h"
#include "core/service/install_report.h"
#include "core/service/request_channel.h"

namespace miravon {

struct ServiceLinkParts {
  // Makes a hidden page browser. on_loaded must run on the main thread, after the call that
  // started the load has returned, each time a page it loads has arrived (or failed).
  std::function<std::unique_ptr<PageBrowser>(const std::string& name,
                                             std::function<void()> on_loaded)>
      make_browser;
  TimerFactory timers;
  // Where a request queued on another thread wakes the pump; none: every request is queued on
  // the main thread.
  MainThreadQueue* main_thread = nullptr;
  SteadyClock* clock = nullptr;
  // Sends one echo to the echo host. reply(true) for an echo reply, reply(false) for any other
  // outcome (time-out, unreachable), on the main thread; a send that fails calls nothing.
  std::function<void(std::function<void(bool is_echo_reply)> reply)> send_echo;
  // The system's connected state (IsInternetConnected), asked when the install report is due.
  std::function<bool()> is_connected;
  // The tick count, for the run time (TickCount).
  std::function<std::uint32_t()> tick;
  // Failures of reply handlers and reports, for the daily log.
  std::function<void(const std::string&)> log;

  std::string service_host;
  std::string report_salt;
  std::string install_id_file;
  std::int64_t web_timeout_ms = 3000;
  int report_settle_ms = 2000;
};

// The remembered login's address: the name without surrounding blanks; both values are
// percent-encoded, so a password holding "&", "#" or a blank reaches the service whole.
std::string RememberedLoginUrl(const std::string& service_host, const std::string& user_name,
                               const std::string& password);

class ServiceLink {
 public:
  static constexpr char kQueueBrowserName[] = "TFrmDownWeb.WebBrowser1";
  static constexpr char kReportBrowserName[] = "TFrmDownWeb.wb1";
  static constexpr char kPageBrowserName[] = "TForm1.WebBrowser1";
  static constexpr std::chrono::milliseconds kPumpInterval{200};          // tmPeloSpace
  static constexpr std::chrono::milliseconds kWaitInterval{100};          // the page wait
  static constexpr std::chrono::milliseconds kEchoInterval{1000};         // tmLogin
  static constexpr std::chrono::milliseconds kInstallReportDelay{10000};  // Timer6
  static constexpr int kPlayerInfoTag = 9;
  static constexpr int kLoginTag = 1;

  explicit ServiceLink(ServiceLinkParts parts);
  ~ServiceLink();
  ServiceLink(const ServiceLink&) = delete;
  ServiceLink& operator=(const ServiceLink&) = delete;

  RequestChannel& channel() noexcept { return *channel_; }
  // TFrmDownWeb.WebBrowser1: the queue's browser and that of most blocking fetches.
  PageBrowser& queue_browser() noexcept { return *queue_browser_; }
  // TFrmDownWeb.wb1: the reports' browser only.
  PageBrowser& report_browser() noexcept { return *report_browser_; }
  // TForm1.WebBrowser1: log-out, community pages, point charging, the device point query.
  PageBrowser& page_browser() noexcept { return *page_browser_; }
  InstallReporter& reports() noexcept { return *reports_; }

  // NetState as the echo test found it; observers hear every change, on the main thread.
  NetState net_state() const noexcept { return channel_->net_state(); }
  void AddNetStateObserver(std::function<void(NetState)> observer);

  // Start-up, at the main window's creation: NetState unknown, one echo now, and tmLogin
  // repeats it every second for the rest of the run. From here on the page wait ticks while a
  // queued page is awaited.
  void Start();
  // tmLoginTimer: one echo.
  void tmLoginTimer();
  // idTestReply.
  void OnEchoReply(bool is_echo_reply);

  // The first queued requests: "PlayerInfo" (tag 9), then the remembered login (tag 1) when
  // RememberMe is set and no login is in progress.
  void QueueStartupRequests(bool remember_me, const std::string& user_name,
                            const std::string& password, bool login_in_progress = false);

  // FormShow: the pump (tmPeloSpace) may run from now on, and the install report timer (Timer6)
  // starts. The pump's timer runs only while it has work: entries are queued and the service
  // is reachable; an entry queued, or the service found reachable, starts it again.
  void OnMainWindowShown();
  // tmPeloSpace's tick: the channel's pump, and the timer stops when nothing is left to start.
  void PumpTick();
  // Timer6Timer: once; the install report goes when the system is connected and the service
  // reachable.
  void Timer6Timer();
  // FormClose: Timer6 stops; the run-time report goes when the service is reachable. True when
  // it was sent. start_tick is StartTick.
  bool OnMainWindowClose(std::uint32_t start_tick);
  // FormDestroy: every timer stops, the browsers stop, the pending entries are discarded and
  // the loaded notices are ignored from here on.
  void Shutdown();

  bool pump_enabled() const { return pump_timer_->enabled(); }
  bool echo_enabled() const { return echo_timer_->enabled(); }
  bool install_timer_enabled() const { return install_timer_->enabled(); }
  bool wait_enabled() const { return wait_timer_->enabled(); }

 private:
  void OnPageLoaded();
  void SetNetState(NetState state);
  void OnEnqueued();
  void UpdatePump();
  void UpdateWait();

  ServiceLinkParts parts_;
  std::unique_ptr<PageBrowser> queue_browser_;
  std::unique_ptr<PageBrowser> report_browser_;
  std::unique_ptr<PageBrowser> page_browser_;
  std::unique_ptr<RequestChannel> channel_;
  std::unique_ptr<InstallReporter> reports_;
  std::unique_ptr<RepeatingTimer> pump_timer_;
  std::unique_ptr<RepeatingTimer> wait_timer_;
  std::unique_ptr<RepeatingTimer> echo_timer_;
  std::unique_ptr<RepeatingTimer> install_timer_;
  std::vector<std::function<void(NetState)>> net_observers_;
  // Callbacks that may arrive late (an echo reply, a loaded notice posted to the main thread)
  // hold this weakly and do nothing once the link has gone.
  std::shared_ptr<ServiceLink*> alive_;
  std::thread::id main_thread_id_ = std::this_thread::get_id();
  bool started_ = false;
  bool shown_ = false;
  bool shut_down_ = false;
};

}  // namespace miravon
