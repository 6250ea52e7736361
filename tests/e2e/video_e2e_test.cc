// The video window with the real media layer on a private X server: a small MJPEG AVI made with
// GStreamer's own tools plays into the window's video area, and its frames reach the screen
// there, before and after full screen, with no window manager and under one (openbox), which
// moves and resizes top-level windows itself. Files that cannot be played (corrupt, no decoder)
// give the program's message, and a file with sound only plays without a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtTest/QTest>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/playback/play_object.h"
#include "core/playback/player_session.h"
#include "core/ports/task_runner.h"
#include "platform/gst_media_graph.h"
#include "support/private_x_server.h"
#include "support/test_support.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/qt_timer.h"
#include "ui/video/frm_video.h"
#include "ui/video/video_panel.h"

namespace miravon {
namespace {

test::PrivateXServer* server = nullptr;  // for the test program, ended with it
QApplication* app = nullptr;

bool RunCommand(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// A little-endian PCM WAV of one second of a quiet tone: sound without a picture.
std::string WavBytes() {
  const int rate = 8000;
  std::string data;
  for (int i = 0; i < rate; ++i)
    data += static_cast<char>(128 + ((i / 8) % 2 ? 20 : -20));
  auto u32 = [](std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
      s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto u16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  };
  std::string out = "RIFF" + u32(36 + static_cast<std::uint32_t>(data.size())) + "WAVE";
  out += "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate) + u16(1) + u16(8);
  out += "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
  return out;
}

class VideoE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (app)
      return;
    server = new test::PrivateXServer("1024x768x24");
    if (server->display().empty())
      return;
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("MIRAVON_AUDIO_SINK", "fakesink sync=true", 1);
    static int argc = 1;
    static char name[] = "video_e2e_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }

  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    if (!app)
      GTEST_SKIP() << "no X server could be started";
    if (!RunCommand("gst-launch-1.0 -q videotestsrc num-buffers=250 pattern=smpte ! "
                    "video/x-raw,width=320,height=240,framerate=25/1 ! jpegenc ! avimux ! "
                    "filesink location=" +
                    film + " >/dev/null 2>&1")) {
      GTEST_SKIP() << "the test video could not be made";
    }
    PlayerSessionParts parts;
    parts.framework = &framework;
    parts.timers = QtTimerFactory();
    parts.main_thread = &QtMainThreadQueue::Instance();
    parts.background = &runner;
    parts.lyric_display = [](const std::string&) { return nullptr; };
    session = std::make_unique<PlayerSession>(std::move(parts));
    VideoWindowHost host;
    host.session = session.get();
    host.runner = &runner;
    window = std::make_unique<TFrmVideo>(std::move(host));
    TFrmVideo* w = window.get();
    VideoPlace place;
    place.owner = [w] { return w->VideoOwner(); };
    place.width = [w] { return w->VideoWidth(); };
    place.height = [w] { return w->VideoHeight(); };
    session->SetVideoPlace(std::move(place));
    window->resize(860, 520);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  void TearDown() override {
    if (session)
      session->Stop();
    // Let the pipeline stop on its own thread before the windows go.
    QTest::qWait(300);
    window.reset();
    session.reset();
  }

  // Waits (running the loop) until done() or the time is up.
  template <typename Done>
  bool WaitFor(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > ms)
        return false;
      QTest::qWait(50);
    }
    return true;
  }

  // What the screen shows where the video area is.
  QImage PanelShot() {
    TVideoPanel* panel = window->Panel1();
    const QPoint at = panel->mapToGlobal(QPoint(0, 0));
    return app->primaryScreen()
        ->grabWindow(0, at.x(), at.y(), panel->width(), panel->height())
        .toImage();
  }

