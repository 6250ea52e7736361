// Keeps the volume and the play mode across runs: restores them into the player session from
// the settings file at start, and writes them back when they change. A play-mode change is
// written at once; the volume moves many times while its bar is dragged, so it is written with
// the next song, the next mode change or when the keeper goes (the program's orderly end).
// Everything runs on the main thread, with the session.
#pragma once

#include <string>

#include "core/playback/player_observer.h"

namespace miravon {

class PlayerSession;

class PlayerStateKeeper final : private PlayerObserver {
 public:
  // Sets the session to the stored volume and mode, then follows it.
  PlayerStateKeeper(PlayerSession& session, std::string settings_path, int volume, int mode);
  ~PlayerStateKeeper() override;
  PlayerStateKeeper(const PlayerStateKeeper&) = delete;
  PlayerStateKeeper& operator=(const PlayerStateKeeper&) = delete;

  // Writes what differs from the file now.
  void Save();

 private:
  void OnPlayModeChanged(int mode) override;
  void OnTrackChanged(const TrackInfo&) override;

  PlayerSession& session_;
  std::string path_;
  int saved_volume_;
  int saved_mode_;
};

}  // namespace miravon
