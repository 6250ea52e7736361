// Small text helpers shared by the whole core: trimming, ASCII case folding, integer parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace miravon {

// Removes control characters and blanks (bytes up to 0x20) at both ends.
std::string_view TrimBlanks(std::string_view text) noexcept;

std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;
bool ContainsIgnoreCase(std::string_view text, std::string_view part) noexcept;
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) noexcept;
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) noexcept;
// The text with &, <, >, " and ' written as HTML character references, safe in element text
// and in quoted attribute values.
std::string HtmlEscape(std::string_view text);

// A 32-bit integer written in decimal or, after a leading "$" (or "0x"), in hexadecimal, with an
// optional sign and leading blanks. Anything else (trailing characters, overflow, empty)
// gives nullopt.
std::optional<std::int32_t> ParseInt32(std::string_view text) noexcept;

}  // namespace miravon
