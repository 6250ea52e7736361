// A fake device tree for tests: a mount table (proc/self/mountinfo) and a sysfs below one
// folder, laid out as the kernel lays them out, for MIRAVON_DEVICE_ROOT.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/files.h"
#include "support/test_support.h"

namespace miravon::test {

// Keeps a root folder and a list of mounts, and rebuilds the whole mount table on each Mount and
// Unmount. AddPartition and RemoveDisk find a disk through the sys/block link that AddDisk made,
// so they need AddDisk for that name first.
class FakeDevices {
 public:
  // root ends in "/".
  explicit FakeDevices(std::string root) : root_(std::move(root)) {
    // The folders exist before WriteTable writes into proc/self, and before AddDisk links into
    // sys/dev/block and sys/block.
    std::filesystem::create_directories(root_ + "proc/self");
    std::filesystem::create_directories(root_ + "sys/dev/block");
    std::filesystem::create_directories(root_ + "sys/block");
    WriteTable();
  }

  // A whole disk: on the USB bus (with a serial on its USB device) or on an ATA port.
  void AddDisk(const std::string& name, unsigned major, unsigned minor, bool usb, bool removable,
               const std::string& serial = "") {
    // For name "sdb" on USB the device folder is devices/pci0000:00/0000:00:14.0/usb1/1-sdb; off
    // USB every disk shares the one ata1 folder.
    const std::string device = usb ? "devices/pci0000:00/0000:00:14.0/usb1/1-" + name
                                   : "devices/pci0000:00/0000:00:17.0/ata1";
    // A USB disk has one more folder level, the interface (1-sdb:1.0), between its device and the
    // SCSI host.
    const std::string scsi =
        device + (usb ? "/1-" + name + ":1.0" : "") + "/host0/target0:0:0/0:0:0:0";
    const std::string disk = scsi + "/block/" + name;
    std::filesystem::create_directories(root_ + "sys/" + disk);
    WriteFile(root_ + "sys/" + disk + "/removable", removable ? "1\n" : "0\n");
    if (usb) {
      WriteFile(root_ + "sys/" + device + "/idVendor", "0781\n");
      if (!serial.empty())
        WriteFile(root_ + "sys/" + device + "/serial", serial + "\n");
    }
    // Climbs from the disk folder back to sys: "devices/a/block/sdb/" has four slashes, so four
    // "../" lead from sys/devices/a/block/sdb to sys, and scsi is then appended.
    std::string up;
    for (char c : disk + "/")
      if (c == '/')
        up += "../";
    std::filesystem::create_directory_symlink(up + scsi, root_ + "sys/" + disk + "/device");
    // The link sits in sys/dev/block, two levels below sys, hence the "../../" in Link.
    Link(major, minor, disk);
    // The target starts with "../"; AddPartition and RemoveDisk cut those three characters to get
    // the folder under sys.
    std::filesystem::create_directory_symlink("../" + disk, root_ + "sys/block/" + name);
  }

  void AddPartition(const std::string& disk, const std::string& name, unsigned major,
                    unsigned minor) {
    const std::string disk_folder =
        std::filesystem::read_symlink(root_ + "sys/block/" + disk).string().substr(3);
    const std::string part = disk_folder + "/" + name;
    std::filesystem::create_directories(root_ + "sys/" + part);
    // The partition folder lies inside its disk's folder, so RemoveDisk's remove_all takes it too.
    WriteFile(root_ + "sys/" + part + "/partition", "1\n");
    Link(major, minor, part);
  }

  // Removes a disk with its partitions, as when it is pulled out.
  void RemoveDisk(const std::string& name) {
    const std::string disk = std::filesystem::read_symlink(root_ + "sys/block/" + name).string();
    std::filesystem::remove(root_ + "sys/block/" + name);
    // Any major:minor link whose target holds "/block/<name>" goes, which covers the disk and the
    // partitions below its folder.
    for (const auto& link : std::filesystem::directory_iterator(root_ + "sys/dev/block")) {
      const std::string target = std::filesystem::read_symlink(link.path()).string();
      if (target.find("/block/" + name) != std::string::npos)
        std::filesystem::remove(link.path());
    }
    std::filesystem::remove_all(root_ + "sys/" + disk.substr(3));
  }

  void Mount(unsigned major, unsigned minor, const std::string& mount_point,
             const std::string& type = "vfat") {
    // Keeps the mount point for Unmount and the rest of a mountinfo line after the mount and
    // parent ids: device number, root, escaped point, options, separator, type and source.
    mounts_.push_back({mount_point, std::to_string(major) + ":" + std::to_string(minor) + " / " +
                                        Escape(mount_point) + " rw,relatime shared:7 - " + type +
                                        " /dev/fake rw"});
    WriteTable();
  }

  void Unmount(const std::string& mount_point) {
    // Removes every mount at that point, duplicates included.
    std::erase_if(mounts_, [&](const auto& m) { return m.first == mount_point; });
    WriteTable();
  }

  const std::string& root() const { return root_; }

 private:
  void Link(unsigned major, unsigned minor, const std::string& folder) {
    std::filesystem::create_directory_symlink(
        "../../" + folder,
        root_ + "sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
  }

  // Only a space is escaped, as the three-digit octal \040.
  static std::string Escape(const std::string& path) {
    std::string out;
    for (char c : path)
      out += c == ' ' ? std::string("\\040") : std::string(1, c);
    return out;
  }

  // Written whole and renamed into place, as a watcher of the table would see a change.
  void WriteTable() {
    std::string text =
        "21 1 0:20 / /proc rw,nosuid - proc proc rw\n"
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:21 / /tmp rw,nosuid shared:2 - tmpfs tmpfs rw\n";
    // Added mounts are numbered from 40 on each write, under parent 22 (the "/" mount), so an
    // Unmount renumbers the mounts after it.
    int id = 40;
    for (const auto& [point, rest] : mounts_)
      text += std::to_string(id++) + " 22 " + rest + "\n";
    WriteFileAtomically(root_ + "proc/self/mountinfo", text);
  }

  std::string root_;
  std::vector<std::pair<std::string, std::string>> mounts_;
};

}  // namespace miravon::test
