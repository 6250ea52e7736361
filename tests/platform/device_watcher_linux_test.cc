/*
 * Checks the Linux device watcher: which kernel uevents count as arrivals or removals of USB
 * storage, that events reach the handler only when the hand-driven main thread runs its queue, and
 * that changes of a fake device tree's mount table become events. A watcher is built on a
 * main-thread queue, a handler and a root folder; Start begins watching, Feed hands in one uevent,
 * and ScanDrives lists the mount points of removable drives. The last test wires the events into a
 * DriveTracker whose poll timer the test ticks by hand.
 */
#include "platform/device_watcher_linux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/sync/drive_tracker.h"
#include "core/sync/fake_devices.h"
#include "support/hand_timer.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using Event = DeviceWatcherLinux::Event;
using Drives = std::vector<std::string>;

// Per the cases, add or remove of a usb_device, or of a block disk or partition whose path lies
// below a usb folder, is an event; change and bind actions, USB interfaces, disks on the ata path,
// other subsystems and an empty uevent give none.
TEST(DeviceWatcherClassify, EventsOfUsbDevicesAndUsbBlockDevices) {
  const std::string usb_disk =
      "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
  struct Case {
    DeviceWatcherLinux::Uevent event;
    std::optional<Event> expected;
  };
  const Case cases[] = {
      {{"add", "usb", "usb_device", "/devices/pci0000:00/usb1/1-1"}, Event::kArrival},
      {{"remove", "usb", "usb_device", "/devices/pci0000:00/usb1/1-1"}, Event::kRemoval},
      {{"add", "block", "disk", usb_disk}, Event::kArrival},
      {{"remove", "block", "partition", usb_disk + "/sdb1"}, Event::kRemoval},
      {{"change", "block", "disk", usb_disk}, std::nullopt},
      {{"bind", "usb", "usb_device", "/devices/usb1/1-1"}, std::nullopt},
      {{"add", "usb", "usb_interface", "/devices/usb1/1-1/1-1:1.0"}, std::nullopt},
      {{"add", "block", "disk", "/devices/pci0000:00/ata1/host0/block/sda"}, std::nullopt},
      {{"add", "input", "", "/devices/usb1/1-2/input/input9"}, std::nullopt},
      {{"", "", "", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.action + " " + c.event.subsystem + " " + c.event.devtype);
    EXPECT_EQ(DeviceWatcherLinux::Classify(c.event), c.expected);
  }
}

class DeviceWatcherTest : public ::testing::Test {
 protected:
  // A fixed root disk mounted at / is in every fixture's tree, so later table changes that touch
  // only it show that non-removable mounts do not count.
  DeviceWatcherTest() {
    devices.AddDisk("sda", 8, 0, false, false);
    devices.Mount(8, 0, "/");
  }
  test::TempDir dir;
  test::FakeDevices devices{dir.path()};
  test::ManualMainThread main;
  std::vector<Event> events;
};

TEST_F(DeviceWatcherTest, FedEventsReachTheHandlerOnTheMainThreadOnly) {
  DeviceWatcherLinux watcher(
      main, [this](Event e) { events.push_back(e); }, dir.path());
  // Three uevents go in; the interface one classifies as nothing, so two events come out, in
  // order, and only once RunPending runs the posted work.
  watcher.Feed({"add", "usb", "usb_device", "/devices/usb1/1-1"});
  watcher.Feed({"add", "usb", "usb_interface", "/devices/usb1/1-1/1-1:1.0"});
  watcher.Feed({"remove", "usb", "usb_device", "/devices/usb1/1-1"});
  EXPECT_TRUE(events.empty());  // nothing runs inside Feed
  main.RunPending();
  EXPECT_EQ(events, (std::vector<Event>{Event::kArrival, Event::kRemoval}));
}

TEST_F(DeviceWatcherTest, ChangesOfTheFakeMountTableAreArrivalsAndRemovals) {
  devices.AddDisk("sdb", 8, 16, true, true, "SERIAL-B");
  devices.AddPartition("sdb", "sdb1", 8, 17);
  DeviceWatcherLinux watcher(
      main, [this](Event e) { events.push_back(e); }, dir.path());
  ASSERT_TRUE(watcher.Start());
  ASSERT_TRUE(watcher.watches_table());
  // Mounting the removable partition rewrites the fake table; the watcher notices and posts an
  // arrival, which RunUntil delivers.
  devices.Mount(8, 17, "/media/player");
  ASSERT_TRUE(main.RunUntil([&] { return events.size() == 1; }));
  EXPECT_EQ(events[0], Event::kArrival);
  EXPECT_EQ(watcher.ScanDrives(), (Drives{"/media/player"}));
  devices.Mount(8, 0, "/srv");  // not removable: the table changed, the drives did not
  devices.Unmount("/media/player");
  ASSERT_TRUE(main.RunUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events[1], Event::kRemoval);
  // Running the queue again shows the /srv mount queued nothing more: still two events.
  main.RunPending();
  EXPECT_EQ(events.size(), 2u);
}

// The fake root may be empty, or not even there, when the watcher starts (the drive is plugged
// in later): the folders on the way to the table are followed as they appear, and again after
// they are taken away.
TEST(DeviceWatcherLateRoot, TableThatAppearsAfterStartIsWatched) {
  test::TempDir dir;
  test::ManualMainThread main;
  std::vector<Event> events;
  // The root folder does not exist yet, and Start must still succeed.
  const std::string root = dir.path() + "not yet/";
  DeviceWatcherLinux watcher(
      main, [&events](Event e) { events.push_back(e); }, root);
  ASSERT_TRUE(watcher.Start());

  test::FakeDevices devices{root};
  devices.AddDisk("sdb", 8, 16, true, true, "SERIAL-B");
  devices.AddPartition("sdb", "sdb1", 8, 17);
  devices.Mount(8, 17, "/media/player");
  ASSERT_TRUE(main.RunUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events.back(), Event::kArrival);
  EXPECT_EQ(watcher.ScanDrives(), (Drives{"/media/player"}));

  // The table's folders go: the drive is gone; they come back with the drive: it is there.
  std::filesystem::remove_all(root + "proc");
  // Taking the table's folders away is reported as a removal.
  ASSERT_TRUE(main.RunUntil([&] { return events.back() == Event::kRemoval; }));
  // The folders are made again so that the next mount can write the table back, which the watcher
  // reports as an arrival.
  std::filesystem::create_directories(root + "proc/self");
  devices.Mount(8, 17, "/media/player2");
  ASSERT_TRUE(main.RunUntil([&] { return events.back() == Event::kArrival; }));
  EXPECT_EQ(watcher.ScanDrives(), (Drives{"/media/player", "/media/player2"}));
}

TEST_F(DeviceWatcherTest, NothingArrivesAfterTheWatcherIsGone) {
  {
    DeviceWatcherLinux watcher(
        main, [this](Event e) { events.push_back(e); }, dir.path());
    ASSERT_TRUE(watcher.Start());
    watcher.Feed({"add", "usb", "usb_device", "/devices/usb1/1-1"});
  }
  // The event fed before the watcher went is still queued, but running it reaches no handler.
  EXPECT_EQ(main.pending(), 1u);
  main.RunPending();
  EXPECT_TRUE(events.empty());
}

TEST_F(DeviceWatcherTest, SystemWatcherWatchesTheMountTableAndADeviceMonitor) {
  DeviceWatcherLinux watcher(
      main, [this](Event e) { events.push_back(e); }, "/");
  const bool started = watcher.Start();
  EXPECT_TRUE(watcher.watches_table());  // the system's own mount table
  EXPECT_TRUE(started);
  // Where netlink sockets are refused the monitor is missing, and only the table is watched.
  const std::string source = watcher.monitor_source();
  // A started system watcher names its monitor "udev" or "kernel", or none at all.
  EXPECT_TRUE(source == "udev" || source == "kernel" || source.empty()) << source;
}

// The watcher and the drive list together, as the main window wires them: a card reader's drive
// shows up two seconds after the device and becomes the sync device.
TEST_F(DeviceWatcherTest, ArrivalThenPollFindsTheLateDrive) {
  devices.AddDisk("sdc", 8, 32, true, true);
  // The tracker's scan needs the watcher and the watcher's handler needs the tracker, so the
  // pointer is filled in after both exist and before the tracker starts.
  DeviceWatcherLinux* watcher_ptr = nullptr;
  std::function<void()> tick;
  int changed = 0;
  DriveTracker tracker([&] { return watcher_ptr->ScanDrives(); },
                       [&](std::chrono::milliseconds, std::function<void()> on_tick) {
                         tick = std::move(on_tick);
                         return std::make_unique<test::HandTimer>();
                       },
                       {[&] { ++changed; }, {}});
  DeviceWatcherLinux watcher(
      main,
      [&](Event e) {
        if (e == Event::kArrival)
          tracker.OnArrival();
        else
          tracker.OnRemoval();
      },
      dir.path());
  watcher_ptr = &watcher;
  tracker.Start();
  EXPECT_TRUE(tracker.known_drives().empty());
  // The arrival starts polling; two ticks find no drive, then the drive is mounted and two more
  // ticks find it, after which polling stops and the change handler has run once.
  watcher.Feed({"add", "usb", "usb_device", "/devices/usb1/1-3"});
  main.RunPending();
  ASSERT_TRUE(tracker.polling());
  tick();
  tick();
  devices.Mount(8, 32, "/media/card");
  tick();
  tick();
  EXPECT_FALSE(tracker.polling());
  EXPECT_EQ(tracker.known_drives(), (Drives{"/media/card"}));
  EXPECT_EQ(tracker.sync_device(), "/media/card");
  EXPECT_EQ(changed, 1);

  // Unmount first, so that the rescan on removal finds no drive and the sync device is cleared.
  devices.Unmount("/media/card");
  watcher.Feed({"remove", "usb", "usb_device", "/devices/usb1/1-3"});
  main.RunPending();
  EXPECT_TRUE(tracker.known_drives().empty());
  EXPECT_EQ(tracker.sync_device(), "");
}

}  // namespace
}  // namespace miravon
