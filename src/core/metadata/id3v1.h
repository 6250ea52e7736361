// The ID3v1 block: whether a file ends in one, and the empty block the tag writer appends.
#pragma once

#include <string>
#include <string_view>

#include "core/metadata/byte_source.h"

namespace miravon {

class TID3v1 {
 public:
  static constexpr std::size_t kBlockSize = 128;

  // True when the last 128 bytes begin with "TAG" (upper case). A missing, short or unreadable
  // file gives false.
  static bool Read(const std::string& file_name) noexcept;
  static bool Read(const ByteSource& source) noexcept;

  // The same test with the three letters compared without regard to case: the writer counts
  // such a block as one and drops it.
  static bool EndsWithBlockAnyCase(const ByteSource& source) noexcept;

  // "TAG" followed by 125 zero bytes: empty texts, genre byte 0.
  static std::string EmptyBlock();
};

}  // namespace miravon
