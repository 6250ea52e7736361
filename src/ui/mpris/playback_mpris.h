// The player as MPRIS sees it: every call goes through the same playback operations as the
// main window's buttons.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/mpris/mpris_service.h"

namespace miravon {

class PlaybackControl;
class TMusicFileList;

struct PlaybackMprisHooks {
  std::function<TMusicFileList*()> now_playing;
  // Adds files to the now-playing list and plays the first, as a drop of them does.
  std::function<void(const std::vector<std::string>&)> add_and_play;
  std::function<int()> volume_position;          // the volume bar, 0 to 100
  std::function<void(int)> set_volume_position;  // moves the bar (which sets the volume)
  std::function<void()> raise;
  std::function<void()> quit;
};

class PlaybackMpris final : public MprisPlayer {
 public:
  PlaybackMpris(PlaybackControl& control, PlaybackMprisHooks hooks);

  QString PlaybackStatus() override;
  MprisTrack CurrentTrack() override;
  qint64 PositionUs() override;
  double Volume() override;
  void SetVolume(double volume) override;
  int PlayMode() override;
  void SetPlayMode(int mode) override;
  bool CanSeek() override;
  void Play() override;
  void Pause() override;
  void PlayPause() override;
  void Stop() override;
  void Next() override;
  void Previous() override;
  void SetPositionUs(qint64 position) override;
  void OpenUri(const QString& uri) override;
  void Raise() override;
  void Quit() override;

 private:
  PlaybackControl& control_;
  PlaybackMprisHooks hooks_;
  std::string track_path_;
  int track_id_ = 0;
};

}  // namespace miravon
