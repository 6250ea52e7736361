// Starts the real program under the offscreen platform with its own data folder and follows
// start-up, the single-instance guard and the shut-down order from outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/files.h"
#include "core/base/ini_file.h"
#include "support/test_support.h"

extern char** environ;

namespace miravon {
namespace {

using namespace std::chrono_literals;

// The shared block ("Pelomap" for users) is per user: its object carries the user id. Each test
// process names its own (support/test_isolation.cc) and hands the name to the program.
std::string ShareBlockName() {
  const char* name = std::getenv("MIRAVON_SHARE_BLOCK_NAME");
  return name != nullptr ? name : "Pelomap";
}

bool ShareBlockExists() {
  const std::string object = "/dev/shm/" + ShareBlockName() + "." + std::to_string(::geteuid());
  return ::access(object.c_str(), F_OK) == 0;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition())
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

class Program {
 public:
  // Boxes are answered on standard error (written to stderr_path when given), or with
  // real_boxes shown as modal boxes that nobody answers.
  Program(const std::string& home, const std::string& runtime, std::vector<std::string> args,
          const std::string& stderr_path = "", bool real_boxes = false) {
    std::vector<std::string> env_text = {"MIRAVON_HOME=" + home,
                                         "XDG_RUNTIME_DIR=" + runtime,
                                         "QT_QPA_PLATFORM=offscreen",
                                         "HOME=" + home,
                                         "MIRAVON_SHARE_BLOCK_NAME=" + ShareBlockName(),
                                         "PATH=/usr/bin:/bin"};
    if (!real_boxes)
      env_text.push_back("MIRAVON_PROMPTS=stderr");
    std::vector<char*> env;
    for (auto& e : env_text)
      env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_text = {MIRAVON_PROGRAM};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!stderr_path.empty()) {
      ::posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (::posix_spawn(&pid_, MIRAVON_PROGRAM, &actions, nullptr, argv.data(), env.data()) != 0) {
      pid_ = -1;
    }
    ::posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The exit status, or -1 when the program did not end in time.
  int WaitExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  void Signal(int sig) { ::kill(pid_, sig); }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

TEST(StartupE2E, FirstStartSecondStartAndShutdown) {
  test::TempDir home;
  test::TempDir runtime;
  // An updater that records how it was started.
  test::WriteFile(home / "Version.ini", "[Update]\nname=updater.sh\n");
  test::WriteFile(home / "updater.sh",
                  "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/updater-ran\"\n");
  ::chmod((home / "updater.sh").c_str(), 0755);

  Program first(home.path(), runtime.path(), {});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(WaitFor([&] { return DirectoryExists(home / "UserFacePath"); }, 20s))
      << "start-up did not make its folders";
  for (const char* folder : {"LRC", "download", "UserFacePath"}) {
    EXPECT_TRUE(DirectoryExists(home / folder)) << folder;
  }
  EXPECT_TRUE(WaitFor([&] { return FileExists(home / "updater-ran"); }, 10s));
  EXPECT_EQ(test::ReadFile(home / "updater-ran"), "test\n");
  EXPECT_TRUE(ShareBlockExists()) << "the shared block exists while running";
  EXPECT_TRUE(WaitFor([&] { return FileExists(home / "Music.db"); }, 10s));

  // A second copy ends at once with status 0 and leaves the first running.
  const auto start = std::chrono::steady_clock::now();
  Program second(home.path(), runtime.path(), {home / "song.mp3"});
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.WaitExit(10s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(first.WaitExit(300ms), -1) << "the first copy must still run";

  // Closing goes through the shut-down order: the shared block is released, status 0.
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitExit(20s), 0);
  EXPECT_FALSE(ShareBlockExists());

  // Now a new copy may start again.
  Program third(home.path(), runtime.path(), {});
  ASSERT_TRUE(WaitFor(ShareBlockExists, 20s));
  third.Signal(SIGTERM);
  EXPECT_EQ(third.WaitExit(20s), 0);
}

TEST(StartupE2E, MissingVersionFileIsCreatedAndBadFilesDoNotStopStartUp) {
  test::TempDir home;
  test::TempDir runtime;
  test::WriteFile(home / "system.ini", std::string("\xFF\xFE garbage \0\x01", 14));
  test::WriteFile(home / "Music.db", "this is not a database");
  Program program(home.path(), runtime.path(), {});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(WaitFor([&] { return FileExists(home / "Version.ini"); }, 20s));
  EXPECT_EQ(test::ReadFile(home / "Version.ini"), "");
  ASSERT_TRUE(WaitFor(ShareBlockExists, 20s));
  EXPECT_EQ(program.WaitExit(500ms), -1) << "bad files must not stop the program";
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitExit(20s), 0);
  EXPECT_EQ(test::ReadFile(home / "Music.db"), "this is not a database")
      << "a damaged database is never overwritten";
}

// How many lines of text hold needle.
int LinesWith(const std::string& text, const std::string& needle) {
  int count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    count += text.substr(start, end - start).find(needle) != std::string::npos;
    start = end + 1;
  }
  return count;
}

TEST(StartupE2E, ABadCommandLineArgumentGivesOneMessageNamingTheProblem) {
  struct Case {
    const char* name;  // the argument, inside the home folder
    const char* problem;
  };
  const Case cases[] = {
      {"gone.mp3", "已经不存在"},
      {"album", "是一个文件夹"},
      {"notes.txt", "不是可以播放的歌曲文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir home;
    test::TempDir runtime;
    CreateFolderPath(home / "album/");
    test::WriteFile(home / "notes.txt", "not a song");
    const std::string errors = home / "stderr.txt";
    Program program(home.path(), runtime.path(), {home / c.name}, errors);
    ASSERT_TRUE(program.started());
    // The message comes once the window is shown, from the event loop.
    ASSERT_TRUE(WaitFor([&] { return LinesWith(test::ReadFile(errors), c.problem) > 0; }, 20s))
        << test::ReadFile(errors);
    EXPECT_EQ(program.WaitExit(300ms), -1) << "the message does not end the program";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(20s), 0);
    const std::string text = test::ReadFile(errors);
    EXPECT_EQ(LinesWith(text, c.name), 1) << text;
    EXPECT_EQ(LinesWith(text, c.problem), 1) << text;
  }
}

TEST(StartupE2E, ADamagedLibraryGivesOneQuestionAndIsKeptWhenDeclined) {
  test::TempDir home;
  test::TempDir runtime;
  const std::string damaged = "this is not a database";
  test::WriteFile(home / "Music.db", damaged);
  const std::string errors = home / "stderr.txt";
  // The stand-in prompter answers every question with No.
  Program program(home.path(), runtime.path(), {}, errors);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(WaitFor([&] { return LinesWith(test::ReadFile(errors), "damaged-") > 0; }, 20s))
      << test::ReadFile(errors);
  EXPECT_EQ(program.WaitExit(300ms), -1) << "the question does not end the program";
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitExit(20s), 0);
  const std::string text = test::ReadFile(errors);
  EXPECT_EQ(LinesWith(text, "[错误信息]"), 1) << "one box in all: " << text;
  EXPECT_EQ(LinesWith(text, "damaged-"), 1) << text;
  EXPECT_EQ(test::ReadFile(home / "Music.db"), damaged);
  for (const auto& entry : std::filesystem::directory_iterator(home.path()))
    EXPECT_EQ(entry.path().filename().string().find("damaged-"), std::string::npos);
}

TEST(StartupE2E, SignalsCloseTheProgramThroughAnOpenStartUpBox) {
  struct Case {
    const char* what;
    int signal;
    int burst;  // how many are sent at once
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 1},
      {"SIGHUP", SIGHUP, 1},
      {"a burst of SIGTERM", SIGTERM, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir home;
    test::TempDir runtime;
    // Real boxes that nobody answers: the missing file's message stays open over the window.
    Program program(home.path(), runtime.path(), {home / "gone.mp3"}, "", true);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(WaitFor([&] { return FileExists(home / "Music.db"); }, 20s));
    ASSERT_TRUE(WaitFor([&] { return ShareBlockExists(); }, 20s));
    EXPECT_EQ(program.WaitExit(500ms), -1) << "the box keeps the program waiting";
    for (int i = 0; i < c.burst; ++i)
      program.Signal(c.signal);
    // The shut-down order ran: status 0 and the shared block released.
    EXPECT_EQ(program.WaitExit(20s), 0);
    EXPECT_FALSE(ShareBlockExists());
  }
}

}  // namespace
}  // namespace miravon
