#include "core/sync/drive_tracker.h"

#include "core/sync/drive_scan.h"

namespace miravon {

DriveTracker::DriveTracker(Scanner scan, const TimerFactory& timers, Hooks hooks)
    : scan_(std::move(scan)), hooks_(std::move(hooks)) {
  poll_ = timers(kPollInterval, [this] { PollTick(); });
}

void DriveTracker::Start() {
  known_ = scan_();
}

bool DriveTracker::polling() const {
  return poll_ && poll_->enabled();
}

void DriveTracker::Notify(const std::function<void()>& hook) const {
  if (hook)
    hook();
}

void DriveTracker::OnArrival() {
  // A drive shows up some time after its device does, so the drives are polled.
  tries_ = 0;
  scanned_ = known_;
  if (poll_)
    poll_->SetEnabled(true);
  Notify(hooks_.device_arrived);
}

void DriveTracker::OnRemoval() {
  known_ = scan_();
  // A poll that is running goes on from the fresh scan: its older one may still hold the drive
  // just taken out, which would otherwise come back into KnownDrives when the poll ends.
  if (polling())
    scanned_ = known_;
  sync_device_ = known_.empty() ? std::string() : known_.back();
  Notify(hooks_.drives_changed);
}

void DriveTracker::PollTick() {
  if (scanned_.size() == known_.size() && tries_ < kMaxScanTries) {
    scanned_ = scan_();
    ++tries_;
    return;
  }
  if (poll_)
    poll_->SetEnabled(false);
  sync_device_ = FirstNewDrive(known_, scanned_);
  if (sync_device_.empty() && !scanned_.empty())
    sync_device_ = scanned_.front();
  known_ = scanned_;
  Notify(hooks_.drives_changed);
}

}  // namespace miravon
