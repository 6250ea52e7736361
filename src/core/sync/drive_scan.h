// The removable drives: mount points of mounted file systems whose block device is removable or
// sits on the USB bus, read from the mount table (mountinfo) and sysfs, sorted by path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace miravon {

// One line of a mountinfo table: the device number and the mount point (escapes decoded).
struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string mount_point;
  std::string fs_type;
  std::string source;
};

// Parses a mountinfo text. Lines that do not have the table's shape are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Where the mount table and sysfs are read: "/" normally; the folder named by
// MIRAVON_DEVICE_ROOT when that is set, so tests and demonstrations can show a drive without
// hardware. Ends in "/".
std::string DeviceRoot();

// True when the block device major:minor is removable (its own "removable" flag, or its whole
// disk's for a partition) or its sysfs device path passes through the USB bus. sysfs is the
// sysfs folder, ending in "/".
bool IsRemovableBlockDevice(const std::string& sysfs, unsigned major, unsigned minor);

// The drives below root (root + "proc/self/mountinfo", root + "sys/"): each mount point once,
// sorted by path. Empty when the mount table cannot be read.
std::vector<std::string> ScanRemovableDrives(const std::string& root);

// The first drive of scanned that known does not hold, or "" when there is none.
std::string FirstNewDrive(const std::vector<std::string>& known,
                          const std::vector<std::string>& scanned);

}  // namespace miravon
