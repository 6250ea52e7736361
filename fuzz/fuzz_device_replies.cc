// Feeds arbitrary bytes to the device replies: the point count, the key page, the skin address
// and the charge reply, and to the archive entry name rules. Nothing may crash, and what they
// accept must keep their promises (no negative points, a plain archive name, a skin file name
// without any folder).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/device_bonus/device_bonus_replies.h"
#include "core/device_bonus/skin_archive.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (ParseBonusPoints(bytes) < 0)
    std::abort();
  if (const auto page = ParseKeyPage(bytes)) {
    if (!page->has_name && !page->device_name.empty())
      std::abort();
    const std::string name = SkinArchiveName(page->skin_url);
    if (!name.empty() && (name.find('/') != std::string::npos || name.front() == '.' ||
                          name.find('.') == std::string::npos))
      std::abort();
  }
  const ChargeReply charge = ParseChargeReply(bytes);
  if (charge.kind != ChargeReply::Kind::kCharged && !charge.balance.empty())
    std::abort();
  const std::string decoded = DecodeEntryName(std::string(bytes), size % 2 == 0);
  const std::string plain = PlainSkinFileName(decoded);
  if (!plain.empty() &&
      (plain.find_first_of("/\\") != std::string::npos || plain == ".." || plain.front() == '.'))
    std::abort();
  return 0;
}
