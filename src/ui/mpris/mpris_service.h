// The player on the desktop's session bus as org.mpris.MediaPlayer2.miravon (MPRIS 2.2), so that
// media keys, desktop media controls and playerctl work. Every call acts through the program's
// own playback operations, which the player side provides through MprisPlayer.
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace miravon {

struct MprisTrack {
  QString title;
  QString artist;
  QString album;
  QString url;
  qint64 length_us = 0;
  int id = 0;  // changes with every new song
};

// What the program offers; implemented by the playback control of the main window.
class MprisPlayer {
 public:
  virtual ~MprisPlayer() = default;
  virtual QString PlaybackStatus() = 0;  // "Playing", "Paused" or "Stopped"
  virtual MprisTrack CurrentTrack() = 0;
  virtual qint64 PositionUs() = 0;
  virtual double Volume() = 0;  // 0 to 1
  virtual void SetVolume(double volume) = 0;
  virtual int PlayMode() = 0;  // the play queue's mode, 0 to 3
  virtual void SetPlayMode(int mode) = 0;
  virtual bool CanSeek() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void PlayPause() = 0;
  virtual void Stop() = 0;
  virtual void Next() = 0;
  virtual void Previous() = 0;
  virtual void SetPositionUs(qint64 position) = 0;
  virtual void OpenUri(const QString& uri) = 0;
  virtual void Raise() = 0;
  virtual void Quit() = 0;
};

// The play modes as MPRIS sees them: 0 in order (LoopStatus None), 1 looping (Playlist),
// 2 random (Shuffle, looping through cycles), 3 one song again and again (Track).
QString LoopStatusForMode(int mode);
bool ShuffleForMode(int mode);
int ModeForLoopStatus(const QString& loop_status, int current_mode);
int ModeForShuffle(bool shuffle, int current_mode);

class MprisService : public QObject {
  Q_OBJECT

 public:
  explicit MprisService(MprisPlayer& player, QObject* parent = nullptr);
  ~MprisService() override;

  // Registers the service name and the object; false when the session bus is not there or the
  // name is taken.
  bool Register();
  bool registered() const { return registered_; }

  // Tell the desktop what changed (emits PropertiesChanged with the current values).
  void NotifyPlaybackChanged();
  void NotifyTrackChanged();
  void NotifySeeked();

  MprisPlayer& player() { return player_; }
  QVariantMap MetadataMap();

 private:
  void EmitChanged(const QString& interface, const QVariantMap& changed);

  MprisPlayer& player_;
  bool registered_ = false;
};

}  // namespace miravon
