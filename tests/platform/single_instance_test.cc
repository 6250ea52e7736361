/*
 * Checks the named single-instance lock with XDG_RUNTIME_DIR pointed at a fresh temporary folder:
 * Acquire grants a name to one holder at a time, a different name is unaffected, and a holder
 * frees its name when destroyed or on Release.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/test_support.h"

namespace miravon {
namespace {

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstGoes) {
  test::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  // The lock file sits directly in the runtime folder, named after the program with ".lock" added.
  EXPECT_EQ(SingleInstanceLock::LockPathFor("PelorinPlayer.exe"),
            runtime.path() + "PelorinPlayer.exe.lock");
  {
    auto first = SingleInstanceLock::Acquire("PelorinPlayer.exe");
    ASSERT_TRUE(first);
    EXPECT_FALSE(SingleInstanceLock::Acquire("PelorinPlayer.exe"));
    EXPECT_TRUE(SingleInstanceLock::Acquire("OtherName"));
  }
  // The first holder was destroyed at the end of the block, so the name is free again.
  EXPECT_TRUE(SingleInstanceLock::Acquire("PelorinPlayer.exe"));
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstance, AReleasedGuardLetsTheNextStartInWhileItsHolderLives) {
  test::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  auto closing = SingleInstanceLock::Acquire("PelorinPlayer.exe");
  ASSERT_TRUE(closing);
  EXPECT_TRUE(closing->held());
  closing->Release();
  EXPECT_FALSE(closing->held());
  auto next = SingleInstanceLock::Acquire("PelorinPlayer.exe");
  ASSERT_TRUE(next);
  // A second release, and the closing holder's end, leave the new holder's guard alone.
  closing->Release();
  closing.reset();
  // Still refused: next keeps the name after closing's second Release and destruction.
  EXPECT_FALSE(SingleInstanceLock::Acquire("PelorinPlayer.exe"));
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace miravon
