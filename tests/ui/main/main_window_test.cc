// The main window made and dressed by the start-up steps, as the composition root runs them.
#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <ctime>

#include "app/main_window_hookup.h"
#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/run_state.h"
#include "core/base/settings.h"
#include "main_window_support.h"
#include "platform/device_identity.h"
#include "support/test_support.h"
#include "ui/main/caption_bar.h"
#include "ui/main/click_label.h"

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

TEST_F(MainWindowTest, TheStartUpStepsDressTheWindow) {
  test::SeedShippedSkins(home.path());
  test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin3.ini\n");
  test::PlayerRig rig;
  TFrmMain window("", rig.Parts());
  // Before the steps the window exists but is not dressed.
  EXPECT_TRUE(window.caption_bar().lbVersion->text() == "版本：");
  auto steps = test::RunStartupSteps(window, identity);
  EXPECT_EQ(steps->last_step(), StartupSteps::kLastStep);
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
  EXPECT_EQ(window.caption_bar().lbVersion->text(), "版本：1.0.0.4");
  EXPECT_EQ(AppSettings().CurrSkinFile, "Skin3.ini");
  EXPECT_EQ(window.caption_bar().pmSkin->actions().size(), 3) << "the skin menu is built";
  EXPECT_TRUE(steps->share_block_mapped());
  EXPECT_TRUE(AppRunState().DeviceId.empty());
  EXPECT_TRUE(test::TodaysLogText(home.path()).empty()) << test::TodaysLogText(home.path());
}

// The composition root gives the window its hooks and close question once, for as long as the
// hookup lives; once it goes the window calls nothing of what the hooks reached.
TEST_F(MainWindowTest, TheHookupGivesTheHooksAndTheCloseQuestionUntilItGoes) {
  test::PlayerRig rig;
  TFrmMain window("", rig.Parts());
  int sync_opened = 0;
  int asked = 0;
  {
    MainWindowHooks hooks;
    hooks.open_sync_window = [&] { ++sync_opened; };
    MainWindowHookup hookup(window, std::move(hooks), [&] {
      ++asked;
      return false;
    });
    window.ImgSyncClick();
    EXPECT_EQ(sync_opened, 1);
    EXPECT_FALSE(window.close()) << "the close question refused";
    EXPECT_EQ(asked, 1);
  }
  window.ImgSyncClick();
  EXPECT_EQ(sync_opened, 1) << "a hook ran after the hookup went";
  EXPECT_FALSE(window.hooks().open_sync_window);
  EXPECT_TRUE(window.close()) << "without a close question the window closes";
  EXPECT_EQ(asked, 1);
}

TEST_F(MainWindowTest, AFailingStepIsLoggedAndTheWindowStillOpens) {
  // A file where the lyric folder should be makes step 19 fail.
  test::WriteFile(home / "LRC", "not a folder");
  test::PlayerRig rig;
  TFrmMain window("", rig.Parts());
  auto steps = test::RunStartupSteps(window, identity);
  EXPECT_EQ(steps->last_step(), 17);
  EXPECT_NE(test::TodaysLogText(home.path()).find(home / "LRC/"), std::string::npos);
  window.show();
  EXPECT_TRUE(window.isVisible());
  window.close();
}

TEST_F(MainWindowTest, ShowAndCloseFollowTheOrder) {
  test::PlayerRig rig;
  TFrmMain window("", rig.Parts());
  auto steps = test::RunStartupSteps(window, identity);
  int first_shows = 0;
  QObject::connect(&window, &TFrmMain::firstShown, [&] { ++first_shows; });
  window.show();
  EXPECT_EQ(window.window_mode(), 0);
  EXPECT_EQ(first_shows, 1);
  // The Flash player is present, so no message about it.
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
  window.show();
  EXPECT_EQ(first_shows, 1) << "FormShow runs once";
}

TEST_F(MainWindowTest, WithoutAPlayerThereIsNoWindow) {
  MainWindowParts parts;
  EXPECT_THROW(TFrmMain("", std::move(parts)), std::invalid_argument);
}

}  // namespace
}  // namespace miravon
