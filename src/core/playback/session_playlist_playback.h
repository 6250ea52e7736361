// The playlist's way to playback, bound over the player session: the playlist window plays,
// stops and gives lyric files through the same operations as the transport bar.
#pragma once

#include <string>

#include "core/library/playlist_controller.h"

namespace miravon {

class PlayerSession;

class SessionPlaylistPlayback final : public PlaylistPlayback {
 public:
  explicit SessionPlaylistPlayback(PlayerSession& session) : session_(session) {}

  void PlayEntry(TSongRecord* entry) override;
  void PlayPath(const std::string& path) override;
  void Stop() override;
  void PlayPause() override;
  std::string CurrentPath() const override;
  void SetTitle(const std::string& title) override;
  bool IsPlaying() const override;
  void LyricAttached(const std::string& lrc_path) override;
  void TagsEdited(const std::string& path, const TSongTags& tags) override;

 private:
  PlayerSession& session_;
};

}  // namespace miravon
