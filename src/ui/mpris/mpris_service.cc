/*
 * Publishes the player over MPRIS on the session bus through two adaptors, one for the root
 * interface and one for the player interface, both reading from and acting on the MprisPlayer.
 * Calls from clients return at once; their work is queued with Later and run on the next main-loop
 * turn, after which PublishChanges compares a snapshot of the changing properties with the last
 * one announced and sends a PropertiesChanged signal holding only the differences. Register must
 * succeed before anything is sent; until then and after Unregister, signals are dropped. Seeks are
 * reported separately through the Seeked signal, after any other changes.
 */
#include "ui/mpris/mpris_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QMetaType>
#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace miravon {
namespace {

// The bus name and object path this service claims.
constexpr char kServiceName[] = "org.mpris.MediaPlayer2.miravon";
constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
// The trackid MPRIS reserves for when nothing is loaded.
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// Property values compared as clients see them (object paths by their text, maps entry by entry).
bool SameValue(const QVariant& a, const QVariant& b) {
  // Values of different types are never equal, even if their text matches.
  if (a.metaType() != b.metaType())
    return false;
  // Maps are compared entry by entry with this same function, so the trackid path nested inside
  // Metadata is compared by its text.
  if (a.metaType() == QMetaType::fromType<QVariantMap>()) {
    const QVariantMap x = a.toMap();
    const QVariantMap y = b.toMap();
    if (x.size() != y.size())
      return false;
    for (auto it = x.cbegin(); it != x.cend(); ++it) {
      if (!y.contains(it.key()) || !SameValue(it.value(), y.value(it.key())))
        return false;
    }
    return true;
  }
  if (a.metaType() == QMetaType::fromType<QDBusObjectPath>())
    return a.value<QDBusObjectPath>().path() == b.value<QDBusObjectPath>().path();
  return a == b;
}

}  // namespace

QString UriForPath(const QString& path) {
  // An absolute path becomes a file URI; anything else is parsed as a URL, and text that does not
  // parse gives an empty string.
  if (path.startsWith('/'))
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
  const QUrl url(path);
  return url.isValid() ? QString::fromLatin1(url.toEncoded()) : QString();
}

QString LoopStatusForMode(int mode) {
  // Player modes map as 1 and 2 to Playlist, 3 to Track, and 0 or anything else to None; mode 2
  // also reports Shuffle.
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

// Playlist keeps random play if it is on: from mode 2 it stays 2, from 3 it becomes 1. Unknown
// text leaves the mode as it is.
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
  // Turning shuffle on always gives 2, even from single-song loop. Turning it off from 2 gives 1;
  // any other mode stays as it is, so 3 stays 3.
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
  // Fixed name and desktop entry reported to clients.
  QString Identity() const { return QStringLiteral("Miravon"); }
  QString DesktopEntry() const { return QStringLiteral("miravon"); }
  QStringList SupportedUriSchemes() const { return s_->player().SupportedUriSchemes(); }
  QStringList SupportedMimeTypes() const { return s_->player().SupportedMimeTypes(); }

 public Q_SLOTS:
  void Raise() {
    // Deferred like every other action, so the D-Bus call is answered before the window is raised.
    s_->Later([s = s_] { s->player().Raise(); });
  }
  void Quit() {
    s_->Later([s = s_] { s->player().Quit(); });
  }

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
    Act([value](MprisPlayer& p) { p.SetPlayMode(ModeForLoopStatus(value, p.PlayMode())); });
  }
  double Rate() const { return 1.0; }
  // Writes are accepted and ignored; Rate, MinimumRate and MaximumRate all read 1.0.
  void SetRate(double) {}  // one rate only
  bool Shuffle() const { return ShuffleForMode(p().PlayMode()); }
  void SetShuffle(bool value) {
    Act([value](MprisPlayer& p) { p.SetPlayMode(ModeForShuffle(value, p.PlayMode())); });
  }
  QVariantMap Metadata() const { return s_->MetadataMap(); }
  double Volume() const { return p().Volume(); }
  void SetVolume(double value) {
    // Out-of-range volumes are clamped: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    Act([value](MprisPlayer& p) { p.SetVolume(std::clamp(value, 0.0, 1.0)); });
  }
  qlonglong Position() const { return p().PositionUs(); }
  bool Yes() const { return true; }
  bool CanSeek() const { return p().CanSeek(); }

 public Q_SLOTS:
  void Next() {
    Act([](MprisPlayer& p) { p.Next(); });
  }
  void Previous() {
    Act([](MprisPlayer& p) { p.Previous(); });
  }
  void Pause() {
    Act([](MprisPlayer& p) { p.Pause(); });
  }
  void PlayPause() {
    Act([](MprisPlayer& p) { p.PlayPause(); });
  }
  void Stop() {
    Act([](MprisPlayer& p) { p.Stop(); });
  }
  void Play() {
    Act([](MprisPlayer& p) { p.Play(); });
  }
  void Seek(qlonglong offset) {
    Act([offset](MprisPlayer& p) {
      if (!p.CanSeek())
        return;
      // A length of zero or less counts as unknown, so then a seek never skips to the next song.
      const qint64 length = p.CurrentTrack().length_us;
      // The offset is relative: at 10 s an offset of -20 s lands at 0, not before the start.
      qint64 target = p.PositionUs() + offset;
      if (target < 0)
        target = 0;
      // Past the end means the next song, as MPRIS asks.
      if (length > 0 && target > length) {
        p.Next();
        return;
      }
      p.SetPositionUs(target);
    });
  }
  void SetPosition(const QDBusObjectPath& track, qlonglong position) {
    const QString wanted = track.path();
    Act([wanted, position](MprisPlayer& p) {
      const MprisTrack now = p.CurrentTrack();
      // Ignored unless a track is loaded, the trackid names that track, the position lies within
      // its known length and seeking is possible.
      if (now.id == 0 || wanted != MprisService::TrackPath(now.id) || position < 0 ||
          (now.length_us > 0 && position > now.length_us) || !p.CanSeek()) {
        return;
      }
      p.SetPositionUs(position);
    });
  }
  void OpenUri(const QString& uri) {
    Act([uri](MprisPlayer& p) { p.OpenUri(uri); });
  }

 Q_SIGNALS:
  // Declared for introspection; the signal itself is built and sent by EmitSeeked.
  void Seeked(qlonglong position);

 private:
  MprisPlayer& p() const { return s_->player(); }
  // The call returns now; the work runs on the next turn of the main loop, and whatever it
  // changed is announced then (once: the service sends only what differs).
  template <typename Work>
  void Act(Work work) {
    // The work and the change announcement run together, so each action leads to at most one
    // PropertiesChanged.
    s_->Later([s = s_, work] {
      work(s->player());
      s->PublishChanges();
    });
  }
  MprisService* s_;
};

