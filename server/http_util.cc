/*
 * Parses query strings, Range headers and Host values strictly, and encodes URL values and masks
 * log targets. ParseQuery splits on "&" and decodes both sides through DecodeQueryValue, which
 * throws BadRequest on a bad escape or invalid UTF-8; RequireId and ValueOr then read the map it
 * builds. ParseByteRange and RequireId share ParseUnsigned, which accepts only decimal digits
 * filling the whole text.
 */
#include "http_util.h"

#include <charconv>
#include <limits>

#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon::service {

namespace {

// Returns -1 for a non-hex character so callers can test for a negative result.
int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) noexcept {
  // Every 19-digit decimal fits in 64 bits, so from_chars never overflows here; from_chars takes
  // no sign or blank, and the end check refuses trailing text such as "12x".
  if (text.empty() || text.size() > 19)
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

}  // namespace

std::string DecodeQueryValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // Each digit is bounds-checked first, so "%4" at the end throws instead of reading past the
      // text.
      const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0)
        throw BadRequest("malformed percent escape in the query");
      // "%2F" gives 2*16+15 = 47, "/"; i += 2 then skips both digits.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  // Checked after decoding, so escapes cannot produce an invalid byte sequence.
  if (!IsValidUtf8(out))
    throw BadRequest("a query value is not valid UTF-8");
  return out;
}

QueryValues ParseQuery(std::string_view query) {
  QueryValues values;
  std::size_t start = 0;
  // "<=" visits the empty piece after a final "&"; empty pieces are skipped, so "a=1&&b" gives
  // a="1" and b="".
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos)
      end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t equals = pair.find('=');
      // Without "=", substr(0, npos) is the whole pair, so the name is decoded all the same.
      const std::string name = DecodeQueryValue(pair.substr(0, equals));
      if (name.empty())
        throw BadRequest("a query pair has no name");
      std::string value = equals == std::string_view::npos
                              ? std::string()
                              : DecodeQueryValue(pair.substr(equals + 1));
      // emplace leaves an existing name untouched, which is how the first repeat wins.
      values.emplace(name, std::move(value));
    }
    // When end is the query size, start passes it and the loop ends.
    start = end + 1;
  }
  return values;
}

std::string_view QueryOf(std::string_view target) {
  const std::size_t question = target.find('?');
  return question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

std::string EncodeUrlValue(std::string_view text) {
  // A byte 0xC3 becomes "%C3"; the unsigned cast keeps both nibbles within 0..15.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

std::string MaskPasswords(std::string_view target) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos)
    return std::string(target);
  // Everything up to and including "?" is copied as it stands.
  std::string out(target.substr(0, question + 1));
  const std::string_view query = target.substr(question + 1);
  std::size_t start = 0;
  bool first = true;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos)
      end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    // One "&" is written back per pair, so empty pairs and the order survive.
    if (!first)
      out.push_back('&');
    first = false;
    const std::size_t equals = pair.find('=');
    // The raw name is compared in any case; its value becomes "***", and a pair without "=" is
    // kept whole.
    if (equals != std::string_view::npos && EqualsIgnoreCase(pair.substr(0, equals), "password"))
      out.append(pair.substr(0, equals)).append("=***");
    else
      out.append(pair);
    start = end + 1;
  }
  return out;
}

RangeAnswer ParseByteRange(std::string_view header, std::uint64_t size) {
  RangeAnswer answer;
  header = TrimBlanks(header);
  // No header: the default outcome, the whole file.
  if (header.empty())
    return answer;
  // From here on every early return answers 416.
  answer.outcome = RangeOutcome::kUnsatisfiable;
  if (!StartsWithIgnoreCase(header, "bytes="))
    return answer;
  const std::string_view ranges = TrimBlanks(header.substr(6));
  if (ranges.find(',') != std::string_view::npos) {
    // Several ranges: a server may send the whole file instead.
    answer.outcome = RangeOutcome::kWhole;
    return answer;
  }
  const std::size_t dash = ranges.find('-');
  // A file of size 0 has no byte to satisfy any range.
  if (dash == std::string_view::npos || size == 0)
    return answer;
  const std::string_view first_text = TrimBlanks(ranges.substr(0, dash));
  const std::string_view last_text = TrimBlanks(ranges.substr(dash + 1));
  if (first_text.empty()) {
    // A suffix: the last n bytes.
    const auto count = ParseUnsigned(last_text);
    if (!count || *count == 0)
      return answer;
    // With size 1000, "bytes=-300" gives {700, 300}; "bytes=-5000" is clamped to {0, 1000}.
    const std::uint64_t length = std::min(*count, size);
    answer.range = {size - length, length};
  } else {
    const auto first = ParseUnsigned(first_text);
    if (!first || *first >= size)
      return answer;
    std::uint64_t last = size - 1;
    if (!last_text.empty()) {
      const auto parsed = ParseUnsigned(last_text);
      if (!parsed || *parsed < *first)
        return answer;
      // With size 1000, "bytes=500-9999" and "bytes=500-" both give {500, 500}.
      last = std::min(*parsed, size - 1);
    }
    answer.range = {*first, last - *first + 1};
  }
  answer.outcome = RangeOutcome::kPartial;
  return answer;
}

std::int64_t RequireId(const QueryValues& values, const std::string& name) {
  const auto found = values.find(name);
  if (found == values.end() || found->second.empty())
    throw BadRequest("missing " + name);
  const auto value = ParseUnsigned(found->second);
  // Values above the int64 maximum are refused, so the cast below never wraps.
  if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    throw BadRequest(name + " must be a whole number");
  return static_cast<std::int64_t>(*value);
}

std::string ValueOr(const QueryValues& values, const std::string& name,
                    const std::string& fallback) {
  const auto found = values.find(name);
  // A present but empty value is returned as is, not the fallback.
  return found == values.end() ? fallback : found->second;
}

std::string CleanHost(std::string_view host) {
  host = TrimBlanks(host);
  // All or nothing: one disallowed character, such as "/" or an inner blank, empties the result
  // rather than being stripped.
  if (host.empty() || host.size() > 255)
    return std::string();
  for (const char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
    if (!ok)
      return std::string();
  }
  return std::string(host);
}

}  // namespace miravon::service
