/*
 * Tests MprisService by exporting it on a private session bus with FakePlayer behind it and
 * calling it from outside through the dbus-send tool, whose printed reply is searched for expected
 * text. FakePlayer records each control call by name and keeps whatever the service sets, so tests
 * read back both what was called and what changed. Because the service lives in this process, each
 * bus call is answered only while this process pumps its own event loop, which DbusSend and Settle
 * do. The mapping helpers between play modes and loop or shuffle states, and UriForPath, are
 * checked directly without the bus.
 */
#include "ui/mpris/mpris_service.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QProcess>
#include <vector>

#include "support/session_bus.h"

namespace miravon {
namespace {

struct FakePlayer final : MprisPlayer {
  QString status = "Stopped";
  MprisTrack track;
  qint64 position = 0;
  double volume = 0.7;
  int mode = 0;
  std::vector<std::string> calls;
  QString opened;

  QString PlaybackStatus() override { return status; }
  MprisTrack CurrentTrack() override { return track; }
  qint64 PositionUs() override { return position; }
  double Volume() override { return volume; }
  void SetVolume(double v) override { volume = v; }
  int PlayMode() override { return mode; }
  void SetPlayMode(int m) override { mode = m; }
  bool CanSeek() override { return true; }
  void Play() override { calls.push_back("Play"); }
  void Pause() override { calls.push_back("Pause"); }
  void PlayPause() override { calls.push_back("PlayPause"); }
  void Stop() override { calls.push_back("Stop"); }
  void Next() override { calls.push_back("Next"); }
  void Previous() override { calls.push_back("Previous"); }
  // Stores the position, records it with its microsecond value, and passes it on to TellSeeked of
  // the base class.
  void SetPositionUs(qint64 p) override {
    position = p;
    calls.push_back("SetPosition " + std::to_string(p));
    TellSeeked(p);
  }
  void OpenUri(const QString& uri) override { opened = uri; }
  void Raise() override { calls.push_back("Raise"); }
  void Quit() override { calls.push_back("Quit"); }
};

// Lets what is queued on the main loop now run: calls from the bus act on a later turn, and a
// task posted after them runs after them.
void Settle() {
  // done flips only when the posted lambda runs, and queued events run in posting order, so by
  // then everything queued ahead of it has run; the 10000 ms limit keeps a lost event from hanging
  // the test.
  bool done = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&done] { done = true; }, Qt::QueuedConnection);
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs dbus-send from outside while this process keeps answering on the bus; what the call
// started has run when it returns.
QString DbusSend(const QStringList& args) {
  QProcess process;
  process.start("dbus-send",
                QStringList{"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.miravon",
                            "/org/mpris/MediaPlayer2"} +
                    args);
  QElapsedTimer timer;
  timer.start();
  // The process is polled rather than waited on, since the service answering it lives in this
  // process and only replies while the event loop runs.
  while (process.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  Settle();
  // Error output is joined to the reply so a failed call shows up in the same text the tests
  // search.
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

QString GetProperty(const char* name) {
  return DbusSend({"org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player",
                   QString("string:") + name});
}

class MprisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The private bus is started once, before the application exists; an empty result fails the
    // whole suite.
    ASSERT_FALSE(test::StartPrivateSessionBus().empty());
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }
  static QCoreApplication* app_;
};
QCoreApplication* MprisTest::app_ = nullptr;

// Modes 0 to 3 map as: 0 no loop, 1 and 2 loop the playlist, 3 loops the track, and only 2
// shuffles. Setting a loop status keeps shuffle where it can, as Playlist from 2 stays 2, and an
// unknown status leaves the mode alone; shuffle off from 2 gives 1, from 3 leaves 3.
TEST(MprisModes, LoopAndShuffleMapOntoThePlayModes) {
  EXPECT_EQ(LoopStatusForMode(0), "None");
  EXPECT_EQ(LoopStatusForMode(1), "Playlist");
  EXPECT_EQ(LoopStatusForMode(2), "Playlist");
  EXPECT_EQ(LoopStatusForMode(3), "Track");
  EXPECT_TRUE(ShuffleForMode(2));
  EXPECT_FALSE(ShuffleForMode(1));
  struct Case {
    const char* loop;
    int from;
    int to;
  };
  for (const Case c : {Case{"None", 2, 0}, Case{"Track", 0, 3}, Case{"Playlist", 0, 1},
                       Case{"Playlist", 2, 2}, Case{"Bogus", 1, 1}}) {
    EXPECT_EQ(ModeForLoopStatus(c.loop, c.from), c.to) << c.loop << c.from;
  }
  EXPECT_EQ(ModeForShuffle(true, 0), 2);
  EXPECT_EQ(ModeForShuffle(false, 2), 1);
  EXPECT_EQ(ModeForShuffle(false, 3), 3);
}

TEST_F(MprisTest, CallsAndPropertiesOverTheBus) {
  FakePlayer player;
  // Fields in order are title, artist, album, url, length in microseconds and id; id 7 becomes the
  // trackid path /org/miravon/track/7 checked below.
  player.track = {"晴天", "周杰伦", "叶惠美", "file:///m/a.mp3", 269'000'000, 7};
  player.status = "Playing";
  MprisService service(player);
  ASSERT_TRUE(service.Register());

  for (const char* method : {"PlayPause", "Next", "Previous", "Stop", "Play", "Pause"}) {
    DbusSend({QString("org.mpris.MediaPlayer2.Player.") + method});
  }
  EXPECT_EQ(player.calls,
            (std::vector<std::string>{"PlayPause", "Next", "Previous", "Stop", "Play", "Pause"}));
  player.calls.clear();

  EXPECT_TRUE(GetProperty("PlaybackStatus").contains("\"Playing\""));
  const QString metadata = GetProperty("Metadata");
  EXPECT_TRUE(metadata.contains("晴天")) << metadata.toStdString();
  EXPECT_TRUE(metadata.contains("周杰伦"));
  EXPECT_TRUE(metadata.contains("叶惠美"));
  EXPECT_TRUE(metadata.contains("269000000"));
  EXPECT_TRUE(metadata.contains("/org/miravon/track/7"));

  player.position = 10'000'000;
  // Seek is relative: 10000000 plus 5000000 reaches the player as SetPosition 15000000.
  // SetPosition acts only when its path names the current track 7, and a seek landing past the
  // 269000000 length becomes Next instead.
  DbusSend({"org.mpris.MediaPlayer2.Player.Seek", "int64:5000000"});
  DbusSend({"org.mpris.MediaPlayer2.Player.SetPosition", "objpath:/org/miravon/track/7",
            "int64:20000000"});
  DbusSend({"org.mpris.MediaPlayer2.Player.SetPosition", "objpath:/org/miravon/track/8",
            "int64:30000000"});                                         // another track: ignored
  DbusSend({"org.mpris.MediaPlayer2.Player.Seek", "int64:999000000"});  // past the end
  EXPECT_EQ(player.calls,
            (std::vector<std::string>{"SetPosition 15000000", "SetPosition 20000000", "Next"}));

  // The mode starts at 0: Shuffle true gives 2, then LoopStatus Track gives 3, matching
  // ModeForShuffle and ModeForLoopStatus above.
  DbusSend({"org.freedesktop.DBus.Properties.Set", "string:org.mpris.MediaPlayer2.Player",
            "string:Shuffle", "variant:boolean:true"});
  EXPECT_EQ(player.mode, 2);
  DbusSend({"org.freedesktop.DBus.Properties.Set", "string:org.mpris.MediaPlayer2.Player",
            "string:LoopStatus", "variant:string:Track"});
  EXPECT_EQ(player.mode, 3);
  DbusSend({"org.freedesktop.DBus.Properties.Set", "string:org.mpris.MediaPlayer2.Player",
            "string:Volume", "variant:double:0.25"});
  EXPECT_DOUBLE_EQ(player.volume, 0.25);

  DbusSend({"org.mpris.MediaPlayer2.Player.OpenUri", "string:file:///m/b.mp3"});
  EXPECT_EQ(player.opened, "file:///m/b.mp3");
  DbusSend({"org.mpris.MediaPlayer2.Raise"});
  EXPECT_EQ(player.calls.back(), "Raise");
  // Identity sits on the root interface, not on the Player interface that GetProperty reads.
  EXPECT_TRUE(DbusSend({"org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2",
                        "string:Identity"})
                  .contains("Miravon"));
}

TEST_F(MprisTest, SchemesAndTypesAreThePlayersAndAnEmptyPlayerHasNoTrack) {
  FakePlayer player;  // no song yet (id 0), the default schemes and types
  MprisService service(player);
  ASSERT_TRUE(service.Register());
  const QString schemes = DbusSend({"org.freedesktop.DBus.Properties.Get",
                                    "string:org.mpris.MediaPlayer2", "string:SupportedUriSchemes"});
  // FakePlayer does not override the scheme list, so this is the base player's default: file but
  // no http.
  EXPECT_TRUE(schemes.contains("\"file\"")) << schemes.toStdString();
  EXPECT_FALSE(schemes.contains("http")) << schemes.toStdString();
  // With id 0 the metadata holds only the NoTrack trackid and none of the xesam fields.
  const QString metadata = GetProperty("Metadata");
  EXPECT_TRUE(metadata.contains("/org/mpris/MediaPlayer2/TrackList/NoTrack"))
      << metadata.toStdString();
  EXPECT_FALSE(metadata.contains("xesam")) << metadata.toStdString();
}

TEST(MprisUri, LocalPathsBecomePercentEncodedFileUris) {
  struct Case {
    const char* path;
    const char* uri;
  };
  for (const Case c : {
           Case{"/m/a.mp3", "file:///m/a.mp3"},
           Case{"/m/晴天 1.mp3", "file:///m/%E6%99%B4%E5%A4%A9%201.mp3"},
           Case{"/m/a#b%c?.mp3", "file:///m/a%23b%25c%3F.mp3"},
           Case{"http://host/x y.mp3", "http://host/x%20y.mp3"},
       }) {
    EXPECT_EQ(UriForPath(QString::fromUtf8(c.path)).toStdString(), c.uri) << c.path;
  }
}

TEST_F(MprisTest, SecondRegistrationOfTheNameFails) {
  FakePlayer a, b;
  MprisService first(a);
  ASSERT_TRUE(first.Register());
  MprisService second(b);
  // The well-known name is still owned by first, so the second claim is refused.
  EXPECT_FALSE(second.Register());
}

TEST_F(MprisTest, AClosingPlayerLeavesTheNameToTheNextAtOnce) {
  FakePlayer a, b;
  MprisService closing(a);
  ASSERT_TRUE(closing.Register());
  // Unregister releases the name at once, so next can claim it while closing still exists.
  closing.Unregister();
  EXPECT_FALSE(closing.registered());
  MprisService next(b);
  EXPECT_TRUE(next.Register());
  // The closing one's end leaves the new owner's name and object alone.
  closing.Unregister();
  EXPECT_TRUE(next.registered());
  EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
      QStringLiteral("org.mpris.MediaPlayer2.miravon")));
  EXPECT_TRUE(
      QDBusConnection::sessionBus().objectRegisteredAt(QStringLiteral("/org/mpris/MediaPlayer2")));
}

}  // namespace
}  // namespace miravon
