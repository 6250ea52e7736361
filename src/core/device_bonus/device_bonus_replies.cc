/*
 * Builds the service addresses for a device's key page, bonus points, point query and charge, each
 * from the host and percent-encoded values passed to ServiceUrl, and reads the matching plain-text
 * replies. Each parser splits the reply with SplitReplyLines and trims only the line it reads. On
 * any unexpected shape it falls back to a neutral value: 0, nullopt, an empty string or kNoReply.
 * SkinArchiveName checks a skin address before it is fetched and yields its last path part when
 * that is a plain file name with an extension.
 */
#include "core/device_bonus/device_bonus_replies.h"

#include <vector>

#include "core/service/reply_parsers.h"
#include "core/service/url_encode.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Accepts one optional sign followed by at least one ASCII digit, so "-12" and "+7" pass while "",
// "-" and "1a" fail; it says nothing about range, which callers bound themselves.
bool IsDecimal(std::string_view text) noexcept {
  std::size_t i = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+'))
    i = 1;
  // Empty text or a lone sign has no digits to check.
  if (i == text.size())
    return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
  }
  return true;
}

}  // namespace

std::string BonusPointsUrl(std::string_view host, std::string_view key,
                           std::string_view device_id) {
  // Both the access key and the device id pass through UrlEncode before they are joined into the
  // query.
  return ServiceUrl(host,
                    "/key.html?key=" + UrlEncode(key) + "&op=40MID&MID=" + UrlEncode(device_id));
}

std::string KeyPageUrl(std::string_view host, std::string_view key, std::string_view device_id) {
  return ServiceUrl(host, "/key.html?key=" + UrlEncode(key) + "&MID=" + UrlEncode(device_id));
}

std::string PointQueryUrl(std::string_view host, std::string_view device_id) {
  // Here the device id itself goes in the key parameter, not the access key.
  return ServiceUrl(host, "/servlet/PlayerPoint?op=query&key=" + UrlEncode(device_id));
}

std::string ChargeUrl(std::string_view host, std::string_view device_id) {
  return ServiceUrl(host, "/servlet/PlayerPoint?op=add&key=" + UrlEncode(device_id));
}

std::int32_t ParseBonusPoints(std::string_view text) noexcept {
  try {
    const std::vector<std::string> lines = SplitReplyLines(text);
    if (lines.empty())
      return 0;
    const std::string_view first = TrimBlanks(lines.front());
    if (!IsDecimal(first))
      return 0;
    // IsDecimal has already refused sign-only and non-digit text, so value_or(0) only covers a
    // number ParseInt32 cannot give, such as "3000000000".
    const std::int32_t points = ParseInt32(first).value_or(0);
    // Zero and negative counts both become 0, e.g. "-5" gives 0.
    return points > 0 ? points : 0;
  } catch (...) {  // only an allocation can fail here
    return 0;
  }
}

std::optional<KeyPage> ParseKeyPage(std::string_view text) {
  const std::vector<std::string> lines = SplitReplyLines(text);
  // Lines index from 0, so lines[3] is the fourth line of the reply.
  if (lines.size() < 4)
    return std::nullopt;
  KeyPage page;
  page.skin_url = std::string(TrimBlanks(lines[3]));
  // Any fifth line, even a blank one, sets has_name, so device_name may be empty while has_name is
  // true.
  if (lines.size() > 4) {
    page.has_name = true;
    page.device_name = std::string(TrimBlanks(lines[4]));
  }
  return page;
}

std::string SkinArchiveName(std::string_view url) {
  std::string_view rest;
  if (StartsWithIgnoreCase(url, "http://"))
    rest = url.substr(7);
  else if (StartsWithIgnoreCase(url, "https://"))
    rest = url.substr(8);
  else
    return {};
  const std::size_t slash = rest.find('/');
  // A slash at 0 means nothing stands between the scheme and the path, so there is no host; npos
  // means there is no path at all.
  if (slash == 0 || slash == std::string_view::npos)
    return {};
  const std::string_view name = rest.substr(rest.rfind('/') + 1);
  if (name.empty() || name.size() > 200 || name.front() == '.')
    return {};
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes, space, DEL, '\\', '?', '#', '%' and ':' all refuse the name, so "a.zip?x=1"
    // gives an empty result.
    if (byte <= 0x20 || c == '\\' || c == '?' || c == '#' || c == '%' || c == ':' || byte == 0x7f)
      return {};
  }
  const std::size_t dot = name.rfind('.');
  // The dot must be neither first nor last: "skin.zip" passes, while "skin." and "skin" do not.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
    return {};
  return std::string(name);
}

ChargeReply ParseChargeReply(std::string_view text) {
  const std::vector<std::string> lines = SplitReplyLines(text);
  ChargeReply reply;
  if (lines.empty())
    return reply;
  // Only the first line decides failure, and blanks around "-1" still count as "-1".
  if (TrimBlanks(lines[0]) == "-1") {
    reply.kind = ChargeReply::Kind::kFailed;
    return reply;
  }
  reply.kind = ChargeReply::Kind::kCharged;
  if (lines.size() > 1) {
    const std::string_view balance = TrimBlanks(lines[1]);
    // The 18-character cap, sign included, keeps any accepted balance within a signed 64-bit
    // integer (at most 999999999999999999).
    if (IsDecimal(balance) && balance.size() <= 18)
      reply.balance = std::string(balance);
  }
  return reply;
}

}  // namespace miravon
