// The main window's bottom bar over the player session, on a window of its own dressed from a
// shipped skin with a fake media framework behind it: what the session tells shows on the bar,
// and the bar's buttons and bars drive the session.
#include "ui/main/transport_bar.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <string>

#include "core/base/app_paths.h"
#include "core/library/play_queue.h"
#include "core/playback/fake_media.h"
#include "core/playback/play_object.h"
#include "main_window_support.h"
#include "support/test_support.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/edge_anchors.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// 10^7 units per second. For example, a 185 s song is 1.85e9 units, which needs the 64-bit type.
constexpr std::int64_t kUnitsPerSecond = 10'000'000;  // the graph's 100 ns units

// What the bar shows, in one value so a step compares all of it.
struct Look {
  bool play_shown = true;  // while playing the pause button takes the play button's place
  bool pause_shown = false;
  // 1 while stopped; the steps below expect 0 while a song is loaded.
  unsigned stop_style = 1;
  std::string title;
  std::string time;
  int progress = 0;
  // The hint for mode 0. The steps show modes 1, 2 and 3 as loop, random and single-song loop.
  std::string mode_hint = "顺序播放";
  int voice_tag = 0;
  int volume = 70;

  // The defaulted comparison covers every field, so one EXPECT_EQ checks the whole bar.
  bool operator==(const Look&) const = default;
};

void SetPlaying(Look& l, bool playing) {
  // Play and pause never show together.
  l.play_shown = !playing;
  l.pause_shown = playing;
}

// Found by gtest through argument-dependent lookup, so a failed comparison prints the fields
// rather than raw bytes.
void PrintTo(const Look& l, std::ostream* os) {
  *os << "{play " << l.play_shown << ", pause " << l.pause_shown << ", stop " << l.stop_style
      << ", title \"" << l.title << "\", time \"" << l.time << "\", progress " << l.progress
      << ", mode " << l.mode_hint << ", voice " << l.voice_tag << ", volume " << l.volume << "}";
}

// Presses the bar at from_x, moves with the button held to to_x and lets go there.
void Drag(TVxDragBar* bar, int from_x, int to_x) {
  // Pressing at half height keeps every event inside the bar.
  const int y = bar->height() / 2;
  // Each event carries both local and global positions. sendEvent delivers it synchronously, so
  // the bar has handled the whole drag before Drag returns.
  auto send = [bar, y](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF local(x, y);
    QMouseEvent event(type, local, bar->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &event);
  };
  send(QEvent::MouseButtonPress, from_x, Qt::LeftButton, Qt::LeftButton);
  // A move at the midpoint first. For example, dragging from 70 to 25 passes through 47.
  send(QEvent::MouseMove, (from_x + to_x) / 2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, to_x, Qt::NoButton, Qt::LeftButton);
  // The release names LeftButton as the button that changed and reports none still held.
  send(QEvent::MouseButtonRelease, to_x, Qt::LeftButton, Qt::NoButton);
}

class TransportBarTest : public ::testing::Test {
 protected:
  TransportBarTest() {
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    test::SeedShippedSkins(home.path());
    // A failed load is recorded, but the constructor goes on.
    EXPECT_TRUE(LoadSkin(home / "Skin2.ini", true));
    window.resize(900, 600);
    // The bar is made only after the skin is in force, because Dress reads the current skin. The
    // window is shown and exposed so that isVisible reflects the bar's own choices.
    bar = std::make_unique<TTransportBar>(window, anchors, session);
    bar->Dress();
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Every song the fake graph opens reports a length of 185 s and a position of 65 s until a
    // step changes the script.
    framework.script.duration = 185 * kUnitsPerSecond;
    framework.script.position = 65 * kUnitsPerSecond;
    AddSong("one.wma");
    AddSong("two.wma");
  }

  // A song of the now-playing queue (WMA: the fake graph gives its clock).
  void AddSong(const std::string& name) {
    // The content is irrelevant, because the fake framework never decodes the file.
    const std::string path = home / name;
    test::WriteFile(path, "not really a WMA file");
    TMusicFileList& queue = session.NowPlaying();
    // Ids count down from -1: the first song gets -1 and the second -2. The title shown on the bar
    // is "标题 " plus the name.
    queue.Add(-static_cast<std::int32_t>(queue.Count() + 1), name, "标题 " + name, path, "WMA", "",
              "", "", "", 0, 0);
  }
  std::string PathOf(int i) {
    // The path as the queue stores it, for comparison with current_path.
    return session.NowPlaying().At(static_cast<std::size_t>(i))->FilePath.str();
  }

