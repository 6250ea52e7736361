/*
 * Adapts the player session to MprisPlayer. Reads turn session state into MPRIS units:
 * milliseconds become microseconds, the 0–100 volume becomes 0–1, and the play state becomes a
 * status word. Commands go to the session's own operations. Raising the window, quitting, opening
 * files and command links go through the hooks given at construction instead. The object observes
 * the session from construction to destruction, and the session's settle and seek notices reach
 * the service listener.
 */
#include "ui/mpris/playback_mpris.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/playback/player_session.h"
#include "core/service/command_link.h"

namespace miravon {
namespace {

// Any state other than playing or paused, including values not listed, reads as "Stopped".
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

PlaybackMpris::PlaybackMpris(PlayerSession& session, PlaybackMprisHooks hooks)
    : session_(session), hooks_(std::move(hooks)) {
  session_.AddObserver(this);
}

PlaybackMpris::~PlaybackMpris() {
  session_.RemoveObserver(this);
}

// Worked out again at every call: "file" always, and http and https only while the hook is set and
// answers true.
QStringList PlaybackMpris::SupportedUriSchemes() {
  QStringList schemes{QStringLiteral("file")};
  if (hooks_.http_playable && hooks_.http_playable())
    schemes << QStringLiteral("http") << QStringLiteral("https");
  return schemes;
}

QStringList PlaybackMpris::SupportedMimeTypes() {
  return hooks_.mime_types;
}

QString PlaybackMpris::PlaybackStatus() {
  return StatusText(session_.state());
}

MprisTrack PlaybackMpris::CurrentTrack() {
  const TrackInfo& info = session_.track();
  MprisTrack track;
  track.id = info.generation;
  // Generation 0 means no song has opened, so the track goes back with id 0, empty texts and
  // length 0.
  if (info.generation == 0)
    return track;
  track.title = QString::fromStdString(info.title);
  track.artist = QString::fromStdString(info.artist);
  track.album = QString::fromStdString(info.album);
  track.url = UriForPath(QString::fromStdString(info.path));
  // Milliseconds become microseconds: a song of 215000 ms gives 215000000.
  track.length_us = info.duration_ms * 1000;
  return track;
}

qint64 PlaybackMpris::PositionUs() {
  return session_.PositionMs() * 1000;
}

double PlaybackMpris::Volume() {
  // Divides by 100, the inverse of VolumePositionFor.
  return session_.volume() / 100.0;
}

void PlaybackMpris::SetVolume(double volume) {
  session_.SetVolume(VolumePositionFor(volume));
}

int PlaybackMpris::PlayMode() {
  return session_.play_mode();
}

void PlaybackMpris::SetPlayMode(int mode) {
  session_.SetPlayMode(mode);
}

bool PlaybackMpris::CanSeek() {
  return session_.CanSeek();
}

void PlaybackMpris::Play() {
  // PlayClick runs only when not already playing, so Play while playing changes nothing.
  if (session_.state() != PlayState::kPlaying)
    session_.PlayClick();
}

void PlaybackMpris::Pause() {
  session_.Pause();
}

void PlaybackMpris::PlayPause() {
  session_.PlayPause();
}

void PlaybackMpris::Stop() {
  session_.Stop();
}

void PlaybackMpris::Next() {
  session_.PlayNext();
}

void PlaybackMpris::Previous() {
  session_.PlayPrevious();
}

void PlaybackMpris::SetPositionUs(qint64 position) {
  // Integer division truncates toward zero, so 1999 µs seeks to 1 ms.
  session_.SeekToMs(position / 1000);  // the session tells the seek
}

void PlaybackMpris::OpenUri(const QString& uri) {
  // A command link is no address of a song: "peloplayer///play/song/12/1" has no scheme.
  if (const std::string text = uri.toStdString(); IsCommandLinkAddress(text)) {
    if (hooks_.command_link)
      hooks_.command_link(text);
    return;
  }
  const QUrl url(uri);
  // The scheme is compared lower-cased, so "FILE:" passes too. Since SupportedUriSchemes is asked
  // again here, http is refused while the hook says it cannot play. Unsupported or invalid URIs
  // are dropped silently.
  if (!url.isValid() || !SupportedUriSchemes().contains(url.scheme().toLower()))
    return;
  // A local file becomes its path; any other accepted URI goes on as the text the client sent.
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
