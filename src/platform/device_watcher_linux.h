// TUSB on Linux: tells the main window when a USB device arrives or is removed. Events come from
// a libudev monitor of USB devices and of block devices on the USB bus (the udev daemon's
// events, or the kernel's own where no udev daemon runs), and from the mount table: a new
// removable drive in it is an arrival, a drive gone from it a removal (so a drive mounted long
// after its device came is still seen). Under MIRAVON_DEVICE_ROOT the fake mount table below
// that folder is watched instead, so a drive can be shown without hardware; when the table or
// its folder does not exist yet, the nearest folder above it is watched until it appears. Where
// the table cannot be watched at all, it is read again every two seconds.
//
// Threads: construction, Start and destruction are on the main thread. The watcher owns one
// thread that waits on the monitor and the table; events are posted through the
// MainThreadQueue and reach the handler there. Events posted for a destroyed watcher are
// dropped. Feed may be called from any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ports/main_thread.h"

struct udev;
struct udev_monitor;

namespace miravon {

class DeviceWatcherLinux {
 public:
  // How often the table is read again when it cannot be watched.
  static constexpr int kTableRereadMs = 2000;
  enum class Event { kArrival, kRemoval };
  // What a device event says, as libudev gives it.
  struct Uevent {
    std::string action;     // "add", "remove", "change"...
    std::string subsystem;  // "usb", "block"...
    std::string devtype;    // "usb_device", "usb_interface", "disk", "partition"...
    std::string devpath;    // the path below /sys
  };

  // An arrival for a USB device or a USB block device added, a removal for one removed;
  // nothing for every other event.
  static std::optional<Event> Classify(const Uevent& event);

  // device_root ends in "/"; "/" is the system itself.
  DeviceWatcherLinux(MainThreadQueue& main, std::function<void(Event)> on_event,
                     std::string device_root);
  ~DeviceWatcherLinux();
  DeviceWatcherLinux(const DeviceWatcherLinux&) = delete;
  DeviceWatcherLinux& operator=(const DeviceWatcherLinux&) = delete;

  // Opens the sources and starts the thread. False only when the thread cannot be started
  // (events then come only through Feed).
  bool Start();
  // "udev", "kernel" or "" for the device monitor in use; whether a mount table is watched.
  const std::string& monitor_source() const noexcept { return monitor_source_; }
  bool watches_table() const noexcept { return table_watch_ >= 0 || mounts_ >= 0; }

  // Hands one device event to the watcher as the monitor does.
  void Feed(const Uevent& event);

  // The removable drives below the watcher's device root.
  std::vector<std::string> ScanDrives() const;

 private:
  void Run();
  void Post(Event event);
  void ReadMonitor();
  void ReadTable();
  // Watches the mount table's folder, or the nearest existing folder above it; for the system,
  // opens its mount table. Leaves the watch unset when that fails.
  void ArmTableWatch();
  // A new drive in the table is an arrival, a drive gone from it a removal.
  void CompareDrives();

  MainThreadQueue& main_;
  std::function<void(Event)> on_event_;
  std::string root_;
  std::shared_ptr<char> alive_;
  const std::weak_ptr<char> token_;
  ::udev* udev_ = nullptr;
  ::udev_monitor* monitor_ = nullptr;
  std::string monitor_source_;
  int inotify_ = -1;
  // Changed by the thread once it runs (a folder on the way to the table appeared); read by
  // watches_table() on any thread.
  std::atomic<int> table_watch_{-1};
  std::filesystem::path watched_folder_;   // the folder table_watch_ is on
  bool watching_table_folder_ = false;     // it is the table's own folder
  std::atomic<int> mounts_{-1};            // the system's mount table, watched for changes
  int stop_ = -1;                          // an eventfd that wakes the thread to end
  std::vector<std::string> table_drives_;  // the thread's last view of the table
  std::thread thread_;
};

}  // namespace miravon
