#include "core/playback/player_state_keeper.h"

#include "core/base/settings.h"
#include "core/playback/player_session.h"

namespace miravon {

PlayerStateKeeper::PlayerStateKeeper(PlayerSession& session, std::string settings_path, int volume,
                                     int mode)
    : session_(session), path_(std::move(settings_path)), saved_volume_(volume), saved_mode_(mode) {
  session_.SetVolume(volume);
  session_.SetPlayMode(mode);
  // What the session took (it clamps) is what the file is compared with.
  saved_volume_ = session_.volume();
  saved_mode_ = session_.play_mode();
  session_.AddObserver(this);
}

PlayerStateKeeper::~PlayerStateKeeper() {
  session_.RemoveObserver(this);
  Save();
}

void PlayerStateKeeper::Save() {
  const int volume = session_.volume();
  const int mode = session_.play_mode();
  if (volume == saved_volume_ && mode == saved_mode_)
    return;
  // A failed write keeps the old values in the file; the next change tries again.
  if (SavePlayerState(path_, volume, mode)) {
    saved_volume_ = volume;
    saved_mode_ = mode;
  }
}

void PlayerStateKeeper::OnPlayModeChanged(int) {
  Save();
}

void PlayerStateKeeper::OnTrackChanged(const TrackInfo&) {
  Save();
}

}  // namespace miravon
