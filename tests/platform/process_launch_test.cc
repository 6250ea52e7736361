#include "platform/process_launch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/base/files.h"
#include "core/ports/task_runner.h"
#include "support/manual_runner.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// The state letter of process pid ('Z' for a zombie), or 0 when there is no such process.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// A script that writes its pid to "pid" beside it, then runs body.
std::string PidScript(const test::TempDir& dir, const std::string& body) {
  const std::string script = dir / "child.sh";
  test::WriteFile(script,
                  "#!/bin/sh\n"
                  "echo $$ > \"$(dirname \"$0\")/pid.part\"\n"
                  "mv \"$(dirname \"$0\")/pid.part\" \"$(dirname \"$0\")/pid\"\n" +
                      body);
  ::chmod(script.c_str(), 0755);
  return script;
}

pid_t WaitForPid(const test::TempDir& dir) {
  for (int i = 0; i < 400 && !FileExists(dir / "pid"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return static_cast<pid_t>(std::stol("0" + test::ReadFile(dir / "pid")));
}

TEST(ProcessLaunch, StartsWithoutAShellAndWithoutWaiting) {
  test::TempDir dir;
  TaskRunner reaper;
  const std::string script = dir / "upd ate.sh";  // a blank in the name: no shell splits it
  // The program waits up to 10 s for the go-ahead the test gives only once StartDetached has
  // returned: a launcher that waited for it would see it end with "waited". The result appears
  // under its name by a rename, so it is never read half written.
  test::WriteFile(script,
                  "#!/bin/sh\n"
                  "d=\"$(dirname \"$0\")\"\n"
                  "i=0\n"
                  "while [ ! -e \"$d/go\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                  "if [ -e \"$d/go\" ]; then how=detached; else how=waited; fi\n"
                  "echo \"$1|$#|$how\" > \"$d/ran.part\"\n"
                  "mv \"$d/ran.part\" \"$d/ran\"\n");
  ::chmod(script.c_str(), 0755);
  ASSERT_TRUE(StartDetached(reaper, script, {"test"}));
  EXPECT_FALSE(FileExists(dir / "ran"));
  test::WriteFile(dir / "go", "");
  for (int i = 0; i < 400 && !FileExists(dir / "ran"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(test::ReadFile(dir / "ran"), "test|1|detached\n");
}

TEST(ProcessLaunch, MissingProgramIsAQuietFailure) {
  test::ManualRunner reaper;
  EXPECT_FALSE(StartDetached(reaper, "/nonexistent/update.exe", {"test"}));
  EXPECT_EQ(reaper.waiting(), 0u) << "nothing to reap";
}

TEST(ProcessLaunch, TheChildIsReapedWhenItEnds) {
  test::TempDir dir;
  TaskRunner reaper;
  ASSERT_TRUE(StartDetached(reaper, PidScript(dir, "exit 3\n"), {}));
  const pid_t pid = WaitForPid(dir);
  ASSERT_GT(pid, 0);
  // A child that ended and was not reaped stays as a zombie ('Z'); a reaped one is gone.
  for (int i = 0; i < 400 && ProcessState(pid) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ProcessState(pid), 0);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1) << "already reaped";
  EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessLaunch, ARunnerThatStopsLeavesARunningChildAloneAtOnce) {
  test::TempDir dir;
  auto reaper = std::make_unique<TaskRunner>();
  ASSERT_TRUE(StartDetached(*reaper, PidScript(dir, "exec sleep 600\n"), {}));
  const pid_t pid = WaitForPid(dir);
  ASSERT_GT(pid, 0);
  // The reaper's wait ends with the stop: the runner goes long before the child would end (the
  // bound is a guard against a hang, not a measure of speed).
  const auto before = std::chrono::steady_clock::now();
  reaper.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(120));
  // The child was neither killed nor reaped: it is still ours to end and reap.
  EXPECT_NE(ProcessState(pid), 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
}

}  // namespace
}  // namespace miravon
