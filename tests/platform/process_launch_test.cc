#include "platform/process_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/base/files.h"
#include "support/test_support.h"

namespace miravon {
namespace {

TEST(ProcessLaunch, StartsWithoutAShellAndWithoutWaiting) {
  test::TempDir dir;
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
  ASSERT_TRUE(StartDetached(script, {"test"}));
  EXPECT_FALSE(FileExists(dir / "ran"));
  test::WriteFile(dir / "go", "");
  for (int i = 0; i < 400 && !FileExists(dir / "ran"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(test::ReadFile(dir / "ran"), "test|1|detached\n");
}

TEST(ProcessLaunch, MissingProgramIsAQuietFailure) {
  EXPECT_FALSE(StartDetached("/nonexistent/update.exe", {"test"}));
}

}  // namespace
}  // namespace miravon
