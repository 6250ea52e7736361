// Text decoding and measuring: everything inside the program is UTF-8; bytes made elsewhere are
// UTF-8 when valid, else GB18030; UTF-16 is decoded with surrogate pairs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace miravon {

bool IsValidUtf8(std::string_view bytes) noexcept;

// GB18030 (a superset of GB2312 and GBK) to UTF-8. Bytes that do not decode are skipped.
std::string Gb18030ToUtf8(std::string_view bytes);

// UTF-8 to GB18030 (for writing old-format files and for tests). Unencodable characters are
// skipped.
std::string Utf8ToGb18030(std::string_view utf8);

// Bytes from a file made elsewhere: kept when valid UTF-8, else decoded as GB18030.
std::string LocalBytesToUtf8(std::string_view bytes);

// UTF-16 to UTF-8. An odd last byte is ignored; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool little_endian);

// UTF-8 to UTF-16 code units as bytes, without a byte-order mark.
std::string Utf8ToUtf16(std::string_view utf8, bool little_endian);

// ISO-8859-1 to UTF-8, and back when every character fits (else false).
std::string Latin1ToUtf8(std::string_view bytes);
bool Utf8ToLatin1(std::string_view utf8, std::string& out);

// A whole text file: a byte-order mark picks UTF-16 LE/BE or UTF-8; otherwise
// LocalBytesToUtf8.
std::string DecodeTextFile(std::string_view bytes);

// The longest prefix of at most max_bytes bytes that does not end inside a UTF-8 character.
std::string_view CutUtf8(std::string_view utf8, std::size_t max_bytes) noexcept;

// Display columns of a text: a wide (East Asian wide or fullwidth) character counts 2, any
// other character 1. This is the byte count the old two-byte code page gave.
int DisplayColumns(std::string_view utf8) noexcept;
int CharColumns(char32_t c) noexcept;

// Decodes one UTF-8 character at pos (advancing pos). Invalid bytes yield U+FFFD and advance by
// one byte.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) noexcept;
void AppendUtf8(std::string& out, char32_t c);

}  // namespace miravon
