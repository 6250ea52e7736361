// The echo test on Linux. An echo goes out through an unprivileged ICMP datagram socket; where
// the system refuses one (net.ipv4.ping_group_range), through a raw ICMP socket (root); where
// that is refused too, a TCP connection to the service host and port stands for the echo: a
// connection made is an echo reply, a refusal or a time-out is not.
//
// Threads: Send is called on the main thread and returns at once. The probe owns one worker
// thread that resolves the host and waits for the reply; the outcome is posted through the
// MainThreadQueue. One probe at a time: a Send while the previous one still waits reports
// nothing, so a timer that fires faster than replies come back never piles up work. The
// MainThreadQueue must outlive the probe; outcomes posted for a destroyed probe are dropped.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/ports/echo_probe.h"
#include "core/ports/main_thread.h"

namespace miravon {

class LinuxEchoProbe final : public EchoProbe {
 public:
  enum class Method { kAuto, kTcpOnly };

  // fallback_host and fallback_port are the service's; kTcpOnly skips the ICMP sockets (tests).
  LinuxEchoProbe(MainThreadQueue& main_thread, std::string fallback_host, int fallback_port,
                 Method method = Method::kAuto);
  ~LinuxEchoProbe() override;
  LinuxEchoProbe(const LinuxEchoProbe&) = delete;
  LinuxEchoProbe& operator=(const LinuxEchoProbe&) = delete;

  void Send(const std::string& host, int timeout_ms, Result on_result) override;

 private:
  struct Request {
    std::string host;
    int timeout_ms;
    Result on_result;
  };
  void Run(const std::weak_ptr<char>& token);
  // The outcome, or nullopt when the echo could not be sent.
  std::optional<bool> Probe(const Request& request);
  std::optional<bool> IcmpEcho(const Request& request);
  std::optional<bool> TcpEcho(int timeout_ms) const;
  // Waits until fd is ready for events or the deadline passes; false on time-out, nullopt when
  // the probe is being destroyed.
  std::optional<bool> WaitFor(int fd, short events, long long deadline_ms) const;

  MainThreadQueue& main_thread_;
  const std::string fallback_host_;
  const int fallback_port_;
  const Method method_;
  std::shared_ptr<char> alive_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> request_;
  bool probing_ = false;
  bool quit_ = false;
  // Worker thread only: whether the ICMP sockets were refused once already.
  bool icmp_refused_ = false;
  // Written when the probe goes, so a wait for a reply ends at once.
  int wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace miravon
