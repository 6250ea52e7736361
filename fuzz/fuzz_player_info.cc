// Feeds arbitrary bytes to the "PlayerInfo" parser and the face picture's file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/service/reply_parsers.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto reply = ParsePlayerInfo(bytes);
    if (!reply)
      return 0;
    CommunityLinks links;
    reply->ApplyTo(links);
    if (reply->face_url) {
      const std::string path = FacePicturePath("/faces/", "nick", *reply->face_url);
      // The picture always lands directly in the face folder.
      if (path.rfind("/faces/", 0) != 0 || path.find('/', 7) != std::string::npos)
        std::abort();
    }
  } catch (const ReplyFormatError&) {
  }
  return 0;
}
