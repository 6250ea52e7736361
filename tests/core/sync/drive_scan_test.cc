/*
 * Tests the drive scan, which lists mount points on removable or USB block devices. ParseMountInfo
 * reads a mount table in the /proc/self/mountinfo line format, keeping each entry's device
 * numbers, mount point, file system type and source. ScanRemovableDrives reads such a table and a
 * sysfs-style device tree under a given root. FakeDevices builds that tree and table in a
 * temporary folder. DeviceRoot and FirstNewDrive are checked at the end as plain functions.
 */
#include "core/sync/drive_scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "core/sync/fake_devices.h"
#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using Drives = std::vector<std::string>;

// In this format, the fields before the lone "-" end with optional tags such as master:1 or
// shared:7, and the type, source and options follow the "-". \040 and \134 are octal escapes for a
// space and a backslash.
TEST(MountInfo, ParsesFieldsOptionalTagsAndEscapes) {
  const auto entries = ParseMountInfo(
      "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
      "40 22 8:17 / /media/u\\040disk\\134x rw shared:7 propagate_from:2 - vfat /dev/sdb1 rw\n"
      "41 22 8:33 / /media/plain rw - exfat /dev/sdc1 rw");  // no end of line after the last
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].major, 98u);
  EXPECT_EQ(entries[0].minor, 0u);
  EXPECT_EQ(entries[0].mount_point, "/mnt/parent");
  EXPECT_EQ(entries[0].fs_type, "ext3");
  EXPECT_EQ(entries[0].source, "/dev/root");
  EXPECT_EQ(entries[1].mount_point, "/media/u disk\\x");
  EXPECT_EQ(entries[1].minor, 17u);
  EXPECT_EQ(entries[2].fs_type, "exfat");
}

TEST(MountInfo, SkipsLinesOfTheWrongShape) {
  const char* bad[] = {
      "",
      "garbage",
      "36 35 98:0 /mnt1 /mnt rw master:1 ext3 /dev/root rw",  // no separator
      "36 35 98:0 /mnt1 /mnt rw - ext3",                      // separator without source
      "36 35 98-0 / /mnt rw - ext3 /dev/x rw",                // device number without colon
      "36 35 x:0 / /mnt rw - ext3 /dev/x rw",
      "36 35 8:99999999999 / /mnt rw - ext3 /dev/x rw",  // out of range
      "36 35 8:1 / relative rw - ext3 /dev/x rw",        // not an absolute mount point
  };
  // Each shape is rejected as a whole line, so a bad line yields no entry at all rather than a
  // partial one.
  for (const char* line : bad)
    EXPECT_TRUE(ParseMountInfo(line).empty()) << line;
  // An escape cut short at the end stays as written.
  const auto cut = ParseMountInfo("36 35 8:1 / /mnt\\0 rw - ext3 /dev/x rw");
  ASSERT_EQ(cut.size(), 1u);
  // "\0" has too few octal digits to be an escape, so it is kept as the literal characters.
  EXPECT_EQ(cut[0].mount_point, "/mnt\\0");
}

class DriveScanTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // FakeDevices writes its device entries and mount table under dir, which is the same root that
  // ScanRemovableDrives is given below.
  test::FakeDevices devices{dir.path()};
};

TEST_F(DriveScanTest, RemovableOrUsbMountsSortedByPath) {
  devices.AddDisk("sda", 8, 0, /*usb=*/false, /*removable=*/false);
  devices.AddPartition("sda", "sda2", 8, 2);
  devices.AddDisk("sdb", 8, 16, /*usb=*/true, /*removable=*/false);  // a USB disk, fixed media
  devices.AddPartition("sdb", "sdb1", 8, 17);
  devices.AddDisk("mmcblk0", 179, 0, /*usb=*/false, /*removable=*/true);  // a card slot
  devices.AddPartition("mmcblk0", "mmcblk0p1", 179, 1);
  devices.Mount(8, 2, "/home");
  devices.Mount(8, 17, "/media/zed");
  devices.Mount(179, 1, "/media/card");
  devices.Mount(8, 17, "/media/zed");  // a second mount of the same point counts once
  // Device 0:55 has no entry in the device tree, so this mount is left out of the result.
  devices.Mount(0, 55, "/media/fuse");
  // sda is neither USB nor removable, so /home is left out. /media/zed is mounted twice but
  // appears once.
  EXPECT_EQ(ScanRemovableDrives(dir.path()), (Drives{"/media/card", "/media/zed"}));
}

