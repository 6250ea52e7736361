// The main window's view of the removable drives: KnownDrives, the poll after a device arrives
// (ScanDrives, ScanTries) and SyncDevice, the drive the sync window's device side starts at.
// Everything here runs on the main thread; the watcher's events and the poll timer reach it
// there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/timer.h"

namespace miravon {

class DriveTracker {
 public:
  using Scanner = std::function<std::vector<std::string>()>;
  struct Hooks {
    // The drive list changed (or was rescanned): the sync window refills its device side and
    // the folder trees are refreshed.
    std::function<void()> drives_changed;
    // A device arrived: the device bonus-points check starts.
    std::function<void()> device_arrived;
  };

  static constexpr int kMaxScanTries = 12;
  static constexpr std::chrono::milliseconds kPollInterval{1000};

  DriveTracker(Scanner scan, const TimerFactory& timers, Hooks hooks);

  // Fills KnownDrives from a first scan.
  void Start();
  void OnArrival();
  void OnRemoval();
  // One tick of the poll timer (Timer3).
  void PollTick();

  const std::vector<std::string>& known_drives() const noexcept { return known_; }
  const std::vector<std::string>& scan_drives() const noexcept { return scanned_; }
  const std::string& sync_device() const noexcept { return sync_device_; }
  int scan_tries() const noexcept { return tries_; }
  bool polling() const;

 private:
  void Notify(const std::function<void()>& hook) const;

  Scanner scan_;
  Hooks hooks_;
  std::unique_ptr<RepeatingTimer> poll_;
  std::vector<std::string> known_;
  std::vector<std::string> scanned_;
  std::string sync_device_;
  int tries_ = 0;
};

}  // namespace miravon