  // How many pixels of the video area on the screen are not black.
  int LitPixels() {
    const QImage shot = PanelShot();
    int lit = 0;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2)
        if (qGray(shot.pixel(x, y)) > 40)
          ++lit;
    return lit;
  }

  // The share of pixels (of every fourth) where two shots of the same size differ clearly, in
  // the still upper part of the test picture (its lower right corner is moving noise).
  static double DifferentShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
      return 1.0;
    int differ = 0;
    int all = 0;
    for (int y = 0; y < a.height() * 3 / 5; y += 2) {
      for (int x = 0; x < a.width(); x += 2) {
        ++all;
        if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 48)
          ++differ;
      }
    }
    return static_cast<double>(differ) / all;
  }

  // Plays the film (a still test picture) and goes to full screen and back twice: the panel
  // shows the same whole picture afterwards as before, not a corner of a screen-sized one, and
  // not black.
  void PictureSurvivesFullScreen() {
    EXPECT_EQ(LitPixels(), 0) << "the video area is black before anything plays";
    window->AddAndPlay({film});
    ASSERT_TRUE(WaitFor([&] { return session->state() == PlayState::kPlaying; }, 10000))
        << "the video did not open";
    ASSERT_NE(session->player(), nullptr);
    EXPECT_TRUE(session->player()->has_video());
    ASSERT_TRUE(WaitFor([&] { return LitPixels() > 500; }, 10000))
        << "no frame reached the video area";
    EXPECT_TRUE(WaitFor([&] { return session->PositionMs() > 300; }, 5000)) << "the video runs";
    QTest::qWait(300);
    const QImage before = PanelShot();

    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      window->ToggleFullScreen();
      ASSERT_TRUE(window->full_screen());
      // The surface covers the screen while full.
      TVideoSurface* surface = window->Panel1()->surface();
      ASSERT_NE(surface, nullptr);
      EXPECT_TRUE(WaitFor([&] { return surface->size() == surface->screen()->size(); }, 5000))
          << "full screen is " << surface->width() << "x" << surface->height();
      QTest::qWait(300);
      window->EscapePressed();
      EXPECT_FALSE(window->full_screen());
      // Back in the panel, at the panel's size, with the same picture as before.
      EXPECT_TRUE(WaitFor([&] { return DifferentShare(before, PanelShot()) < 0.05; }, 5000))
          << "the panel shows another picture after full screen (" << LitPixels() << " lit pixels, "
          << DifferentShare(before, PanelShot()) << " differing)";
      EXPECT_EQ(surface->geometry(), window->Panel1()->rect());
    }
    EXPECT_TRUE(prompter.asked().empty());
  }

  test::TempDir dir;
  test::ScriptedPrompter prompter;
  std::string film = dir / "bars.avi";
  GstMediaFramework framework{QtMainThreadQueue::Instance()};
  std::unique_ptr<PlayerSession> session;
  std::unique_ptr<TFrmVideo> window;
  // Last, so it goes first: its jobs are joined before the window and the player go.
  TaskRunner runner;
};

TEST_F(VideoE2E, FramesReachTheVideoAreaBeforeAndAfterFullScreen) {
  PictureSurvivesFullScreen();
}

// The same under a window manager, which frames, places and sizes the full-screen window itself.
class VideoUnderWindowManagerE2E : public VideoE2E {
 protected:
  void SetUp() override {
    if (!app)
      GTEST_SKIP() << "no X server could be started";
    if (!server->StartWindowManager())
      GTEST_SKIP() << "openbox could not be started (scripts/setup.sh installs it)";
    VideoE2E::SetUp();
  }
  void TearDown() override {
    VideoE2E::TearDown();
    if (server)
      server->StopWindowManager();
  }
};

TEST_F(VideoUnderWindowManagerE2E, FramesReachTheVideoAreaBeforeAndAfterFullScreen) {
  PictureSurvivesFullScreen();
}

TEST_F(VideoE2E, UnplayableFilesGiveTheMessageAndSoundOnlyPlaysWithoutAPicture) {
  // No decoder for the picture: the AVI with its codec renamed to one nobody knows.
  std::string bytes = test::ReadFile(film);
  for (std::size_t at = bytes.find("MJPG"); at != std::string::npos; at = bytes.find("MJPG"))
    bytes.replace(at, 4, "QZXY");
  const std::string no_decoder = dir / "strange.avi";
  test::WriteFile(no_decoder, bytes);
  const std::string corrupt = dir / "corrupt.avi";
  test::WriteFile(corrupt, std::string(4096, '\x5a'));

  for (const std::string& path : {corrupt, no_decoder}) {
    SCOPED_TRACE(path);
    prompter.Clear();
    window->AddAndPlay({path});
    EXPECT_TRUE(WaitFor([&] { return !prompter.asked().empty(); }, 20000));
    ASSERT_FALSE(prompter.asked().empty());
    EXPECT_EQ(prompter.asked().back().text, "目前程序不支持本文件格式！");
    EXPECT_EQ(session->state(), PlayState::kStopped);
  }

  const std::string sound = dir / "tone.wav";
  test::WriteFile(sound, WavBytes());
  prompter.Clear();
  window->AddAndPlay({sound});
  ASSERT_TRUE(WaitFor([&] { return session->state() == PlayState::kPlaying; }, 10000));
  ASSERT_NE(session->player(), nullptr);
  EXPECT_FALSE(session->player()->has_video());
  QTest::qWait(300);
  EXPECT_EQ(LitPixels(), 0) << "nothing is drawn for a file without a picture";
  EXPECT_TRUE(prompter.asked().empty());
  // The window still answers: the film plays after them.
  window->AddAndPlay({film});
  EXPECT_TRUE(WaitFor([&] { return LitPixels() > 500; }, 10000));
}

}  // namespace
}  // namespace miravon
