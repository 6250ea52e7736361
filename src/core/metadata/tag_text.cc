/*
 * Turns raw tag bytes into UTF-8. For single-byte texts, the GB18030 structure check chooses
 * between GB18030 and Latin-1; text declared as UTF-8 is repaired rather than guessed.
 */
#include "core/metadata/tag_text.h"

#include "core/text/encoding.h"

namespace miravon {

bool IsWellFormedGb18030(std::string_view bytes) noexcept {
  auto in = [](unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; };
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    // A lead byte outside 0x81-0xFE fails, and so does one with no byte after it. "Caf\xE9" fails
    // here because 0xE9 is its last byte, so it is read as Latin-1.
    if (!in(b0, 0x81, 0xFE) || i + 1 >= n)
      return false;
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    if (in(b1, 0x40, 0x7E) || in(b1, 0x80, 0xFE)) {
      i += 2;
      continue;
    }
    if (!in(b1, 0x30, 0x39) || i + 3 >= n)
      return false;
    const auto b2 = static_cast<unsigned char>(bytes[i + 2]);
    const auto b3 = static_cast<unsigned char>(bytes[i + 3]);
    if (!in(b2, 0x81, 0xFE) || !in(b3, 0x30, 0x39))
      return false;
    i += 4;
  }
  return true;
}

std::string DecodeSingleByteText(std::string_view bytes) {
  // UTF-8 is tried first because a UTF-8 two-byte sequence (0xC2-0xDF then 0x80-0xBF) also passes
  // as a GB18030 pair and would be misread.
  if (IsValidUtf8(bytes))
    return std::string(bytes);
  if (IsWellFormedGb18030(bytes))
    return Gb18030ToUtf8(bytes);
  return Latin1ToUtf8(bytes);
}

std::string CleanUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  if (IsValidUtf8(bytes))
    return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t pos = 0;
  while (pos < bytes.size())
    AppendUtf8(out, NextCodePoint(bytes, pos));
  return out;
}

bool IsAscii(std::string_view text) noexcept {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

}  // namespace miravon
