#include "core/metadata/apev2.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

namespace miravon {
namespace {

constexpr std::string_view kPreamble = "APETAGEX";

bool PreambleAt(const ByteSource& source, std::uint64_t offset) noexcept {
  char b[8];
  return source.ReadAt(offset, b, sizeof b) && std::string_view(b, sizeof b) == kPreamble;
}

// Offset of the first preamble at or after offset 1, or the source size when there is none.
// Read in overlapping blocks, so only a block is ever held.
std::uint64_t FirstPreamble(const ByteSource& source) noexcept {
  const std::uint64_t size = source.size();
  constexpr std::size_t kBlock = 65536;
  static_assert(kBlock > kPreamble.size());
  char block[kBlock];
  std::uint64_t pos = 1;
  while (pos < size && size - pos >= kPreamble.size()) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - pos));
    if (!source.ReadAt(pos, block, n))
      return size;
    const std::string_view view(block, n);
    const std::size_t found = view.find(kPreamble);
    if (found != std::string_view::npos)
      return pos + found;
    pos += n - (kPreamble.size() - 1);
  }
  return size;
}

}  // namespace

bool TAPEv2::Read(const std::string& file_name) noexcept {
  try {
    const FileSource source(file_name);
    return Read(source);
  } catch (const std::exception&) {
    return false;
  }
}

bool TAPEv2::Read(const ByteSource& source) noexcept {
  const std::uint64_t size = source.size();
  if (size < 1 + kHeaderSize)
    return false;
  // A footer at the end, or before an ID3v1 block, settles it without reading the whole file:
  // whatever occurrence comes first then lies no later, so it has its 32 bytes too.
  if (PreambleAt(source, size - kHeaderSize))
    return true;
  if (size >= 1 + kHeaderSize + 128 && PreambleAt(source, size - kHeaderSize - 128))
    return true;
  const std::uint64_t first = FirstPreamble(source);
  return first < size && size - first >= kHeaderSize;
}

}  // namespace miravon
