// A new user's first start with a WMA song on the command line: a fresh data folder, the
// default audio sink (no sound sink chosen for the tests) and no sound server running, so the
// sink warns and falls back. The song must play, as seen from outside through MPRIS on a
// private session bus, and no message may be shown.
#include <fcntl.h>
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

#include "support/session_bus.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

// Runs a command line and returns what it printed (standard output and error) and its status.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
      out += buffer.data();
    const int result = ::pclose(pipe);
    if (status)
      *status = result;
  }
  return out;
}

std::string Get(const std::string& property) {
  return RunCommand(
      "dbus-send --session --print-reply --reply-timeout=5000 "
      "--dest=org.mpris.MediaPlayer2.miravon /org/mpris/MediaPlayer2 "
      "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:" +
      property);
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

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition())
      return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

class WmaE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_FALSE(test::StartPrivateSessionBus().empty()); }

  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Starts the program on the song, its standard error going to a file of the test's.
  void Start(const std::string& song) {
    // No MIRAVON_AUDIO_SINK: the sink is the one a user gets. The runtime folder is a fresh
    // one, so no sound server of the desktop's is found there either.
    std::vector<std::string> env_text = {
        "MIRAVON_HOME=" + (home / "data"),
        "XDG_RUNTIME_DIR=" + runtime.path(),
        "XDG_CACHE_HOME=" + (home / "cache"),
        "HOME=" + home.path(),
        "QT_QPA_PLATFORM=offscreen",
        "MIRAVON_PROMPTS=stderr",
        std::string("DBUS_SESSION_BUS_ADDRESS=") + std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        "PATH=/usr/bin:/bin"};
    std::vector<char*> env;
    for (auto& e : env_text)
      env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = MIRAVON_PROGRAM;
    std::string arg = song;
    char* argv[] = {program.data(), arg.data(), nullptr};
    const int spawned = ::posix_spawn(&pid, MIRAVON_PROGRAM, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
  }

  test::TempDir home;
  test::TempDir runtime;
  const std::string stderr_path = home / "stderr.txt";
  pid_t pid = -1;
};

TEST_F(WmaE2E, AWmaSongOnTheCommandLinePlaysAtTheFirstStart) {
  const std::string song = home / "song.wma";
  int status = -1;
  const std::string made = RunCommand(
      "ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=44100:cl=mono "
      "-t 5 -c:a wmav2 '" +
          song + "'",
      &status);
  ASSERT_EQ(status, 0) << made;
  Start(song);
  ASSERT_TRUE(WaitFor([] { return Status() == "Playing"; }, 30s))
      << "status " << Status() << "; the program said: " << test::ReadFile(stderr_path);
  const long long first = PositionUs();
  EXPECT_TRUE(WaitFor([&] { return PositionUs() > first + 300'000; }, 5s)) << "position advances";
  const std::string said = test::ReadFile(stderr_path);
  EXPECT_EQ(said.find("不支持"), std::string::npos) << said;
  EXPECT_EQ(Status(), "Playing");
}

}  // namespace
}  // namespace miravon