  // Reads every field from the live widgets. The voice state comes from ImgVoice's "Tag" property.
  Look Shown() const {
    Look l;
    l.play_shown = bar->ImgPlay->isVisible();
    l.pause_shown = bar->ImgPause->isVisible();
    l.stop_style = bar->ImgPlayStop->imageStyle();
    l.title = bar->LbMusic->text().toStdString();
    l.time = bar->lbTime->text().toStdString();
    l.progress = bar->ProBar->position();
    l.mode_hint = bar->ImgPlayType->toolTip().toStdString();
    l.voice_tag = bar->ImgVoice->property("Tag").toInt();
    l.volume = bar->VolBar->position();
    return l;
  }

  QApplication& app = test::MainWindowApp();  // first: the members below need it
  test::TempDir home;
  test::ScriptedPrompter prompter;
  test::PlayerRig rig;
  // Both references point into rig, which is declared above them and outlives them.
  test::FakeFramework& framework = rig.framework;
  PlayerSession& session = *rig.session;
  QWidget window;
  EdgeAnchors anchors;
  // Declared last so it is destroyed first, before the window, anchors and session it refers to.
  std::unique_ptr<TTransportBar> bar;
};

TEST_F(TransportBarTest, TheBarFollowsTheSession) {
  EXPECT_EQ(Shown(), Look{}) << "a fresh session: stopped, mode 0, sound on at 70";
  // Each step runs on the session directly, after the one before it.
  struct Step {
    const char* what;
    std::function<void(PlayerSession&)> act;
    std::function<void(Look&)> change;  // the look of the step before, changed
  };
  const Step steps[] = {
      {"play and one position tick",
       [](PlayerSession& s) {
         s.PlayClick();
         s.PositionTick();
       },
       [](Look& l) {
         SetPlaying(l, true);
         l.stop_style = 0;
         l.title = "标题 one.wma";
         // 65 s reads 01:05 and 185 s reads 03:05.
         l.time = "01:05/03:05";
         l.progress = 35;  // 65 / 185 = 35.1 %
       }},
      {"pause", [](PlayerSession& s) { s.Pause(); }, [](Look& l) { SetPlaying(l, false); }},
      {"the mode steps", [](PlayerSession& s) { s.StepPlayMode(); },
       [](Look& l) { l.mode_hint = "循环播放"; }},
      {"the mode steps again", [](PlayerSession& s) { s.StepPlayMode(); },
       [](Look& l) { l.mode_hint = "随机播放"; }},
      {"the mode set", [](PlayerSession& s) { s.SetPlayMode(3); },
       [](Look& l) { l.mode_hint = "单曲循环播放"; }},
      {"mute", [](PlayerSession& s) { s.ToggleMute(); }, [](Look& l) { l.voice_tag = 1; }},
      {"the volume set", [](PlayerSession& s) { s.SetVolume(33); }, [](Look& l) { l.volume = 33; }},
      {"unmute", [](PlayerSession& s) { s.ToggleMute(); }, [](Look& l) { l.voice_tag = 0; }},
      {"resume and a later tick",
       [this](PlayerSession& s) {
         // Changed before resuming, so the next tick reads 120 s.
         framework.script.position = 120 * kUnitsPerSecond;
         s.PlayClick();
         s.PositionTick();
       },
       [](Look& l) {
         SetPlaying(l, true);
         l.time = "02:00/03:05";
         l.progress = 65;  // 120 / 185 = 64.9 %
       }},
      {"stop",
       [](PlayerSession& s) {
         s.Stop();
         // Stop alone is not checked; the status tick refreshes the bar afterwards.
         s.StatusTick();
       },
       [](Look& l) {
         SetPlaying(l, false);
         l.stop_style = 1;
         l.title = "";
         l.time = "";
         l.progress = 0;
       }},
  };
  Look expected;
  // Acts on the session first, then updates the expected look, and compares the whole bar after
  // every step.
  for (const Step& step : steps) {
    step.act(session);
    step.change(expected);
    EXPECT_EQ(Shown(), expected) << step.what;
  }
}

