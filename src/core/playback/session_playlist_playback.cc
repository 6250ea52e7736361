/*
 * Passes each playlist request straight to the one player session, so the playlist window goes
 * through the same operations, observers and once-per-operation notification as the transport bar.
 */
#include "core/playback/session_playlist_playback.h"

#include "core/playback/player_session.h"

namespace miravon {

void SessionPlaylistPlayback::PlayEntry(TSongRecord* entry) {
  session_.PlayEntry(entry);
}

void SessionPlaylistPlayback::PlayPath(const std::string& path) {
  // PlayFile with only a path keeps the title set by the last SetTitle, so the title must be set
  // before the path is played.
  session_.PlayFile(path);
}

void SessionPlaylistPlayback::Stop() {
  session_.Stop();
}

void SessionPlaylistPlayback::PlayPause() {
  session_.PlayPause();
}

std::string SessionPlaylistPlayback::CurrentPath() const {
  return session_.current_path();
}

void SessionPlaylistPlayback::SetTitle(const std::string& title) {
  session_.SetTitle(title);
}

bool SessionPlaylistPlayback::IsPlaying() const {
  return session_.PlayerPlaying();
}

void SessionPlaylistPlayback::LyricAttached(const std::string& lrc_path) {
  session_.AttachLyrics(lrc_path);
}

void SessionPlaylistPlayback::TagsEdited(const std::string& path, const TSongTags& tags) {
  session_.ApplyTagEdits(path, tags);
}

}  // namespace miravon
