/*
 * Joins the three hidden browsers, the request channel, the install reporter and four timers,
 * steered by three flags: started_ from Start, shown_ from OnMainWindowShown and shut_down_ from
 * Shutdown. UpdatePump lets the pump tick only once the window has been shown, the service is
 * reachable and the queue is not empty. UpdateWait lets the page wait tick only after Start, while
 * the channel is loading. Late echo replies and loaded notices go through weak copies of alive_
 * and are dropped once the link is gone.
 */
#include "app/service_link.h"

#include <utility>

#include "core/service/url_encode.h"
#include "core/text/strings.h"

namespace miravon {

// Only the user name is trimmed; the password is encoded exactly as typed, so leading or trailing
// blanks in it are kept.
std::string RememberedLoginUrl(const std::string& service_host, const std::string& user_name,
                               const std::string& password) {
  return ServiceUrl(service_host,
                    "/servlet/UserLoginPlayer?email=" + UrlEncode(TrimBlanks(user_name)) +
                        "&password=" + UrlEncode(password));
}

ServiceLink::ServiceLink(ServiceLinkParts parts)
    : parts_(std::move(parts)), alive_(std::make_shared<ServiceLink*>(this)) {
  std::weak_ptr<ServiceLink*> weak = alive_;
  // Only the queue's browser drives the page wait; the others are waited for by their users.
  queue_browser_ = parts_.make_browser(kQueueBrowserName, [weak] {
    if (const auto link = weak.lock())
      (*link)->OnPageLoaded();
  });
  report_browser_ = parts_.make_browser(kReportBrowserName, [] {});
  page_browser_ = parts_.make_browser(kPageBrowserName, [] {});
  channel_ =
      std::make_unique<RequestChannel>(*queue_browser_, *parts_.clock, parts_.web_timeout_ms);
  channel_->SetFailureLog(parts_.log);

  InstallReportConfig report;
  report.service_host = parts_.service_host;
  report.salt = parts_.report_salt;
  report.id_file = parts_.install_id_file;
  report.web_timeout_ms = parts_.web_timeout_ms;
  report.settle_ms = parts_.report_settle_ms;
  report.log = parts_.log;
  reports_ = std::make_unique<InstallReporter>(*report_browser_, *parts_.clock, std::move(report));

  pump_timer_ = parts_.timers(kPumpInterval, [this] { PumpTick(); });
  wait_timer_ = parts_.timers(kWaitInterval, [this] { channel_->WaitTick(); });
  echo_timer_ = parts_.timers(kEchoInterval, [this] { tmLoginTimer(); });
  install_timer_ = parts_.timers(kInstallReportDelay, [this] { Timer6Timer(); });
  // The pump and the page wait tick only while they have work.
  channel_->queue().SetOnEnqueue([this, weak] {
    // main_thread_id_ is the thread that built the link. An enqueue on that thread, or with no
    // main-thread queue given, updates the pump at once; from any other thread the update is
    // posted to the main thread and dropped if the link has gone by then.
    if (std::this_thread::get_id() == main_thread_id_ || !parts_.main_thread) {
      OnEnqueued();
      return;
    }
    parts_.main_thread->Post([weak] {
      if (const auto link = weak.lock())
        (*link)->OnEnqueued();
    });
  });
  channel_->SetLoadingObserver([this](bool) { UpdateWait(); });
}

ServiceLink::~ServiceLink() {
  Shutdown();
}

void ServiceLink::AddNetStateObserver(std::function<void(NetState)> observer) {
  net_observers_.push_back(std::move(observer));
}

void ServiceLink::Start() {
  SetNetState(NetState::kUnknown);
  tmLoginTimer();
  echo_timer_->SetEnabled(true);
  started_ = true;
  UpdateWait();
}

void ServiceLink::OnEnqueued() {
  UpdatePump();
}

void ServiceLink::UpdatePump() {
  // Example: shown, not shut down, reachable and a queue size of 2 enable the timer; once the
  // queue drains to 0, or the echo test reports unreachable, the next call disables it.
  pump_timer_->SetEnabled(shown_ && !shut_down_ && channel_->net_state() == NetState::kReachable &&
                          channel_->queue().size() > 0);
}

void ServiceLink::UpdateWait() {
  wait_timer_->SetEnabled(started_ && !shut_down_ && channel_->loading());
}

void ServiceLink::PumpTick() {
  channel_->PumpTick();
  UpdatePump();
}

void ServiceLink::tmLoginTimer() {
  if (shut_down_ || !parts_.send_echo)
    return;
  std::weak_ptr<ServiceLink*> weak = alive_;
  parts_.send_echo([weak](bool is_echo_reply) {
    if (const auto link = weak.lock())
      (*link)->OnEchoReply(is_echo_reply);
  });
}

void ServiceLink::OnEchoReply(bool is_echo_reply) {
  if (shut_down_)
    return;
  SetNetState(is_echo_reply ? NetState::kReachable : NetState::kUnreachable);
}

void ServiceLink::SetNetState(NetState state) {
  const NetState before = channel_->net_state();
  channel_->SetNetState(state);
  // AppRunState().Net is written even when the state is unchanged, and the play link's pump reads
  // it there; the observers and the pump update run only on a change, such as kUnknown to
  // kReachable at the first echo reply.
  AppRunState().Net = state;
  if (state == before)
    return;
  UpdatePump();
  // An observer may add another; the copy keeps the walk safe.
  const auto observers = net_observers_;
  for (const auto& observer : observers)
    observer(state);
}

void ServiceLink::QueueStartupRequests(bool remember_me, const std::string& user_name,
                                       const std::string& password, bool login_in_progress) {
  // The device key requests of tags 3 and 6 (the device's bonus points and its name and skin)
  // are queued before these by the device bonus points.
  channel_->queue().Enqueue(ServiceUrl(parts_.service_host, "/servlet/PlayerInfo"), kPlayerInfoTag);
  if (remember_me && !login_in_progress)
    channel_->queue().Enqueue(RememberedLoginUrl(parts_.service_host, user_name, password),
                              kLoginTag);
}

void ServiceLink::OnMainWindowShown() {
  if (shut_down_)
    return;
  shown_ = true;
  UpdatePump();
  install_timer_->SetEnabled(true);
}

void ServiceLink::Timer6Timer() {
  // The timer is switched off before any check, so Timer6Timer acts once per OnMainWindowShown: a
  // report skipped because the system is offline or the service unreachable is not retried.
  install_timer_->SetEnabled(false);
  if (shut_down_)
    return;
  if (parts_.is_connected && !parts_.is_connected())
    return;
  if (channel_->net_state() != NetState::kReachable)
    return;
  reports_->SendInstallReport();
}

bool ServiceLink::OnMainWindowClose(std::uint32_t start_tick) {
  install_timer_->SetEnabled(false);
  if (shut_down_ || channel_->net_state() != NetState::kReachable)
    return false;
  // Unsigned arithmetic keeps the run time right across a wrap of the tick count.
  const std::uint32_t now = parts_.tick ? parts_.tick() : start_tick;
  return reports_->SendRunTimeReport(static_cast<std::int64_t>(now - start_tick));
}

void ServiceLink::Shutdown() {
  if (shut_down_)
    return;
  shut_down_ = true;
  for (RepeatingTimer* timer :
       {pump_timer_.get(), wait_timer_.get(), echo_timer_.get(), install_timer_.get()}) {
    if (timer)
      timer->SetEnabled(false);
  }
  // Pending entries are discarded; nothing of the queue is kept.
  channel_->queue().Clear();
  for (PageBrowser* browser : {queue_browser_.get(), report_browser_.get(), page_browser_.get()}) {
    if (browser)
      browser->Stop();
  }
}

void ServiceLink::OnPageLoaded() {
  if (!shut_down_)
    channel_->WaitTick();
}

}  // namespace miravon
