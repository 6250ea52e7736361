/*
 * Tests for an ID3v1 block by reading only the three bytes where the last 128 begin, and builds
 * the blank block that the writer appends.
 */
#include "core/metadata/id3v1.h"

#include <cstring>
#include <exception>

#include "core/text/strings.h"

namespace miravon {
namespace {

bool TailStartsWith(const ByteSource& source, bool ignore_case) noexcept {
  if (source.size() < TID3v1::kBlockSize)
    return false;
  char b[3];
  if (!source.ReadAt(source.size() - TID3v1::kBlockSize, b, sizeof b))
    return false;
  const std::string_view head(b, sizeof b);
  return ignore_case ? EqualsIgnoreCase(head, "TAG") : head == "TAG";
}

}  // namespace

bool TID3v1::Read(const std::string& file_name) noexcept {
  try {
    // Opening may throw; the exception is caught here, so the noexcept call returns false instead.
    const FileSource source(file_name);
    return Read(source);
  } catch (const std::exception&) {
    return false;
  }
}

bool TID3v1::Read(const ByteSource& source) noexcept {
  return TailStartsWith(source, false);
}

bool TID3v1::EndsWithBlockAnyCase(const ByteSource& source) noexcept {
  return TailStartsWith(source, true);
}

std::string TID3v1::EmptyBlock() {
  std::string block(kBlockSize, '\0');
  // Writes over the first three zeros, so the block stays 128 bytes long.
  block.replace(0, 3, "TAG");
  return block;
}

}  // namespace miravon
