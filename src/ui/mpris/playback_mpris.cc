#include "ui/mpris/playback_mpris.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/library/play_queue.h"
#include "core/playback/play_object.h"
#include "core/playback/playback_control.h"

namespace miravon {

PlaybackMpris::PlaybackMpris(PlaybackControl& control, PlaybackMprisHooks hooks)
    : control_(control), hooks_(std::move(hooks)) {}

QString PlaybackMpris::PlaybackStatus() {
  switch (control_.play_state()) {
    case PlaybackControl::kPlaying:
      return QStringLiteral("Playing");
    case PlaybackControl::kPaused:
      return QStringLiteral("Paused");
    default:
      return QStringLiteral("Stopped");
  }
}

MprisTrack PlaybackMpris::CurrentTrack() {
  MprisTrack track;
  const std::string& path = control_.current_path();
  if (path != track_path_) {
    track_path_ = path;
    ++track_id_;
  }
  track.id = track_id_;
  if (path.empty())
    return track;
  track.title = QString::fromStdString(control_.title());
  if (TMusicFileList* queue = hooks_.now_playing ? hooks_.now_playing() : nullptr) {
    if (const TSongRecord* record = queue->Find(path)) {
      track.artist = QString::fromStdString(record->Singers.str());
      track.album = QString::fromStdString(record->Disc.str());
      if (track.title.isEmpty())
        track.title = QString::fromStdString(record->MusicName.str());
    }
  }
  const QString text = QString::fromStdString(path);
  track.url = text.startsWith('/') ? QUrl::fromLocalFile(text).toString() : text;
  track.length_us = control_.DurationMs() * 1000;
  return track;
}

qint64 PlaybackMpris::PositionUs() {
  return control_.PositionMs() * 1000;
}

double PlaybackMpris::Volume() {
  return hooks_.volume_position ? hooks_.volume_position() / 100.0 : 0.0;
}

void PlaybackMpris::SetVolume(double volume) {
  if (hooks_.set_volume_position) {
    hooks_.set_volume_position(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
  }
}

int PlaybackMpris::PlayMode() {
  TMusicFileList* queue = hooks_.now_playing ? hooks_.now_playing() : nullptr;
  return queue ? queue->Mode() : 0;
}

void PlaybackMpris::SetPlayMode(int mode) {
  TMusicFileList* queue = hooks_.now_playing ? hooks_.now_playing() : nullptr;
  if (!queue || mode < 0 || mode > 3)
    return;
  // The mode button steps 0, 1, 2, 3, 0: press it until the wanted mode shows.
  for (int i = 0; i < 4 && queue->Mode() != mode; ++i)
    control_.PlayModeClick();
}

bool PlaybackMpris::CanSeek() {
  return control_.player() != nullptr && control_.play_state() != PlaybackControl::kStopped;
}

void PlaybackMpris::Play() {
  if (control_.play_state() != PlaybackControl::kPlaying)
    control_.PlayClick();
}

void PlaybackMpris::Pause() {
  if (control_.play_state() == PlaybackControl::kPlaying)
    control_.PausePlayback();
}

void PlaybackMpris::PlayPause() {
  if (control_.play_state() == PlaybackControl::kPlaying) {
    control_.PausePlayback();
  } else {
    control_.PlayClick();
  }
}

void PlaybackMpris::Stop() {
  control_.StopPlayback();
}
void PlaybackMpris::Next() {
  control_.PlayNext();
}
void PlaybackMpris::Previous() {
  control_.PlayPrevious();
}

void PlaybackMpris::SetPositionUs(qint64 position) {
  control_.SeekToMs(position / 1000);
}

void PlaybackMpris::OpenUri(const QString& uri) {
  const QUrl url(uri);
  const QString path = url.isLocalFile() ? url.toLocalFile() : uri;
  if (path.isEmpty() || !hooks_.add_and_play)
    return;
  hooks_.add_and_play({path.toStdString()});
}

void PlaybackMpris::Raise() {
  if (hooks_.raise)
    hooks_.raise();
}

void PlaybackMpris::Quit() {
  if (hooks_.quit)
    hooks_.quit();
}

}  // namespace miravon
