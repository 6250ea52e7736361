// Installing a downloaded device skin archive (a ZIP file) into the skin's own folder below the
// data folder. Every entry is unpacked flat (its folders dropped) into a private temporary
// folder there; only when every chosen entry has been unpacked whole are the files moved
// into place, the skin files (".ini") last, so a half-installed skin is never offered.
//
// The archive comes from the network and is treated as hostile:
// - an entry is taken only when its stored name is relative, holds no ".." part, and its last
//   part is a plain file name of a skin file type (a picture or ".ini") that is not one of the
//   program's own files; links, devices, folders and encrypted entries are left out;
// - names are UTF-8 when the entry's flag says so, else GB18030;
// - the number of entries and the total unpacked size (as declared and as really read) are
//   bounded; an archive over either bound, or one that cannot be read whole (truncated,
//   damaged), installs nothing.
// Blocking file work: run it off the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace miravon {

struct SkinArchiveLimits {
  std::uint64_t max_entries = 2000;
  std::uint64_t max_total_bytes = 64ull * 1024 * 1024;
};

struct SkinArchiveResult {
  bool ok = false;                   // the archive was read whole and within its bounds
  std::vector<std::string> files;    // the names installed into the folder, in install order
  std::vector<std::string> refused;  // stored names (as decoded) that were left out
  std::string error;                 // why nothing was installed, when !ok
};

// Unpacks archive_path into target_dir (ending in "/"). The archive itself is left alone.
SkinArchiveResult InstallSkinArchive(const std::string& archive_path, const std::string& target_dir,
                                     const SkinArchiveLimits& limits = {});

// The decoded name of a stored entry name: UTF-8 when utf8_flag is set and the bytes are valid
// UTF-8, else GB18030.
std::string DecodeEntryName(const std::string& raw, bool utf8_flag);

// The file name an entry is installed under, or empty when it must be left out (see above).
std::string PlainSkinFileName(const std::string& decoded_name);

}  // namespace miravon
