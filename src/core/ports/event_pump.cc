/*
 * Holds one process-wide pump in a function-local static; installing replaces it, and installing
 * an empty one turns it off.
 */
#include "core/ports/event_pump.h"

#include <utility>

namespace miravon {
namespace {
std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}
}  // namespace

void ProcessPendingEvents() {
  if (Pump())
    Pump()();
}

void InstallEventPump(std::function<void()> pump) {
  Pump() = std::move(pump);
}

}  // namespace miravon