TEST_F(TransportBarTest, TheProgressBarIsEnabledOnlyWhileASongPlays) {
  // The enabled state changes on a status tick, so each change of play state is followed by one.
  session.StatusTick();
  EXPECT_FALSE(bar->ProBar->isEnabled());
  session.PlayClick();
  session.StatusTick();
  EXPECT_TRUE(bar->ProBar->isEnabled());
  session.Stop();
  session.StatusTick();
  EXPECT_FALSE(bar->ProBar->isEnabled());
}

TEST_F(TransportBarTest, TheButtonsAndBarsDriveTheSession) {
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  };
  const Step steps[] = {
      {"play", [this] { QTest::mouseClick(bar->ImgPlay, Qt::LeftButton); },
       [this] {
         EXPECT_EQ(session.state(), PlayState::kPlaying);
         EXPECT_EQ(session.current_path(), PathOf(0));
       }},
      {"pause", [this] { QTest::mouseClick(bar->ImgPause, Qt::LeftButton); },
       [this] { EXPECT_EQ(session.state(), PlayState::kPaused); }},
      {"play resumes", [this] { QTest::mouseClick(bar->ImgPlay, Qt::LeftButton); },
       [this] {
         EXPECT_EQ(session.state(), PlayState::kPlaying);
         // Generation 1 means the track was opened only once.
         EXPECT_EQ(session.track().generation, 1) << "resumed, not opened again";
       }},
      {"next", [this] { QTest::mouseClick(bar->ImgNext, Qt::LeftButton); },
       [this] { EXPECT_EQ(session.current_path(), PathOf(1)); }},
      {"previous", [this] { QTest::mouseClick(bar->ImgPre, Qt::LeftButton); },
       [this] { EXPECT_EQ(session.current_path(), PathOf(0)); }},
      {"mode", [this] { QTest::mouseClick(bar->ImgPlayType, Qt::LeftButton); },
       [this] { EXPECT_EQ(session.play_mode(), 1); }},
      {"mute", [this] { QTest::mouseClick(bar->ImgVoice, Qt::LeftButton); },
       [this] {
         EXPECT_TRUE(session.muted());
         EXPECT_EQ(framework.script.volumes.back(), -10000);
       }},
      {"sound on", [this] { QTest::mouseClick(bar->ImgVoice, Qt::LeftButton); },
       [this] { EXPECT_FALSE(session.muted()); }},
      {"volume dragged down",
       [this] { Drag(bar->VolBar, bar->VolBar->width() * 7 / 10, bar->VolBar->width() / 4); },
       [this] {
         const int dragged_to = bar->VolBar->position();
         // The volume must end below its starting value of 70.
         EXPECT_LT(dragged_to, 70);
         EXPECT_EQ(session.volume(), dragged_to);
         // The graph receives the volume converted from the bar's position taken as a fraction.
         EXPECT_EQ(framework.script.volumes.back(),
                   TPlayObject::VolumeForFraction(dragged_to / 100.0));
       }},
      {"progress dragged",
       [this] {
         session.StatusTick();  // the bar is enabled while playing
         // Drags from 10% to 60% of the bar's width.
         Drag(bar->ProBar, bar->ProBar->width() / 10, bar->ProBar->width() * 3 / 5);
       },
       [this] {
         const int dragged_to = bar->ProBar->position();
         EXPECT_GT(dragged_to, 40);
         ASSERT_FALSE(framework.script.seeks.empty());
         // The seek is the duration times the percentage over 100, in 100 ns units. For example,
         // 60 gives 1.85e9 × 60 / 100 = 1.11e9; the product stays 64-bit.
         EXPECT_EQ(framework.script.seeks.back(), 185 * kUnitsPerSecond * dragged_to / 100);
       }},
      {"stop", [this] { QTest::mouseClick(bar->ImgPlayStop, Qt::LeftButton); },
       [this] { EXPECT_EQ(session.state(), PlayState::kStopped); }},
  };
  // The steps depend on order: pause needs play before it, and stop comes last.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    step.check();
  }
}

}  // namespace
}  // namespace miravon
