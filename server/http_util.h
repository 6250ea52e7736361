// Small pieces of HTTP and markup handling for the stand-in service: a strict query parser,
// byte ranges, escaping for HTML and XML, the request log line with passwords masked.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace miravon::service {

// A request the service refuses as malformed; the reply is 400 with the message.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using QueryValues = std::map<std::string, std::string>;

// Percent-decodes one query or form value: "%XX" is a byte, "+" a blank. A "%" not followed by
// two hexadecimal digits, or a result that is not valid UTF-8, throws BadRequest.
std::string DecodeQueryValue(std::string_view text);

// The name=value pairs of a query or form body ("a=1&b=2"). The first of repeated names wins;
// a pair without "=" gives an empty value. Throws BadRequest for a malformed pair.
QueryValues ParseQuery(std::string_view query);

// The query part of a request target (after the first "?"), or empty.
std::string_view QueryOf(std::string_view target);

// Percent-encodes every byte but unreserved ASCII, for values placed in a URL.
std::string EncodeUrlValue(std::string_view text);

// The log form of a request target: the value of every "password" (any case) in the query is
// replaced by "***", so the log never holds one.
std::string MaskPasswords(std::string_view target);

// One byte range of a file of known size: the first byte and the count.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

enum class RangeOutcome {
  kWhole,          // no Range header, or several ranges: the whole file with 200
  kPartial,        // one satisfiable range: 206 with Content-Range
  kUnsatisfiable,  // malformed or outside the file: 416 with "bytes */size"
};

struct RangeAnswer {
  RangeOutcome outcome = RangeOutcome::kWhole;
  ByteRange range;
};

// Reads a Range header value ("bytes=a-b", "bytes=a-", "bytes=-n") against a file size.
RangeAnswer ParseByteRange(std::string_view header, std::uint64_t size);

// A value that must be a non-negative decimal integer; throws BadRequest naming the field.
std::int64_t RequireId(const QueryValues& values, const std::string& name);

// The value of a field, empty when absent.
std::string ValueOr(const QueryValues& values, const std::string& name,
                    const std::string& fallback = std::string());

// The Host header reduced to the characters a host and port may hold, so it can be written into
// replies; empty when it holds anything else.
std::string CleanHost(std::string_view host);

}  // namespace miravon::service
