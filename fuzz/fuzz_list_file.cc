// Feeds arbitrary bytes to the M3U and PLS readers and writes what they read back as M3U8,
// which must read back without gaining entries (a decoded file address may name something the
// second reading leaves out, such as a folder).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/library/list_file.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"/music/list.m3u", "/music/list.pls"}) {
    const auto entries = ParseListFile(bytes, name);
    for (const ListFileEntry& entry : entries) {
      if (entry.path.empty())
        std::abort();
    }
    const auto again = ParseListFile(WriteM3u8(entries), "/other/list.m3u8");
    std::size_t writable = 0;
    for (const ListFileEntry& entry : entries)
      writable += entry.path.find_first_of("\r\n") == std::string::npos ? 1 : 0;
    if (again.size() > writable)
      std::abort();
  }
  return 0;
}
