#include "platform/process_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/app/files.h"
#include "support/test_support.h"

namespace miravon {
namespace {

TEST(ProcessLaunch, StartsWithoutAShellAndWithoutWaiting) {
  test::TempDir dir;
  const std::string script = dir / "upd ate.sh";  // a blank in the name: no shell splits it
  test::WriteFile(script, "#!/bin/sh\nsleep 0.3\necho \"$1|$#\" > \"$(dirname \"$0\")/ran\"\n");
  ::chmod(script.c_str(), 0755);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartDetached(script, {"test"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  for (int i = 0; i < 100 && !FileExists(dir / "ran"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(test::ReadFile(dir / "ran"), "test|1\n");
}

TEST(ProcessLaunch, MissingProgramIsAQuietFailure) {
  EXPECT_FALSE(StartDetached("/nonexistent/update.exe", {"test"}));
}

}  // namespace
}  // namespace miravon
