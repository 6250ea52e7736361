// The program's answers to two of the core's ports, installed for the process while these live:
// the prompter (message boxes) and the event pump (a turn of Qt's event loop in long loops).
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "core/ports/event_pump.h"
#include "core/ports/prompter.h"

namespace miravon {

// Owns the prompter it installs; without one (the default answers stay) it does nothing.
class InstalledPrompter {
 public:
  explicit InstalledPrompter(std::unique_ptr<Prompter> prompter) : prompter_(std::move(prompter)) {
    if (prompter_)
      InstallPrompter(prompter_.get());
  }
  ~InstalledPrompter() {
    if (prompter_)
      InstallPrompter(nullptr);
  }
  InstalledPrompter(const InstalledPrompter&) = delete;
  InstalledPrompter& operator=(const InstalledPrompter&) = delete;

 private:
  std::unique_ptr<Prompter> prompter_;
};

class InstalledEventPump {
 public:
  explicit InstalledEventPump(std::function<void()> pump) { InstallEventPump(std::move(pump)); }
  ~InstalledEventPump() { InstallEventPump(nullptr); }
  InstalledEventPump(const InstalledEventPump&) = delete;
  InstalledEventPump& operator=(const InstalledEventPump&) = delete;
};

}  // namespace miravon
