// The signals a desktop client sees for each operation, on a private session bus: the player
// session with a scripted media framework, its MPRIS service, and a second connection of this
// process that listens as a client would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/library/play_queue.h"
#include "core/playback/fake_media.h"
#include "core/playback/player_session.h"
#include "support/session_bus.h"
#include "support/test_support.h"
#include "ui/common/qt_main_thread.h"
#include "ui/mpris/mpris_service.h"
#include "ui/mpris/playback_mpris.h"

namespace miravon {
namespace {

// kMarkerPath and its interface serve only the end-of-operation marker; no object is registered
// there, the signal is just sent from that path.
constexpr char kService[] = "org.mpris.MediaPlayer2.miravon";
constexpr char kPath[] = "/org/mpris/MediaPlayer2";
constexpr char kPlayer[] = "org.mpris.MediaPlayer2.Player";
constexpr char kMarkerPath[] = "/org/miravon/test";

// Listens on its own connection and writes each signal as one line: "Seeked" or
// "Changed CanSeek,Metadata,PlaybackStatus" (the changed properties, sorted).
class Listener : public QObject {
  Q_OBJECT

 public:
  // Empty service strings match signals from any sender on the path, so the service's unique
  // connection name is never needed.
  explicit Listener(QDBusConnection bus) : bus_(bus) {
    bus_.connect(QString(), kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                 SLOT(OnChanged(QString, QVariantMap, QStringList)));
    bus_.connect(QString(), kPath, kPlayer, "Seeked", this, SLOT(OnSeeked(qlonglong)));
    bus_.connect(QString(), kMarkerPath, "org.miravon.Test", "Marker", this, SLOT(OnMarker()));
  }
  std::vector<std::string> lines;
  QVariantMap last_metadata;
  bool marker = false;

 public slots:
  void OnChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    // Changes to other interfaces on the same path are left out of the lines.
    if (interface != kPlayer)
      return;
    // Keys are sorted so a line compares equal whatever order the service listed them in.
    QStringList keys = changed.keys();
    keys.sort();
    lines.push_back("Changed " + keys.join(',').toStdString());
    if (changed.contains("Metadata")) {
      last_metadata.clear();
      // Nested maps arrive still marshalled as a QDBusArgument and are read out with operator>>;
      // last_metadata is cleared first so keys from an earlier track do not linger.
      const QDBusArgument arg = changed.value("Metadata").value<QDBusArgument>();
      arg >> last_metadata;
    }
  }
  void OnSeeked(qlonglong) { lines.push_back("Seeked"); }
  void OnMarker() { marker = true; }

