// Feeds arbitrary addresses to the command-link grammar: every parsed address is one the
// browsers cancel, and its values (empty ones included) never break out of their query place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/service/command_link.h"
#include "core/service/request_channel.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  const auto link = ParseCommandLink(address);
  if (link) {
    if (!IsCommandLinkAddress(address))
      std::abort();
    const std::string url = CommandLinkServiceUrl(*link, "h");
    // Values never break out of their query place.
    if (url.find_first_of("# ") != std::string::npos ||
        url.find('&', url.find('&') + 1) != std::string::npos)
      std::abort();
  }
  // The same bytes as a request-queue entry.
  if (const auto entry = ParseRequestEntry(address)) {
    if (entry->url.empty())
      std::abort();
  }
  return 0;
}
