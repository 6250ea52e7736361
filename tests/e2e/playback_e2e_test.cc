// Starts the real program on a private session bus with a silent audio sink, plays MP3 files
// made in code and follows playback from outside through MPRIS, as a desktop's media controls do.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/playback/fake_media.h"
#include "support/session_bus.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

// Runs a command line and returns what it printed (standard output and error).
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
      out += buffer.data();
    ::pclose(pipe);
  }
  return out;
}

std::string Send(const std::string& args) {
  return Run(
      "dbus-send --session --print-reply --reply-timeout=5000 "
      "--dest=org.mpris.MediaPlayer2.miravon /org/mpris/MediaPlayer2 " +
      args);
}
std::string Get(const std::string& property) {
  return Send("org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:" +
              property);
}
void Call(const std::string& method, const std::string& args = "") {
  Send("org.mpris.MediaPlayer2.Player." + method + " " + args);
}
void SetProperty(const std::string& property, const std::string& variant) {
  Send("org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:" +
       property + " variant:" + variant);
}
std::string Status() {
  std::smatch m;
  const std::string out = Get("PlaybackStatus");
  return std::regex_search(out, m, std::regex("\"(\\w+)\"")) ? m[1].str() : out;
}
long long PositionUs() {
  std::smatch m;
  const std::string out = Get("Position");
  return std::regex_search(out, m, std::regex("int64 (-?\\d+)")) ? std::stoll(m[1]) : -1;
}
std::string Title() {
  std::smatch m;
  const std::string out = Get("Metadata");
  return std::regex_search(out, m, std::regex("xesam:title\"\\s+variant\\s+string \"([^\"]*)\""))
             ? m[1].str()
             : std::string();
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition())
      return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

class PlaybackE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_FALSE(test::StartPrivateSessionBus().empty()); }

  void SetUp() override {
    // Three silent songs of about 3 s (115 frames of 26 ms).
    for (int i = 0; i < 3; ++i) {
      songs.push_back(home / ("song" + std::to_string(i) + ".mp3"));
      test::WriteFile(songs.back(), test::Mp3Bytes(115, false));
    }
  }
  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  void Start(const std::string& argument) {
    std::vector<std::string> env_text = {
        "MIRAVON_HOME=" + home.path(),
        "XDG_RUNTIME_DIR=" + runtime.path(),
        "HOME=" + home.path(),
        "QT_QPA_PLATFORM=offscreen",
        "MIRAVON_PROMPTS=stderr",
        "MIRAVON_AUDIO_SINK=fakesink sync=true",
        std::string("DBUS_SESSION_BUS_ADDRESS=") + std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        "PATH=/usr/bin:/bin"};
    std::vector<char*> env;
    for (auto& e : env_text)
      env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = MIRAVON_PROGRAM;
    std::string arg = argument;
    char* argv[] = {program.data(), arg.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&pid, MIRAVON_PROGRAM, nullptr, nullptr, argv, env.data()), 0);
    ASSERT_TRUE(WaitFor([] { return Status() == "Playing"; }, 30s))
        << "the program did not start playing: " << Get("PlaybackStatus");
  }

  int Quit() {
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }

  test::TempDir home;
  test::TempDir runtime;
  std::vector<std::string> songs;
  pid_t pid = -1;
};

TEST_F(PlaybackE2E, PlayPauseSeekAndTheEndOfTheList) {
  Start(songs[0]);
  EXPECT_EQ(Title(), "song0");
  const long long first = PositionUs();
  EXPECT_TRUE(WaitFor([&] { return PositionUs() > first + 300'000; }, 5s)) << "position advances";

  Call("Pause");
  EXPECT_TRUE(WaitFor([] { return Status() == "Paused"; }, 3s));
  const long long paused_at = PositionUs();
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(PositionUs(), paused_at) << "a paused song stands still";
  Call("PlayPause");
  EXPECT_TRUE(WaitFor([] { return Status() == "Playing"; }, 3s));

  // Seeking to the start and then 2 s forward.
  Call("Seek", "int64:-10000000");
  EXPECT_LT(PositionUs(), 600'000);
  Call("Seek", "int64:2000000");
  EXPECT_GE(PositionUs(), 1'800'000);

  // Mode 0 ("顺序播放", no loop): the song ends and, being the last, playback stops.
  SetProperty("LoopStatus", "string:None");
  EXPECT_TRUE(WaitFor([] { return Status() == "Stopped"; }, 6s)) << Get("PlaybackStatus");
  EXPECT_EQ(Quit(), 0);
}

TEST_F(PlaybackE2E, NextInEachPlayMode) {
  Start(songs[0]);
  // OpenUri adds a song to the now-playing list and plays it, as a drop does.
  Send("org.mpris.MediaPlayer2.Player.OpenUri string:file://" + songs[1]);
  EXPECT_TRUE(WaitFor([] { return Title() == "song1"; }, 5s));
  Send("org.mpris.MediaPlayer2.Player.OpenUri string:file://" + songs[2]);
  EXPECT_TRUE(WaitFor([] { return Title() == "song2"; }, 5s));

  // Mode 1 (loop): from the last song Next wraps to the first.
  SetProperty("LoopStatus", "string:Playlist");
  EXPECT_NE(Get("LoopStatus").find("Playlist"), std::string::npos);
  Call("Next");
  EXPECT_TRUE(WaitFor([] { return Title() == "song0"; }, 5s)) << Title();
  Call("Next");
  EXPECT_TRUE(WaitFor([] { return Title() == "song1"; }, 5s)) << Title();

  // Mode 3 (one song): Next plays the same song again.
  SetProperty("LoopStatus", "string:Track");
  Call("Next");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Title(), "song1");
  EXPECT_EQ(Status(), "Playing");

  // Mode 2 (random): three Nexts play each song once, never the same twice in a row.
  SetProperty("Shuffle", "boolean:true");
  EXPECT_NE(Get("Shuffle").find("true"), std::string::npos);
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    Call("Next");
    std::this_thread::sleep_for(300ms);
    seen.push_back(Title());
    EXPECT_EQ(Status(), "Playing");
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"song0", "song1", "song2"}));

  // Mode 0: Next from the last song stops.
  SetProperty("LoopStatus", "string:None");
  Send("org.mpris.MediaPlayer2.Player.OpenUri string:file://" + songs[2]);
  EXPECT_TRUE(WaitFor([] { return Title() == "song2"; }, 5s));
  Call("Next");
  EXPECT_TRUE(WaitFor([] { return Status() == "Stopped"; }, 3s));
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace miravon
