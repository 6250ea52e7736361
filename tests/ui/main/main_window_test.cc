#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/app/run_state.h"
#include "core/app/settings.h"
#include "main_window_support.h"
#include "platform/device_identity.h"
#include "support/test_support.h"

namespace miravon {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::MainWindowApp(); }
  void SetUp() override { SetAppPaths(AppPaths::ForDataFolder(home.path())); }
  test::TempDir home;
  test::ScriptedPrompter prompter;
  DeviceIdentityLibrary identity;  // not loaded: no identity
};

TEST_F(MainWindowTest, CreationRunsTheStartUpSteps) {
  test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin3.ini\n");
  TFrmMain window(identity, "");
  EXPECT_EQ(window.last_startup_step(), 32);
  EXPECT_EQ(window.size(), QSize(1024, 700));
  EXPECT_EQ(window.windowTitle(), "Miravon");
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(window.mask().contains(QPoint(0, 699)));
  for (const char* folder : {"LRC/", "download/", "UserFacePath/"}) {
    EXPECT_TRUE(DirectoryExists(home / folder)) << folder;
  }
  EXPECT_TRUE(FileExists(home / "Version.ini"));
  EXPECT_EQ(AppVersion(), "1.0.0.4");
  EXPECT_EQ(AppSettings().CurrSkinFile, "Skin3.ini");
  EXPECT_TRUE(window.share_block_mapped());
  EXPECT_TRUE(AppRunState().DeviceId.empty());
}

TEST_F(MainWindowTest, AFailingStepIsLoggedAndTheWindowStillOpens) {
  // A file where the lyric folder should be makes step 19 fail.
  test::WriteFile(home / "LRC", "not a folder");
  TFrmMain window(identity, "");
  EXPECT_EQ(window.last_startup_step(), 17);
  const std::string log = test::ReadFile(home / [] {
    char name[16];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(name, sizeof name, "%Y%m%d.log", &tm);
    return std::string(name);
  }());
  EXPECT_NE(log.find(home / "LRC/"), std::string::npos);
  window.show();
  EXPECT_TRUE(window.isVisible());
  window.close();
}

TEST_F(MainWindowTest, ShowAndCloseFollowTheOrder) {
  TFrmMain window(identity, "");
  window.show();
  EXPECT_EQ(window.window_mode(), 0);
  // The FLV movie's elements are installed, so no message about a missing Flash player.
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace miravon
