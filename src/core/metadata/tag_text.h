// Turning the bytes of tag texts into UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace miravon {

// Tag text in the single-byte encoding: kept when it is valid UTF-8, else read as GB18030 (so
// that Chinese tags made on Windows read right). Bytes that cannot be GB18030 at all (such as
// "Caf\xE9") are what Western taggers write, and are read as ISO-8859-1 instead of being
// dropped.
std::string DecodeSingleByteText(std::string_view bytes);

// True when bytes follow GB18030's byte structure (single bytes up to 0x7F, two-byte and
// four-byte sequences).
bool IsWellFormedGb18030(std::string_view bytes) noexcept;

// Text declared as UTF-8: a leading byte-order mark is dropped and invalid bytes become U+FFFD.
std::string CleanUtf8(std::string_view bytes);

// True when every byte is below 0x80.
bool IsAscii(std::string_view text) noexcept;

}  // namespace miravon
