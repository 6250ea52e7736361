/*
 * Percent-encoding for query values and the building of service addresses. UrlEncode escapes every
 * byte outside a small kept set and writes a blank as "+". QueryValueAsItAppears passes
 * already-encoded text through and escapes only bytes that could end or split the query. Both
 * write their escapes through AppendPercentEscape, and ServiceUrl joins a host and a path with no
 * checks.
 */
#include "core/service/url_encode.h"

namespace miravon {

void AppendPercentEscape(std::string& out, unsigned char byte, bool upper_case) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  const char* digits = upper_case ? kUpper : kLower;
  out.push_back('%');
  // The high nibble comes first, then the low one; for example, byte 0xE4 gives "%e4", or "%E4"
  // with upper_case.
  out.push_back(digits[byte >> 4]);
  out.push_back(digits[byte & 15]);
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  // Only the best case is reserved; each escaped byte takes three characters, so the string may
  // grow up to three times.
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '!' || byte == '$' || byte == '\'' ||
                      byte == '(' || byte == ')' || byte == '*' || byte == '-' || byte == '.' ||
                      byte == '_' || byte == '@';
    if (kept) {
      out.push_back(c);
    } else if (byte == ' ') {
      // Since "+" is not in the kept set, a literal "+" in the text becomes "%2b" and cannot be
      // mistaken for an encoded blank.
      out.push_back('+');
    } else {
      AppendPercentEscape(out, byte);
    }
  }
  return out;
}

std::string QueryValueAsItAppears(std::string_view value) {
  // Bytes no address holds, and "&", which would end the value and start another field.
  static constexpr std::string_view kNeverInAddress = "\"#&<>\\^`{|}";
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Keeps bytes 0x21 to 0x7E apart from the listed ones, so "%" and the escapes already in the
    // value pass unchanged. A blank becomes "%20" here, not "+".
    if (byte > ' ' && byte < 0x7f && kNeverInAddress.find(c) == std::string_view::npos) {
      out.push_back(c);
    } else {
      AppendPercentEscape(out, byte);
    }
  }
  return out;
}

std::string ServiceUrl(std::string_view host, std::string_view path_and_query) {
  std::string url = "http://";
  url += host;
  url += path_and_query;
  return url;
}

}  // namespace miravon