 private:
  QDBusConnection bus_;
};

// Pumps in slices of at most 20 ms until done holds or 10000 ms pass; it returns nothing, so
// callers check done themselves.
void PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class MprisSignalsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_FALSE(test::StartPrivateSessionBus().empty());
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }

  // Members initialise in declaration order, not the order written here: framework is declared
  // before session so Parts can take its address, and session, mpris, service and listener each
  // need the one declared before. The three files are written as MP3 data and queued in order a,
  // b, c.
  MprisSignalsTest()
      : client_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client")),
        session(Parts()),
        mpris(session, {}),
        service(mpris),
        listener(client_) {
    for (const char* name : {"a.mp3", "b.mp3", "c.wav"}) {
      const std::string path = dir / name;
      test::WriteFile(path, test::Mp3Bytes(100, false));
      session.NowPlaying().Add(-1, name, std::string("Song ") + name, path, "MP3", "Singer",
                               "Album", "", "", 0, 0);
    }
  }
  // Named connections stay open until disconnected by name, so each test's client is closed here
  // before the next fixture opens one under the same name.
  ~MprisSignalsTest() override { QDBusConnection::disconnectFromBus("client"); }

  PlayerSessionParts Parts() {
    PlayerSessionParts p;
    p.framework = &framework;
    // Every timer is a ManualTimer that these tests never fire, so position updates come only from
    // explicit PositionTick calls.
    p.timers = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<test::ManualTimer>();
    };
    p.main_thread = &QtMainThreadQueue::Instance();
    return p;
  }

  // Runs an operation and returns the signals it caused: after it (and whatever it queued on
  // the main loop) has run, the service's connection sends a marker, and every signal before the
  // marker is the operation's.
  std::vector<std::string> SignalsOf(const std::function<void()>& operation) {
    listener.lines.clear();
    listener.marker = false;
    operation();
    // The marker is queued after the operation, so it is sent after anything the operation queued
    // before it; one connection delivers its messages in order, so every signal ahead of the
    // marker belongs to this operation.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          QDBusConnection::sessionBus().send(
              QDBusMessage::createSignal(kMarkerPath, "org.miravon.Test", "Marker"));
        },
        Qt::QueuedConnection);
    PumpUntil([this] { return listener.marker; });
    EXPECT_TRUE(listener.marker) << "the marker never came";
    return listener.lines;
  }

  // A call from the client; it returns when the reply has come.
  void Call(const QString& method, const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kPlayer, method);
    message.setArguments(args);
    // Sent asynchronously and pumped, because the service that must answer is in this process; a
    // blocking call would wait on a reply this thread has to produce.
    QDBusPendingCall pending = client_.asyncCall(message);
    PumpUntil([&] { return pending.isFinished(); });
    EXPECT_FALSE(pending.isError())
        << method.toStdString() << ": " << pending.error().message().toStdString();
  }
  void Set(const QString& property, const QVariant& value) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Set");
    // Properties.Set takes interface, property name and a variant, so the value is wrapped in
    // QDBusVariant.
    message.setArguments({QString(kPlayer), property, QVariant::fromValue(QDBusVariant(value))});
    QDBusPendingCall pending = client_.asyncCall(message);
    PumpUntil([&] { return pending.isFinished(); });
    EXPECT_FALSE(pending.isError()) << property.toStdString();
  }
  QString TrackPath() { return MprisService::TrackPath(session.track().generation); }

  static QCoreApplication* app_;
  QDBusConnection client_;
  test::TempDir dir;
  test::ScriptedPrompter prompter;
  test::FakeFramework framework;
  PlayerSession session;
  PlaybackMpris mpris;
  MprisService service;
  Listener listener;
};
QCoreApplication* MprisSignalsTest::app_ = nullptr;

using Lines = std::vector<std::string>;

