// Process-wide state set up at start-up and read across the program.
//
// Threads: set up on the main thread during start-up and read-only after it, except Net, which
// the main thread changes as the service's reachability changes and any thread may read: it is
// atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace miravon {

enum class NetState : std::uint8_t { kUnknown = 0, kReachable = 1, kUnreachable = 2 };

struct RunState {
  std::string DeviceId;  // at most 100 bytes; empty when unknown
  std::atomic<NetState> Net{NetState::kUnknown};
  bool IsOnline = false;
  std::uint32_t StartTick = 0;  // milliseconds of the steady clock when the main window was made
};

RunState& AppRunState() noexcept;

// The system tick count in milliseconds (wraps like a 32-bit tick counter).
inline std::uint32_t TickCount() noexcept {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace miravon
