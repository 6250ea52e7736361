#include "ui/mpris/playback_mpris.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/library/play_queue.h"
#include "core/playback/play_object.h"
#include "core/playback/playback_control.h"
#include "core/playback/player_session.h"

namespace miravon {
namespace {

QString StatusText(PlayState state) {
  switch (state) {
    case PlayState::kPlaying:
      return QStringLiteral("Playing");
    case PlayState::kPaused:
      return QStringLiteral("Paused");
    default:
      return QStringLiteral("Stopped");
  }
}

int VolumePositionFor(double volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
}

}  // namespace

// The transitional player over a PlaybackControl that a window owns.
class PlaybackMpris::OverControl {
 public:
  OverControl(PlaybackControl& control, const PlaybackMprisHooks& hooks)
      : control_(control), hooks_(hooks) {}

  PlayState State() const {
    switch (control_.play_state()) {
      case PlaybackControl::kPlaying:
        return PlayState::kPlaying;
      case PlaybackControl::kPaused:
        return PlayState::kPaused;
      default:
        return PlayState::kStopped;
    }
  }

  MprisTrack CurrentTrack() {
    MprisTrack track;
    const std::string& path = control_.current_path();
    if (path.empty())
      return track;
    if (path != track_path_) {
      track_path_ = path;
      ++track_id_;
    }
    track.id = track_id_;
    track.title = QString::fromStdString(control_.title());
    if (TMusicFileList* queue = Queue()) {
      if (const TSongRecord* record = queue->Find(path)) {
        track.artist = QString::fromStdString(record->Singers.str());
        track.album = QString::fromStdString(record->Disc.str());
        if (track.title.isEmpty())
          track.title = QString::fromStdString(record->MusicName.str());
      }
    }
    track.url = UriForPath(QString::fromStdString(path));
    track.length_us = control_.DurationMs() * 1000;
    return track;
  }

  TMusicFileList* Queue() const { return hooks_.now_playing ? hooks_.now_playing() : nullptr; }

  PlaybackControl& control_;
  const PlaybackMprisHooks& hooks_;
  std::string track_path_;
  int track_id_ = 0;
};

PlaybackMpris::PlaybackMpris(PlayerSession& session, PlaybackMprisHooks hooks)
    : session_(&session), hooks_(std::move(hooks)) {
  session_->AddObserver(this);
}

PlaybackMpris::PlaybackMpris(PlaybackControl& control, PlaybackMprisHooks hooks)
    : hooks_(std::move(hooks)) {
  over_control_ = std::make_unique<OverControl>(control, hooks_);
}

PlaybackMpris::~PlaybackMpris() {
  if (session_)
    session_->RemoveObserver(this);
}

QStringList PlaybackMpris::SupportedUriSchemes() {
  QStringList schemes{QStringLiteral("file")};
  if (hooks_.http_playable)
    schemes << QStringLiteral("http") << QStringLiteral("https");
  return schemes;
}

QStringList PlaybackMpris::SupportedMimeTypes() {
  return hooks_.mime_types;
}

QString PlaybackMpris::PlaybackStatus() {
  return StatusText(over_control_ ? over_control_->State() : session_->state());
}

MprisTrack PlaybackMpris::CurrentTrack() {
  if (over_control_)
    return over_control_->CurrentTrack();
  const TrackInfo& info = session_->track();
  MprisTrack track;
  track.id = info.generation;
  if (info.generation == 0)
    return track;
  track.title = QString::fromStdString(info.title);
  track.artist = QString::fromStdString(info.artist);
  track.album = QString::fromStdString(info.album);
  track.url = UriForPath(QString::fromStdString(info.path));
  track.length_us = info.duration_ms * 1000;
  return track;
}

qint64 PlaybackMpris::PositionUs() {
  return (over_control_ ? over_control_->control_.PositionMs() : session_->PositionMs()) * 1000;
}

double PlaybackMpris::Volume() {
  if (over_control_)
    return hooks_.volume_position ? hooks_.volume_position() / 100.0 : 0.0;
  return session_->volume() / 100.0;
}

void PlaybackMpris::SetVolume(double volume) {
  if (!over_control_) {
    session_->SetVolume(VolumePositionFor(volume));
  } else if (hooks_.set_volume_position) {
    hooks_.set_volume_position(VolumePositionFor(volume));
  }
}

int PlaybackMpris::PlayMode() {
  if (!over_control_)
    return session_->play_mode();
  TMusicFileList* queue = over_control_->Queue();
  return queue ? queue->Mode() : 0;
}

void PlaybackMpris::SetPlayMode(int mode) {
  if (!over_control_) {
    session_->SetPlayMode(mode);
    return;
  }
  TMusicFileList* queue = over_control_->Queue();
  if (!queue || mode < 0 || mode > 3)
    return;
  // The mode button steps 0, 1, 2, 3, 0: press it until the wanted mode shows.
  for (int i = 0; i < 4 && queue->Mode() != mode; ++i)
    over_control_->control_.PlayModeClick();
}

bool PlaybackMpris::CanSeek() {
  if (!over_control_)
    return session_->CanSeek();
  return over_control_->control_.player() != nullptr &&
         over_control_->State() != PlayState::kStopped;
}

void PlaybackMpris::Play() {
  if (!over_control_) {
    if (session_->state() != PlayState::kPlaying)
      session_->PlayClick();
  } else if (over_control_->State() != PlayState::kPlaying) {
    over_control_->control_.PlayClick();
  }
}

void PlaybackMpris::Pause() {
  if (!over_control_) {
    session_->Pause();
  } else if (over_control_->State() == PlayState::kPlaying) {
    over_control_->control_.PausePlayback();
  }
}

void PlaybackMpris::PlayPause() {
  if (!over_control_) {
    session_->PlayPause();
  } else if (over_control_->State() == PlayState::kPlaying) {
    over_control_->control_.PausePlayback();
  } else {
    over_control_->control_.PlayClick();
  }
}

void PlaybackMpris::Stop() {
  if (over_control_) {
    over_control_->control_.StopPlayback();
  } else {
    session_->Stop();
  }
}

void PlaybackMpris::Next() {
  if (over_control_) {
    over_control_->control_.PlayNext();
  } else {
    session_->PlayNext();
  }
}

void PlaybackMpris::Previous() {
  if (over_control_) {
    over_control_->control_.PlayPrevious();
  } else {
    session_->PlayPrevious();
  }
}

void PlaybackMpris::SetPositionUs(qint64 position) {
  if (!over_control_) {
    session_->SeekToMs(position / 1000);  // the session tells the seek
    return;
  }
  over_control_->control_.SeekToMs(position / 1000);
  TellSeeked(PositionUs());
}

void PlaybackMpris::OpenUri(const QString& uri) {
  const QUrl url(uri);
  if (!url.isValid() || !SupportedUriSchemes().contains(url.scheme().toLower()))
    return;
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
