// The service's replies about a device: the key page (the device skin's address and the
// device's name), the point replies (the points that came with the device) and the charge
// reply (the account's new balance). Every reply is untrusted text; a shape that is not the
// expected one gives the failure value, never an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace miravon {

// The addresses of the device exchanges; key (the key page's access key, [Service] KeyPageKey)
// and device_id are percent-encoded.
std::string BonusPointsUrl(std::string_view host, std::string_view key,
                           std::string_view device_id);  // tag 3
std::string KeyPageUrl(std::string_view host, std::string_view key,
                       std::string_view device_id);  // tag 6
std::string PointQueryUrl(std::string_view host, std::string_view device_id);
std::string ChargeUrl(std::string_view host, std::string_view device_id);

// Line 1, without surrounding blanks, as a decimal number of points. 0 for an empty reply, a
// first line that is not a plain decimal number (hexadecimal, trailing text, overflow) and for
// a negative count.
std::int32_t ParseBonusPoints(std::string_view text) noexcept;

struct KeyPage {
  std::string skin_url;     // line 4, without surrounding blanks
  std::string device_name;  // line 5 without surrounding blanks; empty with four lines
  bool has_name = false;    // the reply had more than four lines
};

// Fewer than four lines give nothing. Lines 1 to 3 are not read.
std::optional<KeyPage> ParseKeyPage(std::string_view text);

// A skin address the program will fetch: "http://" or "https://", a host, and a last part
// (after the last "/") that is a plain file name with an extension and no query. Empty when the
// address is not one.
std::string SkinArchiveName(std::string_view url);

struct ChargeReply {
  enum class Kind { kNoReply, kFailed, kCharged };
  Kind kind = Kind::kNoReply;
  std::string balance;  // line 2 without surrounding blanks, when charged
};

// No first line: nothing happened. "-1" (blanks around it allowed): the charge failed.
// Anything else is a charge; line 2 is the new balance, kept only when it is a decimal number
// (otherwise the balance is empty and the points label is left alone).
ChargeReply ParseChargeReply(std::string_view text);

}  // namespace miravon