// The mode steps follow the mapping from the service test: the first step changes LoopStatus only,
// the next keeps the Playlist loop and changes Shuffle only, setting Track from random changes
// both, and Shuffle false on Track keeps mode 3, so nothing is sent. Unchanged values, such as
// Play while playing, the same Volume again or a mute, send nothing.
TEST_F(MprisSignalsTest, EachOperationSendsWhatItChangedOnce) {
  ASSERT_TRUE(service.Register());
  TMusicFileList& queue = session.NowPlaying();
  struct Step {
    const char* what;
    std::function<void()> act;
    Lines expected;
  };
  // Steps run in order on one session, each starting from the state the last one left; the
  // expectations only hold in this sequence.
  const std::vector<Step> steps = {
      {"play from the window",
       [&] { session.PlayClick(); },
       {"Changed CanSeek,Metadata,PlaybackStatus"}},
      {"pause from the window", [&] { session.Pause(); }, {"Changed PlaybackStatus"}},
      {"Play", [&] { Call("Play"); }, {"Changed PlaybackStatus"}},
      {"Pause", [&] { Call("Pause"); }, {"Changed PlaybackStatus"}},
      {"PlayPause", [&] { Call("PlayPause"); }, {"Changed PlaybackStatus"}},
      {"Play while playing", [&] { Call("Play"); }, {}},
      {"Next", [&] { Call("Next"); }, {"Changed Metadata"}},
      {"Previous", [&] { Call("Previous"); }, {"Changed Metadata"}},
      {"seek from the window", [&] { session.SeekToPercent(50); }, {"Seeked"}},
      {"SetPosition",
       [&] {
         // The current track's own path, so the position is applied and Seeked follows.
         Call("SetPosition", {QVariant::fromValue(QDBusObjectPath(TrackPath())),
                              QVariant::fromValue<qlonglong>(1'000'000)});
       },
       {"Seeked"}},
      {"SetPosition of another track",
       [&] {
         // Track 99 is not the current one, so nothing moves and nothing is sent.
         Call("SetPosition", {QVariant::fromValue(QDBusObjectPath("/org/miravon/track/99")),
                              QVariant::fromValue<qlonglong>(1'000'000)});
       },
       {}},
      {"Seek", [&] { Call("Seek", {QVariant::fromValue<qlonglong>(500'000)}); }, {"Seeked"}},
      {"volume from the bar", [&] { session.SetVolume(30); }, {"Changed Volume"}},
      {"Volume set over the bus", [&] { Set("Volume", 0.55); }, {"Changed Volume"}},
      {"Volume set to what it is", [&] { Set("Volume", 0.55); }, {}},
      {"mute from the window", [&] { session.ToggleMute(); }, {}},
      {"mode button: looping", [&] { session.StepPlayMode(); }, {"Changed LoopStatus"}},
      {"mode button: random", [&] { session.StepPlayMode(); }, {"Changed Shuffle"}},
      {"LoopStatus set over the bus",
       [&] { Set("LoopStatus", "Track"); },
       {"Changed LoopStatus,Shuffle"}},
      {"Shuffle set to what it is", [&] { Set("Shuffle", false); }, {}},
      {"Stop", [&] { Call("Stop"); }, {"Changed CanSeek,PlaybackStatus"}},
      {"Play after a stop opens the song again",
       [&] { Call("Play"); },
       {"Changed CanSeek,Metadata,PlaybackStatus"}},
      {"a song whose length comes later",
       [&] { session.PlayEntry(queue.At(2)); },
       {"Changed Metadata"}},
      {"its length becomes known",
       [&] {
         // 46'000 times 10'000 gives 460'000'000 framework units, and the check below expects
         // 46'000'000 µs, so ten units make one microsecond; the next PositionTick picks the
         // length up and resends Metadata.
         framework.script.duration = 46'000 * 10'000LL;
         session.PositionTick();
       },
       {"Changed Metadata"}},
      {"a tick with nothing new", [&] { session.PositionTick(); }, {}},
      {"stop from the window", [&] { session.Stop(); }, {"Changed CanSeek,PlaybackStatus"}},
  };
  for (const Step& step : steps) {
    // Lines are compared whole, so an extra or repeated signal fails a step as much as a missing
    // one.
    EXPECT_EQ(SignalsOf(step.act), step.expected) << step.what;
    if (std::string(step.what) == "its length becomes known") {
      // The Metadata sent once the length is known carries that length, not just a change notice.
      EXPECT_EQ(listener.last_metadata.value("mpris:length").toLongLong(), 46'000'000);
    }
  }
}

TEST_F(MprisSignalsTest, AnOpenedSongComesWithCompleteMetadata) {
  ASSERT_TRUE(service.Register());
  EXPECT_EQ(SignalsOf([&] { session.PlayClick(); }),
            Lines{"Changed CanSeek,Metadata,PlaybackStatus"});
  const QVariantMap& m = listener.last_metadata;
  EXPECT_EQ(m.value("xesam:title").toString(), "Song a.mp3");
  // Artist arrives as a string list holding the single artist.
  EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{"Singer"});
  EXPECT_EQ(m.value("xesam:album").toString(), "Album");
  // Length is DurationMs in microseconds and is already positive right after opening.
  EXPECT_EQ(m.value("mpris:length").toLongLong(), session.DurationMs() * 1000);
  EXPECT_GT(m.value("mpris:length").toLongLong(), 0);
  EXPECT_TRUE(m.value("xesam:url").toString().startsWith("file:///"))
      << m.value("xesam:url").toString().toStdString();
  // The trackid matches the path built from the session's generation, the same path SetPosition
  // must name.
  EXPECT_EQ(m.value("mpris:trackid").value<QDBusObjectPath>().path(), TrackPath());
}

}  // namespace
}  // namespace miravon

#include "mpris_signals_test.moc"
