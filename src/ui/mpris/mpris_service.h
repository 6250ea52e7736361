// The player on the desktop's session bus as org.mpris.MediaPlayer2.miravon (MPRIS 2.2), so that
// media keys, desktop media controls and playerctl work. Every call acts through the program's
// own playback operations, which the player side provides through MprisPlayer.
//
// Clients get one PropertiesChanged per change: the service keeps the values it last announced
// and sends only those that differ, all in one signal, when the player says it changed. Method
// calls and property writes return at once and act on the next turn of the main loop, so no
// message box or long operation ever runs inside a D-Bus call.
//
// Threads: main thread only (Qt delivers D-Bus calls there).
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace miravon {

struct MprisTrack {
  QString title;
  QString artist;
  QString album;
  QString url;
  qint64 length_us = 0;
  int id = 0;  // changes with every new song; 0 when no song has opened
};

// What the program offers; implemented over the player session.
class MprisPlayer {
 public:
  // The service listens here for what the player reports.
  class Listener {
   public:
    virtual ~Listener() = default;
    // Something the properties show may have changed: announce what did.
    virtual void PlayerChanged() = 0;
    virtual void PlayerSeeked(qint64 position_us) = 0;
  };

  virtual ~MprisPlayer() = default;
  void SetListener(Listener* listener) noexcept { listener_ = listener; }

  // What plays: the URI schemes and the MIME types a client may hand to OpenUri.
  virtual QStringList SupportedUriSchemes() { return {QStringLiteral("file")}; }
  virtual QStringList SupportedMimeTypes() { return {}; }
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

 protected:
  void TellChanged() {
    if (listener_)
      listener_->PlayerChanged();
  }
  void TellSeeked(qint64 position_us) {
    if (listener_)
      listener_->PlayerSeeked(position_us);
  }

 private:
  Listener* listener_ = nullptr;
};

// The play modes as MPRIS sees them: 0 in order (LoopStatus None), 1 looping (Playlist),
// 2 random (Shuffle, looping through cycles), 3 one song again and again (Track).
QString LoopStatusForMode(int mode);
bool ShuffleForMode(int mode);
int ModeForLoopStatus(const QString& loop_status, int current_mode);
int ModeForShuffle(bool shuffle, int current_mode);

// A local path as a percent-encoded file URI; a URL as it is, encoded where it needs to be.
QString UriForPath(const QString& path);

class MprisService : public QObject, private MprisPlayer::Listener {
  Q_OBJECT

 public:
  explicit MprisService(MprisPlayer& player, QObject* parent = nullptr);
  ~MprisService() override;

  // Registers the service name and the object; false when the session bus is not there or the
  // name is taken.
  bool Register();
  // Leaves the bus (the name and the object) at once; a program that is closing does this
  // first, so that a start made meanwhile finds no running copy to hand its files to.
  void Unregister();
  bool registered() const { return registered_; }

  // Announces the player's properties that differ from what was last announced, in one
  // PropertiesChanged; nothing when none differs.
  void PublishChanges();
  // The same; kept for callers that say what kind of change they saw.
  void NotifyPlaybackChanged() { PublishChanges(); }
  void NotifyTrackChanged() { PublishChanges(); }
  // Emits Seeked with the player's position now.
  void NotifySeeked();

  MprisPlayer& player() { return player_; }
  QVariantMap MetadataMap();
  // The player interface's properties that change while the program runs.
  QVariantMap ChangingProperties();
  // Runs a call from the bus on the next turn of the main loop.
  void Later(std::function<void()> work);

  static QString TrackPath(int id);

 private:
  void PlayerChanged() override { PublishChanges(); }
  void PlayerSeeked(qint64 position_us) override;
  void EmitChanged(const QString& interface, const QVariantMap& changed);
  void EmitSeeked(qint64 position_us);

  MprisPlayer& player_;
  bool registered_ = false;
  QVariantMap announced_;  // what clients were told last
};

}  // namespace miravon
