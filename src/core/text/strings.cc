/*
 * Implements the core's small text helpers on byte strings: trimming, ASCII-only case folding and
 * case-blind matching, integer parsing and HTML escaping. Case folding changes only A to Z and a
 * to z, so UTF-8 bytes pass through unchanged and case-blind matching compares other characters
 * byte for byte. StartsWithIgnoreCase and EndsWithIgnoreCase compare a same-length slice through
 * EqualsIgnoreCase.
 */
#include "core/text/strings.h"

#include <algorithm>

namespace miravon {
namespace {
// Only A to Z move, by 32 (the ASCII case distance); a byte above 0x7F is negative under a signed
// char, fails the range test and is returned unchanged.
constexpr char LowerAscii(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
constexpr char UpperAscii(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
// Cast to unsigned so bytes 0x80 and up, which start or continue UTF-8 characters, are never taken
// for blanks.
bool IsBlank(char c) noexcept {
  return static_cast<unsigned char>(c) <= 0x20;
}
}  // namespace

std::string_view TrimBlanks(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperAscii);
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) noexcept {
  // Needed for an empty text: std::search would return text.begin(), which equals text.end() and
  // would read as no match.
  if (part.empty())
    return true;
  const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
  return it != text.end();
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) noexcept {
  return text.size() >= suffix.size() &&
         EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::optional<std::int32_t> ParseInt32(std::string_view text) noexcept {
  // Only spaces and tabs are skipped, and only in front; a trailing blank makes the digit loop
  // return nullopt.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty())
    return std::nullopt;
  // 64 bits, checked after each digit, so value * base cannot overflow before the bound test.
  std::int64_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Decimal may reach 2147483648 so that "-2147483648" parses; without the minus it is rejected
    // at the final range check.
    value = value * base + digit;
    // Hexadecimal texts may spell the full 32-bit pattern ($FFFFFFFF is -1).
    if (value > (base == 16 ? 0xFFFFFFFFll : 0x80000000ll))
      return std::nullopt;
  }
  // Reads the 32-bit pattern as signed: $FFFFFFFF is 4294967295 - 4294967296 = -1, and $80000000
  // becomes INT32_MIN.
  if (base == 16 && value > 0x7FFFFFFF)
    value -= 0x100000000ll;
  // Negation follows the hex wrap, so "-$FFFFFFFF" gives 1 and "-$80000000" gives 2147483648,
  // which the next check rejects.
  if (negative)
    value = -value;
  if (value > INT32_MAX || value < INT32_MIN)
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  // Only the unescaped size is reserved; each reference written grows the string past it.
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace miravon
