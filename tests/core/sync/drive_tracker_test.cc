#include "core/sync/drive_tracker.h"

#include <gtest/gtest.h>

#include "support/hand_timer.h"

namespace miravon {
namespace {

using Drives = std::vector<std::string>;

// The drives a scan finds, scripted by the test; the tracker's timer is ticked by hand.
class DriveTrackerTest : public ::testing::Test {
 protected:
  DriveTrackerTest()
      : tracker(
            [this] {
              ++scans;
              return present;
            },
            [this](std::chrono::milliseconds interval, std::function<void()> tick) {
              EXPECT_EQ(interval, std::chrono::milliseconds(1000));
              on_tick = std::move(tick);
              auto timer = std::make_unique<test::HandTimer>();
              timer_ = timer.get();
              return timer;
            },
            {[this] { ++changed; }, [this] { ++arrived; }}) {}

  // Ticks until the poll stops (at most limit ticks); returns the ticks taken.
  int TickUntilIdle(int limit = 100) {
    int ticks = 0;
    while (timer_->enabled() && ticks < limit) {
      on_tick();
      ++ticks;
    }
    return ticks;
  }

  Drives present;
  int scans = 0, changed = 0, arrived = 0;
  std::function<void()> on_tick;
  test::HandTimer* timer_ = nullptr;
  DriveTracker tracker;
};

TEST_F(DriveTrackerTest, StartFillsKnownDrivesWithoutSyncDevice) {
  present = {"/media/a"};
  tracker.Start();
  EXPECT_EQ(tracker.known_drives(), present);
  EXPECT_EQ(tracker.sync_device(), "");
  EXPECT_FALSE(tracker.polling());
}

TEST_F(DriveTrackerTest, DeviceWithoutDriveGivesUpAfterTwelveScans) {
  present = {"/media/a"};
  tracker.Start();
  scans = 0;
  tracker.OnArrival();
  EXPECT_EQ(arrived, 1);
  EXPECT_TRUE(tracker.polling());
  EXPECT_EQ(TickUntilIdle(), 13);  // twelve rescans, then the tick that ends the poll
  EXPECT_EQ(scans, 12);
  EXPECT_EQ(tracker.scan_tries(), 12);
  EXPECT_EQ(tracker.known_drives(), present);
  EXPECT_EQ(tracker.sync_device(), "/media/a");  // no new drive: the first of the scan
  EXPECT_EQ(changed, 1);
}

TEST_F(DriveTrackerTest, LateDriveBecomesSyncDevice) {
  present = {"/media/b"};
  tracker.Start();
  tracker.OnArrival();
  on_tick();
  on_tick();
  EXPECT_TRUE(tracker.polling());
  present = {"/media/a", "/media/b"};  // shows up after two seconds
  on_tick();                           // the scan that finds it
  EXPECT_TRUE(tracker.polling());
  EXPECT_EQ(changed, 0);
  on_tick();  // the next tick ends the poll
  EXPECT_FALSE(tracker.polling());
  EXPECT_EQ(tracker.known_drives(), present);
  EXPECT_EQ(tracker.sync_device(), "/media/a");
  EXPECT_EQ(changed, 1);
}

TEST_F(DriveTrackerTest, RemovalRescansAtOnceAndLeavesTheLastDrive) {
  present = {"/media/a", "/media/b"};
  tracker.Start();
  present = {"/media/a"};
  tracker.OnRemoval();
  EXPECT_EQ(tracker.known_drives(), present);
  EXPECT_EQ(tracker.sync_device(), "/media/a");
  EXPECT_EQ(changed, 1);
  present = {};
  tracker.OnRemoval();
  EXPECT_TRUE(tracker.known_drives().empty());
  EXPECT_EQ(tracker.sync_device(), "");
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(arrived, 0);
}

TEST_F(DriveTrackerTest, RemovalDuringAPollDoesNotBringTheDriveBack) {
  present = {"/media/a", "/media/b"};
  tracker.Start();
  tracker.OnArrival();
  on_tick();  // scans a and b
  present = {"/media/a"};
  tracker.OnRemoval();  // b pulled out while polling
  EXPECT_TRUE(tracker.polling());
  present = {"/media/a", "/media/c"};
  TickUntilIdle();
  EXPECT_EQ(tracker.known_drives(), present);
  EXPECT_EQ(tracker.sync_device(), "/media/c");
}

TEST_F(DriveTrackerTest, SecondArrivalRestartsTheTries) {
  tracker.Start();
  tracker.OnArrival();
  for (int i = 0; i < 10; ++i)
    on_tick();
  EXPECT_EQ(tracker.scan_tries(), 10);
  tracker.OnArrival();
  EXPECT_EQ(tracker.scan_tries(), 0);
  EXPECT_EQ(arrived, 2);
  EXPECT_EQ(TickUntilIdle(), 13);
}

}  // namespace
}  // namespace miravon
