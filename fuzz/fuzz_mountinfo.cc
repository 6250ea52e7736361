// Feeds arbitrary bytes through the mount table parser. It must never crash, and every entry it
// gives has an absolute mount point and comes from one line of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/sync/drive_scan.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (char c : text)
    lines += c == '\n';
  const auto entries = ParseMountInfo(text);
  if (entries.size() > lines)
    std::abort();
  for (const MountEntry& entry : entries) {
    if (entry.mount_point.empty() || entry.mount_point[0] != '/')
      std::abort();
    // Escapes only ever shorten a field.
    if (entry.mount_point.size() > size || entry.fs_type.size() > size)
      std::abort();
  }
  return 0;
}
