#include "core/playback/compact_list_play.h"

#include <cstdint>
#include <string>

#include "core/library/compact_list.h"
#include "core/playback/player_session.h"

namespace miravon {

bool PlayCompactEntry(PlayerSession& session, TSongRecord* entry) {
  TMusicFileList& queue = session.NowPlaying();
  // The position in the queue itself, not a row number: rows shown before the queue changed
  // would put the cursor on another song.
  const std::int32_t position = queue.PositionOf(entry);
  if (position < 0)
    return false;
  // Copied first: playing may change what the observers show, never the entry, but the texts
  // are wanted as they were when the row was chosen.
  const std::string path = entry->FilePath.str();
  const std::string lyrics = entry->LrcFile.str();
  const std::string title = CompactPlayTitle(*entry);
  session.SetPlayingRecord(entry);
  queue.Select(entry);
  session.set_video_mode(false);
  session.PlayFile(path, title, lyrics);
  queue.SetIndex(position);
  return true;
}

}  // namespace miravon
