// Percent-encoding of values placed in a service query, and the service addresses built from a
// host and a path.
#pragma once

#include <string>
#include <string_view>

namespace miravon {

// Byte by byte: ASCII letters, digits and ! $ ' ( ) * - . _ @ are kept, a blank becomes "+",
// every other byte (UTF-8 bytes included) becomes "%" and two lower-case hex digits.
std::string UrlEncode(std::string_view text);

// A value taken out of an address (a command link's), placed in a query as it stands: it is
// already encoded, so "%" and every other byte an address may hold are kept. Only the bytes no
// address holds (control characters, blanks, non-ASCII bytes, and " # < > \ ^ ` { | }) and "&"
// become "%" and two lower-case hex digits, so that the value can neither end the address, add
// a field to the query, nor break the request line.
std::string QueryValueAsItAppears(std::string_view value);

// Appends "%" and the byte's two hex digits, lower-case unless upper_case.
void AppendPercentEscape(std::string& out, unsigned char byte, bool upper_case = false);

// "http://" + host + path_and_query; path_and_query starts with "/".
std::string ServiceUrl(std::string_view host, std::string_view path_and_query);

}  // namespace miravon
