/*
 * Finds the mount points of removable drives. ParseMountInfo turns a mountinfo text into entries.
 * ScanRemovableDrives reads that table under a root, skips file systems with no block device, and
 * asks IsRemovableBlockDevice, which follows the device's sysfs link and looks for a USB path or a
 * removable flag. Because every path is built from the root, a fake folder tree can stand in for
 * "/". FirstNewDrive compares an older scan with a newer one.
 */
#include "core/sync/drive_scan.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "core/base/files.h"

namespace miravon {
namespace {

// Runs of spaces and tabs separate the fields, so leading, trailing or repeated separators give no
// empty fields: " a  b\t" gives {"a", "b"}. The views point into line and live only as long as it
// does.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
      ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t')
      ++pos;
    if (pos > start)
      fields.push_back(line.substr(start, pos - start));
  }
  return fields;
}

// The table writes space, tab, newline and backslash in names as a backslash and three octal
// digits.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a backslash followed by three octal digits, the first of them 0 to 3, is decoded, so
    // the value fits in a byte; "\040" gives 0*64 + 4*8 + 0 = 32. Any other backslash is kept as
    // it is.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool ParseUnsigned(std::string_view text, unsigned& value) {
  if (text.empty())
    return false;
  // Checking that from_chars stopped at the end rejects trailing text such as "8x". A sign, a
  // leading space or an overflow also give false.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string FirstLine(const std::string& path) {
  const auto bytes = ReadFileHead(path, 64);
  if (!bytes)
    return {};
  // With no line break in the bytes read, find gives npos and the whole text is kept. A missing
  // file gives "", which never equals "1".
  return bytes->substr(0, bytes->find_first_of("\r\n"));
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line with no newline is taken whole and then ends the loop. Empty lines give no
    // fields and fail the size check.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const auto fields = SplitFields(line);
    if (fields.size() < 7)
      continue;
    // The first six fields are fixed, so the separator "-" is looked for from index 6 on. At least
    // three fields, "-", the type and the source, must follow it.
    const auto dash = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
    if (dash == fields.end() || fields.end() - dash < 3)
      continue;
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    MountEntry entry;
    if (colon == std::string_view::npos || !ParseUnsigned(device.substr(0, colon), entry.major) ||
        !ParseUnsigned(device.substr(colon + 1), entry.minor))
      continue;
    entry.mount_point = Unescape(fields[4]);
    if (entry.mount_point.empty() || entry.mount_point[0] != '/')
      continue;
    entry.fs_type = Unescape(dash[1]);
    entry.source = Unescape(dash[2]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string DeviceRoot() {
  const char* root = std::getenv("MIRAVON_DEVICE_ROOT");
  if (!root || !*root)
    return "/";
  return WithTrailingSlash(root);
}

bool IsRemovableBlockDevice(const std::string& sysfs, unsigned major, unsigned minor) {
  // sysfs/dev/block/MAJ:MIN links to the device's folder (a disk, or a partition inside its
  // disk's folder).
  const std::string link =
      sysfs + "dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  const std::string folder = RealPath(link);
  if (folder.empty())
    return false;
  // Only the part below sysfs counts: a test's temporary folder may itself be called "usb...".
  const std::string base = RealPath(sysfs);
  // When sysfs itself cannot be resolved, base is empty and the whole folder path is searched.
  const std::string_view inside = folder.compare(0, base.size(), base) == 0
                                      ? std::string_view(folder).substr(base.size())
                                      : std::string_view(folder);
  if (inside.find("/usb") != std::string_view::npos)
    return true;
  if (FirstLine(folder + "/removable") == "1")
    return true;
  if (FileExists(folder + "/partition")) {
    // A partition's folder lies inside its disk's folder, so cutting the last component gives the
    // disk.
    const std::string disk = folder.substr(0, folder.rfind('/'));
    if (FirstLine(disk + "/removable") == "1")
      return true;
  }
  return false;
}

std::vector<std::string> ScanRemovableDrives(const std::string& root) {
  std::vector<std::string> drives;
  const auto table = ReadFileHead(root + "proc/self/mountinfo", 4 << 20);
  if (!table)
    return drives;
  const std::string sysfs = root + "sys/";
  for (const MountEntry& entry : ParseMountInfo(*table)) {
    if (entry.major == 0)  // no block device behind it (tmpfs, proc, fuse...)
      continue;
    // A mount point listed twice, for example by stacked mounts, is kept once.
    if (std::find(drives.begin(), drives.end(), entry.mount_point) != drives.end())
      continue;
    if (IsRemovableBlockDevice(sysfs, entry.major, entry.minor))
      drives.push_back(entry.mount_point);
  }
  std::sort(drives.begin(), drives.end());
  return drives;
}

std::string FirstNewDrive(const std::vector<std::string>& known,
                          const std::vector<std::string>& scanned) {
  // Scans are sorted, so the new drive with the lowest path wins: known {"/a"} and scanned {"/a",
  // "/b"} give "/b". Drives that vanished from scanned are not reported.
  for (const std::string& drive : scanned)
    if (std::find(known.begin(), known.end(), drive) == known.end())
      return drive;
  return {};
}

}  // namespace miravon
