// Shared by the end-to-end tests that run the real program on a private session bus with a
// silent audio sink and follow it from outside through MPRIS, as a desktop's media controls do.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/session_bus.h"
#include "support/test_support.h"

namespace miravon::test {

using namespace std::chrono_literals;

// Runs a command line and returns what it printed (standard output and error).
inline std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
      out += buffer.data();
    ::pclose(pipe);
  }
  return out;
}

// A call to the program's player object; the reply is awaited for at most reply_ms.
inline std::string Send(const std::string& args, int reply_ms = 5000) {
  return Run("dbus-send --session --print-reply --reply-timeout=" + std::to_string(reply_ms) +
             " --dest=org.mpris.MediaPlayer2.miravon /org/mpris/MediaPlayer2 " + args);
}
inline std::string Get(const std::string& property, int reply_ms = 5000) {
  return Send(
      "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:" + property,
      reply_ms);
}
inline void Call(const std::string& method, const std::string& args = "") {
  Send("org.mpris.MediaPlayer2.Player." + method + " " + args);
}
inline void SetProperty(const std::string& property, const std::string& variant) {
  Send("org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:" +
       property + " variant:" + variant);
}
inline void OpenUri(const std::string& uri) {
  Send("org.mpris.MediaPlayer2.Player.OpenUri string:" + uri);
}
// "Playing", "Paused" or "Stopped"; otherwise what dbus-send printed (an error, a time-out).
inline std::string Status(int reply_ms = 5000) {
  std::smatch m;
  const std::string out = Get("PlaybackStatus", reply_ms);
  return std::regex_search(out, m, std::regex("\"(\\w+)\"")) ? m[1].str() : out;
}
inline long long PositionUs() {
  std::smatch m;
  const std::string out = Get("Position");
  return std::regex_search(out, m, std::regex("int64 (-?\\d+)")) ? std::stoll(m[1]) : -1;
}
inline std::string Title() {
  std::smatch m;
  const std::string out = Get("Metadata");
  return std::regex_search(out, m, std::regex("xesam:title\"\\s+variant\\s+string \"([^\"]*)\""))
             ? m[1].str()
             : std::string();
}
inline bool IsPlaybackStatus(const std::string& status) {
  return status == "Playing" || status == "Paused" || status == "Stopped";
}

// Polls condition every 100 ms until it holds or limit passes.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition())
      return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

// How the program is started by ProgramTest::Launch.
struct LaunchOptions {
  // The audio sink a user gets (no sink chosen for the tests), instead of a silent one.
  bool default_audio_sink = false;
  // Where the program's standard error goes; empty: the test's own.
  std::string stderr_path;
  // More of the environment, "NAME=value" each.
  std::vector<std::string> environment;
};

// The program started in a fresh data folder of its own; killed at the end of the test if it
// still runs.
class ProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_FALSE(StartPrivateSessionBus().empty()); }

  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Starts the program with the arguments given (none: an empty window).
  void Launch(const std::vector<std::string>& arguments, const LaunchOptions& options = {}) {
    pid = Spawn(arguments, options);
    ASSERT_GT(pid, 0);
  }

  // Starts one more copy of the program in the same environment; its process id, -1 when it
  // could not be started. The caller waits for it.
  pid_t Spawn(const std::vector<std::string>& arguments, const LaunchOptions& options = {}) {
    // The options' entries come first: the first of two equal names is the one a program reads.
    std::vector<std::string> env_text = options.environment;
    // The install identity of each run stays in its home, never in the shared system folder.
    const std::vector<std::string> defaults = {
        "MIRAVON_HOME=" + home.path(),
        "MIRAVON_INSTALL_ID_DIR=" + (home / "install-id"),
        "XDG_RUNTIME_DIR=" + runtime.path(),
        "XDG_CACHE_HOME=" + (home / ".cache"),
        "HOME=" + home.path(),
        "QT_QPA_PLATFORM=offscreen",
        "MIRAVON_PROMPTS=stderr",
        std::string("DBUS_SESSION_BUS_ADDRESS=") + std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        "PATH=/usr/bin:/bin"};
    // This test process's own shared block name (support/test_isolation.cc), so that cases run
    // side by side.
    if (const char* block = std::getenv("MIRAVON_SHARE_BLOCK_NAME"))
      env_text.push_back(std::string("MIRAVON_SHARE_BLOCK_NAME=") + block);
    env_text.insert(env_text.end(), defaults.begin(), defaults.end());
    if (!options.default_audio_sink)
      env_text.emplace_back("MIRAVON_AUDIO_SINK=fakesink sync=true");
    std::vector<char*> env;
    for (auto& e : env_text)
      env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.stderr_path.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderr_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    std::string program = MIRAVON_PROGRAM;
    std::vector<std::string> args_text = arguments;
    std::vector<char*> argv = {program.data()};
    for (auto& a : args_text)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, MIRAVON_PROGRAM, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
  }

  // Starts the program with a song and waits until it plays.
  void Start(const std::string& song) {
    ASSERT_NO_FATAL_FAILURE(Launch({song}));
    ASSERT_TRUE(WaitFor([] { return Status() == "Playing"; }, 30s))
        << "the program did not start playing: " << Get("PlaybackStatus");
  }

  // Sends SIGTERM and returns the exit code (128 + signal when killed, -1 when it did not end).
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

  TempDir home;
  TempDir runtime;
  pid_t pid = -1;
};

}  // namespace miravon::test
