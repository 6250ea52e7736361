// Feeds arbitrary bytes to the two song-list parsers: the play list of a play command and the
// user's online lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/service/reply_parsers.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const PlayListReply reply = ParsePlayList(bytes, "http://h/servlet/");
    int previous = -1;
    for (const PlayListSong& entry : reply.songs) {
      if (entry.index <= previous || entry.song.seconds < 0)
        std::abort();
      previous = entry.index;
    }
    if (!reply.songs.empty() && !reply.root_has_children)
      std::abort();
  } catch (const ReplyFormatError&) {
  }
  const UserPlayLists lists = ParseUserPlayLists(bytes);
  for (const ServiceSongList& list : lists.lists) {
    for (const ServiceSong& song : list.songs) {
      if (song.seconds < 0)
        std::abort();
    }
  }
  return 0;
}