TEST_F(DriveScanTest, WholeDiskMountAndNamesWithSpacesAndGb18030Bytes) {
  devices.AddDisk("sdc", 8, 32, /*usb=*/false, /*removable=*/true);
  const std::string gbk = "/media/" + Utf8ToGb18030("音乐") + " player";
  // This device is mounted as a whole disk with no partition, and its mount point holds a space
  // and bytes that are not valid UTF-8.
  devices.Mount(8, 32, gbk);
  EXPECT_EQ(ScanRemovableDrives(dir.path()), (Drives{gbk}));
}

TEST_F(DriveScanTest, NoTableNoSysfsEntryAndUnmountedDevices) {
  devices.AddDisk("sdb", 8, 16, true, true);
  EXPECT_TRUE(ScanRemovableDrives(dir.path()).empty());  // plugged but not mounted
  devices.Mount(8, 99, "/media/ghost");                  // no sysfs entry for the number
  EXPECT_TRUE(ScanRemovableDrives(dir.path()).empty());
  test::TempDir empty;
  EXPECT_TRUE(ScanRemovableDrives(empty.path()).empty());
}

TEST_F(DriveScanTest, PulledOutDiskDisappearsEvenWhileStillInTheTable) {
  devices.AddDisk("sdb", 8, 16, true, true);
  devices.AddPartition("sdb", "sdb1", 8, 17);
  devices.Mount(8, 17, "/media/stick");
  EXPECT_EQ(ScanRemovableDrives(dir.path()), (Drives{"/media/stick"}));
  // The mount table still lists /media/stick, but its device is gone from the tree, so the scan
  // drops it.
  devices.RemoveDisk("sdb");
  EXPECT_TRUE(ScanRemovableDrives(dir.path()).empty());
}

TEST_F(DriveScanTest, TemporaryFolderNamedUsbDoesNotMakeEveryDiskUsb) {
  test::TempDir outer;
  const std::string root = outer.path() + "usb-root/";
  std::filesystem::create_directories(root);
  test::FakeDevices inner(root);
  inner.AddDisk("sda", 8, 0, false, false);
  inner.Mount(8, 0, "/data");
  // The root path itself contains "usb", so only the device's own path below the root may mark a
  // disk as USB.
  EXPECT_TRUE(ScanRemovableDrives(root).empty());
}

TEST(DeviceRoot, FromTheEnvironment) {
  ::unsetenv("MIRAVON_DEVICE_ROOT");
  EXPECT_EQ(DeviceRoot(), "/");
  ::setenv("MIRAVON_DEVICE_ROOT", "/tmp/fake", 1);
  EXPECT_EQ(DeviceRoot(), "/tmp/fake/");
  ::setenv("MIRAVON_DEVICE_ROOT", "", 1);
  // An empty value counts as unset, and a set value gets a trailing slash.
  EXPECT_EQ(DeviceRoot(), "/");
  ::unsetenv("MIRAVON_DEVICE_ROOT");
}

// The function returns the first drive in the new list that was not in the old one, or "" if there
// is no such drive.
TEST(FirstNewDrive, Cases) {
  EXPECT_EQ(FirstNewDrive({"/a"}, {"/a", "/b", "/c"}), "/b");
  EXPECT_EQ(FirstNewDrive({"/a", "/b"}, {"/a"}), "");
  EXPECT_EQ(FirstNewDrive({}, {}), "");
}

}  // namespace
}  // namespace miravon
