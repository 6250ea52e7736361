// Whether a file holds an APE tag: its 8-byte preamble "APETAGEX" somewhere after the first
// byte with a whole 32-byte header or footer from there.
#pragma once

#include <string>

#include "core/metadata/byte_source.h"

namespace miravon {

class TAPEv2 {
 public:
  static constexpr std::size_t kHeaderSize = 32;

  // Only the first occurrence starting at offset 1 or later counts; it must have 32 bytes
  // inside the file. A missing or unreadable file gives false.
  static bool Read(const std::string& file_name) noexcept;
  static bool Read(const ByteSource& source) noexcept;
};

}  // namespace miravon
