// The internet echo test: one echo request to a host, its outcome reported on the main thread.
// The program's probe is a Linux ICMP socket (or a TCP connection standing for it); tests give
// scripted outcomes.
#pragma once

#include <functional>
#include <string>

namespace miravon {

class EchoProbe {
 public:
  // Runs on the main thread: true when an echo reply came back, false for any other outcome
  // (no reply within the time-out, unreachable, an error answer).
  using Result = std::function<void(bool is_echo_reply)>;

  virtual ~EchoProbe() = default;
  // Called on the main thread; never blocks it. Sends one echo to host and waits up to
  // timeout_ms for the reply. A send that cannot be attempted (the host name does not resolve,
  // no socket can be had, the previous probe is still waiting) reports nothing at all.
  virtual void Send(const std::string& host, int timeout_ms, Result on_result) = 0;
};

}  // namespace miravon
