#include "ui/mpris/mpris_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <algorithm>

namespace miravon {
namespace {

constexpr char kServiceName[] = "org.mpris.MediaPlayer2.miravon";
constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

}  // namespace

QString LoopStatusForMode(int mode) {
  switch (mode) {
    case 1:
    case 2:
      return QStringLiteral("Playlist");
    case 3:
      return QStringLiteral("Track");
    default:
      return QStringLiteral("None");
  }
}

bool ShuffleForMode(int mode) {
  return mode == 2;
}

int ModeForLoopStatus(const QString& loop_status, int current_mode) {
  if (loop_status == QLatin1String("None"))
    return 0;
  if (loop_status == QLatin1String("Track"))
    return 3;
  if (loop_status == QLatin1String("Playlist"))
    return current_mode == 2 ? 2 : 1;
  return current_mode;
}

int ModeForShuffle(bool shuffle, int current_mode) {
  if (shuffle)
    return 2;
  return current_mode == 2 ? 1 : current_mode;  // leaving random keeps looping
}

// org.mpris.MediaPlayer2
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

 public:
  explicit MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), s_(service) {}
  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QStringLiteral("Miravon"); }
  QString DesktopEntry() const { return QStringLiteral("miravon"); }
  QStringList SupportedUriSchemes() const { return {"file", "http"}; }
  QStringList SupportedMimeTypes() const {
    return {"audio/mpeg", "audio/x-ms-wma", "audio/x-wav", "video/x-flv", "video/x-msvideo"};
  }

 public Q_SLOTS:
  void Raise() { s_->player().Raise(); }
  void Quit() { s_->player().Quit(); }

 private:
  MprisService* s_;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(bool CanGoNext READ Yes)
  Q_PROPERTY(bool CanGoPrevious READ Yes)
  Q_PROPERTY(bool CanPlay READ Yes)
  Q_PROPERTY(bool CanPause READ Yes)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ Yes)

 public:
  explicit MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), s_(service) {}
  QString PlaybackStatus() const { return p().PlaybackStatus(); }
  QString LoopStatus() const { return LoopStatusForMode(p().PlayMode()); }
  void SetLoopStatus(const QString& value) {
    p().SetPlayMode(ModeForLoopStatus(value, p().PlayMode()));
    s_->NotifyPlaybackChanged();
  }
  double Rate() const { return 1.0; }
  void SetRate(double) {}  // one rate only
  bool Shuffle() const { return ShuffleForMode(p().PlayMode()); }
  void SetShuffle(bool value) {
    p().SetPlayMode(ModeForShuffle(value, p().PlayMode()));
    s_->NotifyPlaybackChanged();
  }
  QVariantMap Metadata() const { return s_->MetadataMap(); }
  double Volume() const { return p().Volume(); }
  void SetVolume(double value) {
    p().SetVolume(std::clamp(value, 0.0, 1.0));
    s_->NotifyPlaybackChanged();
  }
  qlonglong Position() const { return p().PositionUs(); }
  bool Yes() const { return true; }
  bool CanSeek() const { return p().CanSeek(); }

 public Q_SLOTS:
  void Next() { p().Next(); }
  void Previous() { p().Previous(); }
  void Pause() { p().Pause(); }
  void PlayPause() { p().PlayPause(); }
  void Stop() { p().Stop(); }
  void Play() { p().Play(); }
  void Seek(qlonglong offset) {
    if (!p().CanSeek())
      return;
    const qint64 length = p().CurrentTrack().length_us;
    qint64 target = p().PositionUs() + offset;
    if (target < 0)
      target = 0;
    // Past the end means the next song, as MPRIS asks.
    if (length > 0 && target > length) {
      p().Next();
      return;
    }
    p().SetPositionUs(target);
    s_->NotifySeeked();
  }
  void SetPosition(const QDBusObjectPath& track, qlonglong position) {
    const MprisTrack now = p().CurrentTrack();
    if (track.path() != TrackPath(now.id) || position < 0 ||
        (now.length_us > 0 && position > now.length_us) || !p().CanSeek()) {
      return;
    }
    p().SetPositionUs(position);
    s_->NotifySeeked();
  }
  void OpenUri(const QString& uri) { p().OpenUri(uri); }

 Q_SIGNALS:
  void Seeked(qlonglong position);

 public:
  static QString TrackPath(int id) { return QStringLiteral("/org/miravon/track/%1").arg(id); }

 private:
  MprisPlayer& p() const { return s_->player(); }
  MprisService* s_;
};

MprisService::MprisService(MprisPlayer& player, QObject* parent)
    : QObject(parent), player_(player) {
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
}

MprisService::~MprisService() {
  if (registered_) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kObjectPath);
    bus.unregisterService(kServiceName);
  }
}

bool MprisService::Register() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return false;
  if (!bus.registerObject(kObjectPath, this))
    return false;
  if (!bus.registerService(kServiceName)) {
    bus.unregisterObject(kObjectPath);
    return false;
  }
  registered_ = true;
  return true;
}

QVariantMap MprisService::MetadataMap() {
  const MprisTrack track = player_.CurrentTrack();
  QVariantMap map;
  map.insert("mpris:trackid",
             QVariant::fromValue(QDBusObjectPath(MprisPlayerAdaptor::TrackPath(track.id))));
  if (track.length_us > 0)
    map.insert("mpris:length", QVariant::fromValue<qlonglong>(track.length_us));
  if (!track.title.isEmpty())
    map.insert("xesam:title", track.title);
  if (!track.artist.isEmpty())
    map.insert("xesam:artist", QStringList{track.artist});
  if (!track.album.isEmpty())
    map.insert("xesam:album", track.album);
  if (!track.url.isEmpty())
    map.insert("xesam:url", track.url);
  return map;
}

void MprisService::EmitChanged(const QString& interface, const QVariantMap& changed) {
  if (!registered_)
    return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  signal << interface << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

void MprisService::NotifyPlaybackChanged() {
  EmitChanged(kPlayerInterface, {{"PlaybackStatus", player_.PlaybackStatus()},
                                 {"LoopStatus", LoopStatusForMode(player_.PlayMode())},
                                 {"Shuffle", ShuffleForMode(player_.PlayMode())},
                                 {"Volume", player_.Volume()},
                                 {"CanSeek", player_.CanSeek()}});
}

void MprisService::NotifyTrackChanged() {
  EmitChanged(kPlayerInterface,
              {{"Metadata", MetadataMap()}, {"PlaybackStatus", player_.PlaybackStatus()}});
}

void MprisService::NotifySeeked() {
  if (!registered_)
    return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, kPlayerInterface, QStringLiteral("Seeked"));
  signal << QVariant::fromValue<qlonglong>(player_.PositionUs());
  QDBusConnection::sessionBus().send(signal);
}

}  // namespace miravon

#include "mpris_service.moc"
