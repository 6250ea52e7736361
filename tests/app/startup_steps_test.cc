// The start-up steps without a window: their order, the failure guard and its log record, and
// the shared block that may fail without harm.
#include "app/startup_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/settings.h"
#include "platform/device_identity.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Fixture that points the app paths at a temporary home. It records each start-up hook by name,
// together with what the steps had done by the time the hook ran.
class StartupStepsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAppPaths(AppPaths::ForDataFolder(home.path())); }

  // Hooks that record what ran, and what the steps had done by then.
  StartupHooks Recording() {
    StartupHooks hooks;
    // Keeps only the skin file's name after the last '/'. throw_in_skin makes the hook throw, the
    // way a bad skin value would.
    hooks.load_skin = [this](const std::string& path) {
      calls.push_back("skin " + path.substr(path.rfind('/') + 1));
      if (throw_in_skin)
        throw std::runtime_error("bad colour value");
    };
    // Adds " after settings" when the settings were already loaded as the window is dressed, which
    // proves the steps' order.
    hooks.dress = [this] {
      calls.push_back(std::string("dress") + (settings_loaded() ? " after settings" : ""));
    };
    hooks.reset_view = [this] { calls.push_back("view"); };
    hooks.associate_file_types = [this] { calls.push_back("associate"); };
    hooks.finish = [this] { calls.push_back("finish"); };
    return hooks;
  }
  // The settings count as loaded once CurrSkinFile reads "Skin3.ini", the value the first test
  // writes into system.ini.
  bool settings_loaded() const { return AppSettings().CurrSkinFile == "Skin3.ini"; }

  test::TempDir home;
  DeviceIdentityLibrary identity;  // not loaded: no identity
  std::vector<std::string> calls;
  bool throw_in_skin = false;
};

// The steps move last_step from 0 to kLastStep and run the five hooks in order. They create
// Version.ini and the three folders, and keep the shared block mapped until Close. A clean run
// leaves today's log empty.
TEST_F(StartupStepsTest, TheStepsRunInOrderAndTheWindowTakesItsTurns) {
  test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin3.ini\n");
  // Each test passes its own block name, so tests do not share one block.
  StartupSteps steps(identity, Recording(), "miravon-test-block-order");
  EXPECT_EQ(steps.last_step(), 0);
  steps.Run();
  EXPECT_EQ(steps.last_step(), StartupSteps::kLastStep);
  const std::vector<std::string> expected = {"skin Skin3.ini", "dress after settings", "view",
                                             "associate", "finish"};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(FileExists(home / "Version.ini"));
  for (const char* folder : {"LRC/", "download/", "UserFacePath/"})
    EXPECT_TRUE(DirectoryExists(home / folder)) << folder;
  EXPECT_TRUE(steps.share_block_mapped());
  steps.Close();
  EXPECT_FALSE(steps.share_block_mapped());
  EXPECT_TRUE(test::TodaysLogText(home.path()).empty());
}

TEST_F(StartupStepsTest, AFailingStepEndsTheRunWithOneLogRecord) {
  // last_step is the step where the run stopped, and calls is how many hooks ran before it
  // stopped.
  struct Case {
    const char* what;
    bool file_for_lyric_folder;
    bool bad_skin;
    int last_step;
    std::size_t calls;  // hooks that ran
    const char* logged;
  };
  // A file named LRC makes step 17 fail before any hook runs. A throwing skin stops the run at
  // step 20, after the skin hook, which is the one hook that ran.
  const Case cases[] = {
      {"a file where the lyric folder goes", true, false, 17, 0, "LRC/"},
      {"a bad colour value in the skin", false, true, 20, 1, "bad colour value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir folder;
    // Each case gets its own folder, so its log and files stay apart from the fixture's home and
    // from the other case.
    SetAppPaths(AppPaths::ForDataFolder(folder.path()));
    calls.clear();
    throw_in_skin = c.bad_skin;
    if (c.file_for_lyric_folder)
      test::WriteFile(folder / "LRC", "not a folder");
    StartupSteps steps(identity, Recording(), "miravon-test-block-guard");
    steps.Run();
    EXPECT_EQ(steps.last_step(), c.last_step);
    EXPECT_EQ(calls.size(), c.calls) << "the window is not dressed after a failure";
    const std::string log = test::TodaysLogText(folder.path());
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    // One record (between its two rules): the system's message, a blank, the failure's message.
    int texts = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
      texts += !line.empty() && line[0] != '=';
    EXPECT_EQ(texts, 1) << log;
  }
}

// A failure to make the shared block does not end the run: kLastStep is reached, all five hooks
// run, and the failure is only written to the log.
TEST_F(StartupStepsTest, ASharedBlockThatCannotBeMadeIsOnlyLogged) {
  // A name the system refuses (a slash inside it).
  StartupSteps steps(identity, Recording(), "no/such/block");
  steps.Run();
  EXPECT_EQ(steps.last_step(), StartupSteps::kLastStep);
  EXPECT_FALSE(steps.share_block_mapped());
  EXPECT_EQ(calls.size(), 5u) << "the window was still dressed";
  EXPECT_NE(test::TodaysLogText(home.path()).find("cannot create shared memory no/such/block"),
            std::string::npos);
}

// The block's name comes from the environment only when it is a plain name; anything else
// leaves the program's own name.
TEST(StartupStepsBlockName, TakenFromTheEnvironmentOnlyWhenPlain) {
  // The current value is saved so that it can be set back after the cases, which leaves the
  // environment as it was for later tests.
  const char* before = std::getenv("MIRAVON_SHARE_BLOCK_NAME");
  const std::string saved = before != nullptr ? before : "";
  struct Case {
    const char* value;  // nullptr: unset
    std::string expected;
  };
  // 200 characters are accepted and 201 fall back to the default, so 200 is the longest name
  // allowed.
  const std::string longest(200, 'a');
  const std::string too_long(201, 'a');
  // Unset and empty both give the default. Letters, digits, '.', '_' and '-' pass. A '/', a space
  // or any non-ASCII character makes the whole value fall back.
  const Case cases[] = {
      {nullptr, "Pelomap"},
      {"", "Pelomap"},
      {"Pelomap-test-42", "Pelomap-test-42"},
      {"a.b_c", "a.b_c"},
      {longest.c_str(), longest},
      {too_long.c_str(), "Pelomap"},
      {"../escape", "Pelomap"},
      {"two words", "Pelomap"},
      {"名字", "Pelomap"},
  };
  for (const Case& c : cases) {
    if (c.value != nullptr)
      ::setenv("MIRAVON_SHARE_BLOCK_NAME", c.value, 1);
    else
      ::unsetenv("MIRAVON_SHARE_BLOCK_NAME");
    EXPECT_EQ(StartupSteps::ShareBlockName(), c.expected) << (c.value ? c.value : "(unset)");
  }
  if (before != nullptr)
    ::setenv("MIRAVON_SHARE_BLOCK_NAME", saved.c_str(), 1);
  else
    ::unsetenv("MIRAVON_SHARE_BLOCK_NAME");
}

}  // namespace
}  // namespace miravon
