#include "platform/device_watcher_linux.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <system_error>

#include "core/sync/drive_scan.h"

namespace miravon {
namespace {

std::string Text(const char* value) {
  return value ? std::string(value) : std::string();
}

}  // namespace

std::optional<DeviceWatcherLinux::Event> DeviceWatcherLinux::Classify(const Uevent& event) {
  const bool usb_device = event.subsystem == "usb" && event.devtype == "usb_device";
  const bool usb_block =
      event.subsystem == "block" && event.devpath.find("/usb") != std::string::npos;
  if (!usb_device && !usb_block)
    return std::nullopt;
  if (event.action == "add")
    return Event::kArrival;
  if (event.action == "remove")
    return Event::kRemoval;
  return std::nullopt;
}

DeviceWatcherLinux::DeviceWatcherLinux(MainThreadQueue& main, std::function<void(Event)> on_event,
                                       std::string device_root)
    : main_(main),
      on_event_(std::move(on_event)),
      root_(std::move(device_root)),
      alive_(std::make_shared<char>(0)),
      token_(alive_) {}

DeviceWatcherLinux::~DeviceWatcherLinux() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  alive_.reset();  // after the thread: it takes its tokens from token_, never from alive_
  if (stop_ >= 0)
    ::close(stop_);
  if (inotify_ >= 0)
    ::close(inotify_);
  if (mounts_ >= 0)
    ::close(mounts_);
  if (monitor_)
    udev_monitor_unref(monitor_);
  if (udev_)
    udev_unref(udev_);
}

bool DeviceWatcherLinux::Start() {
  if (thread_.joinable())
    return true;
  udev_ = udev_new();
  if (udev_) {
    // Without a udev daemon (no control socket) a "udev" monitor never hears anything; the
    // kernel's own events carry the same actions.
    const bool daemon = ::access("/run/udev/control", F_OK) == 0;
    for (const char* source : {daemon ? "udev" : "kernel", "kernel"}) {
      monitor_ = udev_monitor_new_from_netlink(udev_, source);
      if (!monitor_)
        continue;
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device");
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr);
      if (udev_monitor_enable_receiving(monitor_) == 0) {
        monitor_source_ = source;
        break;
      }
      udev_monitor_unref(monitor_);
      monitor_ = nullptr;
    }
  }
  if (root_ != "/")
    inotify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ArmTableWatch();
  table_drives_ = ScanRemovableDrives(root_);
  stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_ < 0)
    return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void DeviceWatcherLinux::ArmTableWatch() {
  if (root_ == "/") {
    // The kernel marks the mount table readable with priority when it changes: a drive that is
    // mounted after the poll that followed its device's arrival gave up still shows up.
    if (mounts_ < 0)
      mounts_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    return;
  }
  if (inotify_ < 0)
    return;
  // The table is usually replaced whole (written beside and renamed), so its folder is watched
  // rather than the file. Until that folder exists, the nearest folder above it that does is
  // watched for the next part appearing.
  const std::filesystem::path table_folder = root_ + "proc/self";
  std::filesystem::path folder = table_folder;
  std::error_code error;
  while (folder.has_relative_path() && !std::filesystem::is_directory(folder, error))
    folder = folder.parent_path();
  if (table_watch_ >= 0 && folder == watched_folder_)
    return;
  if (table_watch_ >= 0)
    ::inotify_rm_watch(inotify_, table_watch_);
  watching_table_folder_ = folder == table_folder;
  const std::uint32_t mask =
      (watching_table_folder_ ? IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE
                              : IN_CREATE | IN_MOVED_TO) |
      IN_DELETE_SELF | IN_MOVE_SELF;
  table_watch_ = ::inotify_add_watch(inotify_, folder.c_str(), mask);
  watched_folder_ = table_watch_ >= 0 ? folder : std::filesystem::path();
}

std::vector<std::string> DeviceWatcherLinux::ScanDrives() const {
  return ScanRemovableDrives(root_);
}

void DeviceWatcherLinux::Feed(const Uevent& event) {
  if (const auto kind = Classify(event))
    Post(*kind);
}

void DeviceWatcherLinux::Post(Event event) {
  main_.Post([this, token = token_, event] {
    if (token.lock() && on_event_)
      on_event_(event);
  });
}

void DeviceWatcherLinux::Run() {
  for (;;) {
    pollfd fds[4] = {{stop_, POLLIN, 0},
                     {monitor_ ? udev_monitor_get_fd(monitor_) : -1, POLLIN, 0},
                     {table_watch_ >= 0 ? inotify_ : -1, POLLIN, 0},
                     {mounts_, POLLPRI, 0}};
    // Without a watch on the table (it cannot be opened or watched) it is read again now and
    // then, so a drive still shows up.
    const bool table_unwatched = table_watch_ < 0 && mounts_ < 0;
    const int ready = ::poll(fds, 4, table_unwatched ? kTableRereadMs : -1);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    if (fds[0].revents)
      return;
    if (ready == 0) {
      ArmTableWatch();
      CompareDrives();
      continue;
    }
    if (fds[1].revents & POLLIN)
      ReadMonitor();
    if (fds[2].revents & POLLIN)
      ReadTable();
    if (fds[3].revents & (POLLPRI | POLLERR))
      CompareDrives();
  }
}

void DeviceWatcherLinux::ReadMonitor() {
  while (udev_device* device = udev_monitor_receive_device(monitor_)) {
    Feed({Text(udev_device_get_action(device)), Text(udev_device_get_subsystem(device)),
          Text(udev_device_get_devtype(device)), Text(udev_device_get_devpath(device))});
    udev_device_unref(device);
  }
}

void DeviceWatcherLinux::ReadTable() {
  alignas(inotify_event) char buffer[4096];
  bool table_changed = false;
  bool folders_changed = false;
  for (;;) {
    const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
    if (n <= 0)
      break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->wd != table_watch_)
        continue;  // a watch already given up
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
        folders_changed = true;  // the watched folder went: watch what is left above it
      else if (!watching_table_folder_)
        folders_changed = true;  // a folder on the way to the table appeared
      else if (event->len > 0 && std::string_view(event->name) == "mountinfo")
        table_changed = true;
    }
  }
  if (folders_changed) {
    if (table_watch_ >= 0)
      ::inotify_rm_watch(inotify_, table_watch_);
    table_watch_ = -1;
    ArmTableWatch();
    // The table may have been written before its folder was watched.
    table_changed = true;
  }
  if (table_changed)
    CompareDrives();
}

void DeviceWatcherLinux::CompareDrives() {
  std::vector<std::string> drives = ScanRemovableDrives(root_);
  const bool gone = std::any_of(table_drives_.begin(), table_drives_.end(), [&](const auto& d) {
    return std::find(drives.begin(), drives.end(), d) == drives.end();
  });
  const bool added = !FirstNewDrive(table_drives_, drives).empty();
  table_drives_ = std::move(drives);
  if (gone)
    Post(Event::kRemoval);
  if (added)
    Post(Event::kArrival);
}

}  // namespace miravon