MprisService::MprisService(MprisPlayer& player, QObject* parent)
    : QObject(parent), player_(player) {
  // Both adaptors take the service as parent and so live and die with it.
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
  // The service receives the player's notifications from now until the destructor clears the
  // listener.
  player_.SetListener(this);
}

MprisService::~MprisService() {
  // The listener is cleared before unregistering so no notification reaches a service that is
  // being destroyed.
  player_.SetListener(nullptr);
  Unregister();
}

void MprisService::Unregister() {
  if (!registered_)
    return;
  // Cleared first so later EmitChanged and EmitSeeked calls send nothing.
  registered_ = false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(kObjectPath);
  bus.unregisterService(kServiceName);
}

bool MprisService::Register() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return false;
  // The object must be registered before the name, and is removed again if the name is already
  // taken, leaving nothing half-registered.
  if (!bus.registerObject(kObjectPath, this))
    return false;
  if (!bus.registerService(kServiceName)) {
    bus.unregisterObject(kObjectPath);
    return false;
  }
  registered_ = true;
  // Snapshot at registration, so the first PublishChanges sends only what changed since then.
  announced_ = ChangingProperties();
  return true;
}

QString MprisService::TrackPath(int id) {
  // Track 7 gets the path /org/miravon/track/7; SetPosition compares a client's trackid against
  // this same text.
  return QStringLiteral("/org/miravon/track/%1").arg(id);
}

void MprisService::Later(std::function<void()> work) {
  // Queued, so the work runs on a later turn of the main loop, after the current D-Bus call has
  // been answered.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

QVariantMap MprisService::MetadataMap() {
  const MprisTrack track = player_.CurrentTrack();
  QVariantMap map;
  // Id 0 means no track: the map holds only the NoTrack trackid.
  if (track.id == 0) {
    map.insert("mpris:trackid", QVariant::fromValue(QDBusObjectPath(kNoTrack)));
    return map;
  }
  map.insert("mpris:trackid", QVariant::fromValue(QDBusObjectPath(TrackPath(track.id))));
  // Length, title, artist, album and URL are left out when empty or unknown rather than sent
  // empty.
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

QVariantMap MprisService::ChangingProperties() {
  const int mode = player_.PlayMode();
  // Only properties that can change while running are snapshot and compared; the others are fixed
  // or read on demand.
  return {{"PlaybackStatus", player_.PlaybackStatus()},
          {"LoopStatus", LoopStatusForMode(mode)},
          {"Shuffle", ShuffleForMode(mode)},
          {"Volume", player_.Volume()},
          {"Metadata", MetadataMap()},
          {"CanSeek", player_.CanSeek()}};
}

void MprisService::PublishChanges() {
  const QVariantMap now = ChangingProperties();
  QVariantMap changed;
  for (auto it = now.cbegin(); it != now.cend(); ++it) {
    // A key missing from the last snapshot counts as changed.
    if (!announced_.contains(it.key()) || !SameValue(announced_.value(it.key()), it.value()))
      changed.insert(it.key(), it.value());
  }
  // The new snapshot is kept even when nothing differed, so the next comparison starts from the
  // current state.
  announced_ = now;
  if (!changed.isEmpty())
    EmitChanged(kPlayerInterface, changed);
}

void MprisService::EmitChanged(const QString& interface, const QVariantMap& changed) {
  // Nothing is sent while the service is not registered.
  if (!registered_)
    return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  // The PropertiesChanged arguments: the interface, the changed values, and an empty list of
  // invalidated properties.
  signal << interface << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

void MprisService::NotifySeeked() {
  // Reports the player's current position rather than one passed in.
  EmitSeeked(player_.PositionUs());
}

void MprisService::PlayerSeeked(qint64 position_us) {
  // Whatever else the seek changed goes first, so a client reads the new state with it.
  PublishChanges();
  // Sent after the property changes, as the comment above the publish explains.
  EmitSeeked(position_us);
}

void MprisService::EmitSeeked(qint64 position_us) {
  if (!registered_)
    return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, kPlayerInterface, QStringLiteral("Seeked"));
  // The position goes as a 64-bit integer in microseconds, the type Seeked carries.
  signal << QVariant::fromValue<qlonglong>(position_us);
  QDBusConnection::sessionBus().send(signal);
}

}  // namespace miravon

#include "mpris_service.moc"
