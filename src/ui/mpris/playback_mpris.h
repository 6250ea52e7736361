// The player session as MPRIS sees it: every call goes through the session's operations, the
// same ones the windows' buttons use, and what the session tells its observers reaches the
// desktop as PropertiesChanged and Seeked.
//
// Threads: main thread only.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/playback/player_observer.h"
#include "ui/mpris/mpris_service.h"

namespace miravon {

class PlayerSession;

struct PlaybackMprisHooks {
  // Adds files to the now-playing list and plays the first, as a drop of them does.
  std::function<void(const std::vector<std::string>&)> add_and_play;
  // Runs a "peloplayer///" command link handed over as a URI (a service page's link opened
  // outside the program).
  std::function<void(const std::string&)> command_link;
  std::function<void()> raise;
  std::function<void()> quit;
  // What the media framework can read: http and https addresses (the root asks the framework
  // for an http source, when a desktop client first asks), and the MIME types of the files it
  // decodes.
  std::function<bool()> http_playable;
  QStringList mime_types{QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"),
                         QStringLiteral("audio/wav")};
};

class PlaybackMpris final : public MprisPlayer, private PlayerObserver {
 public:
  // Observes the session until destroyed.
  PlaybackMpris(PlayerSession& session, PlaybackMprisHooks hooks);
  ~PlaybackMpris() override;

  QStringList SupportedUriSchemes() override;
  QStringList SupportedMimeTypes() override;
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
  // PlayerObserver: one announcement per operation of the session.
  void OnSettled() override { TellChanged(); }
  void OnSeeked(std::int64_t position_ms) override { TellSeeked(position_ms * 1000); }

  PlayerSession& session_;
  PlaybackMprisHooks hooks_;
};

}  // namespace miravon
