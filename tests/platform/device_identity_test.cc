#include "platform/device_identity.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "core/base/files.h"
#include "core/sync/fake_devices.h"
#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

// A fake sysfs: /block/<name>/device links into a device tree; a USB device folder holds idVendor
// and serial.
void AddBlockDevice(const std::string& root, const std::string& name, const std::string& device,
                    const std::string& serial) {
  fs::create_directories(root + "block/" + name);
  fs::create_directories(root + device + "/host0/target0/0:0:0:0");
  if (!serial.empty()) {
    test::WriteFile(root + device + "/idVendor", "0781\n");
    test::WriteFile(root + device + "/serial", serial + "\n");
  }
  fs::create_symlink(root + device + "/host0/target0/0:0:0:0", root + "block/" + name + "/device");
}

class DeviceIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("MIRAVON_SYSFS_ROOT", sysfs.path().c_str(), 1);
    fs::copy_file(READID_LIBRARY, data.path() + kDeviceIdentityLibrary);
  }
  void TearDown() override {
    ::unsetenv("MIRAVON_SYSFS_ROOT");
    ::unsetenv("MIRAVON_DEVICE_ROOT");
  }
  test::TempDir sysfs;
  test::TempDir data;
};

TEST_F(DeviceIdentityTest, ReportsTheFirstUsbStorageSerial) {
  AddBlockDevice(sysfs.path(), "sda", "devices/pci0000:00/ata1", "");  // internal disk
  AddBlockDevice(sysfs.path(), "sdc", "devices/pci0000:00/usb1/1-2", "SERIAL-C");
  AddBlockDevice(sysfs.path(), "sdb", "devices/pci0000:00/usb1/1-1", "SERIAL-B");
  DeviceIdentityLibrary lib;
  ASSERT_TRUE(lib.Load(data.path()));
  ASSERT_TRUE(lib.has_reader());
  EXPECT_EQ(lib.ReadDeviceId(), "SERIAL-B");
}

TEST_F(DeviceIdentityTest, NoDeviceAndLongSerials) {
  DeviceIdentityLibrary lib;
  ASSERT_TRUE(lib.Load(data.path()));
  EXPECT_EQ(lib.ReadDeviceId(), std::nullopt);
  AddBlockDevice(sysfs.path(), "sdb", "devices/usb2/2-1", std::string(150, 'X'));
  const auto id = lib.ReadDeviceId();
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, std::string(99, 'X'));  // cut to the 100-byte buffer with its zero
}

// The same device tree the drive scan reads: the library follows MIRAVON_DEVICE_ROOT, which wins
// over MIRAVON_SYSFS_ROOT.
TEST_F(DeviceIdentityTest, ReadsBelowTheDeviceRoot) {
  test::TempDir root;
  test::FakeDevices devices(root.path());
  devices.AddDisk("sda", 8, 0, /*usb=*/false, /*removable=*/false);
  devices.AddDisk("sdb", 8, 16, /*usb=*/true, /*removable=*/true, "MIRAVON-M100-0001");
  AddBlockDevice(sysfs.path(), "sdb", "devices/usb2/2-1", "OTHER");
  ::setenv("MIRAVON_DEVICE_ROOT", root.path().c_str(), 1);
  DeviceIdentityLibrary lib;
  ASSERT_TRUE(lib.Load(data.path()));
  EXPECT_EQ(lib.ReadDeviceId(), "MIRAVON-M100-0001");
  devices.RemoveDisk("sdb");
  EXPECT_EQ(lib.ReadDeviceId(), std::nullopt);
  ::unsetenv("MIRAVON_DEVICE_ROOT");
  EXPECT_EQ(lib.ReadDeviceId(), "OTHER");
}

TEST_F(DeviceIdentityTest, LibraryWithoutTheExport) {
  DeviceIdentityLibrary lib;
  // Any shared library without the export stands in for a foreign one.
  test::TempDir other;
  fs::copy_file("/lib/x86_64-linux-gnu/libm.so.6", other.path() + kDeviceIdentityLibrary);
  ASSERT_TRUE(lib.Load(other.path()));
  EXPECT_TRUE(lib.loaded());
  EXPECT_FALSE(lib.has_reader());
  EXPECT_EQ(lib.ReadDeviceId(), std::nullopt);
  lib.Release();
  EXPECT_FALSE(lib.loaded());
  EXPECT_EQ(lib.ReadDeviceId(), std::nullopt);
}

}  // namespace
}  // namespace miravon
