// The main window made by the start-up steps over a fake player, with the window modes the
// composition root makes, on a screen of a chosen size: what the tests of the reduced faces
// share.
#pragma once

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/library/play_queue.h"
#include "core/playback/fake_media.h"
#include "main_window_support.h"
#include "platform/device_identity.h"
#include "support/manual_runner.h"
#include "support/test_support.h"
#include "ui/main/main_window.h"
#include "ui/normal/frm_mini.h"
#include "ui/normal/frm_normal.h"
#include "ui/normal/window_modes.h"
#include "ui/skin/skin.h"

namespace miravon::test {

inline constexpr std::int64_t kUnitsPerSecond = 10'000'000;  // the graph's 100 ns units

// Lets events run until done() holds, for at most two seconds.
template <typename Done>
bool WaitFor(Done done) {
  for (int i = 0; i < 200 && !done(); ++i)
    QTest::qWait(10);
  return done();
}

// A drag carrying local files.
inline std::unique_ptr<QMimeData> FileDrag(const std::vector<std::string>& files) {
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const std::string& f : files)
    urls << QUrl::fromLocalFile(QString::fromStdString(f));
  mime->setUrls(urls);
  return mime;
}

class FacesTest : public ::testing::Test {
 protected:
  static constexpr QSize kPlaylistBox{260, 300};

  explicit FacesTest(const char* skin_file = "Skin2.ini") {
    MainWindowApp();
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    SeedShippedSkins(home.path());
    WriteFile(home / "system.ini", std::string("[Skins]\nCurrSkinFile=") + skin_file + "\n");
    rig.lyrics.SetBoxSize([] { return kPlaylistBox; });
    main = std::make_unique<TFrmMain>("", rig.Parts());
    steps = RunStartupSteps(*main, identity);
    MainWindowHooks hooks;
    hooks.on_add_and_play = [this](const std::vector<std::string>& files) {
      added.push_back(files);
    };
    main->SetHooks(std::move(hooks));
    WindowModesParts parts;
    parts.main = main.get();
    parts.lyrics = &rig.lyrics;
    parts.runner = &runner;
    parts.playlist_lyric_box = [] { return kPlaylistBox; };
    parts.add_lyrics = [this] { ++add_lyrics; };
    parts.add_lyrics_shown = [this] { return add_lyrics_shown; };
    parts.open_star_page = [this](int tag) { stars.push_back(tag); };
    parts.screen_area = [this] { return screen; };
    modes = std::make_unique<WindowModes>(std::move(parts));
    main->hooks().show_normal_window = [this] { modes->ShowNormal(); };
    main->hooks().show_mini_window = [this] { modes->ShowMini(); };
    main->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  }
  ~FacesTest() override {
    modes.reset();
    main.reset();
    steps.reset();
  }

  // A song of the now-playing queue (WMA: the fake graph gives its clock).
  std::string AddSong(const std::string& name, const std::string& lrc = "") {
    const std::string path = home / name;
    WriteFile(path, "not really a WMA file");
    TMusicFileList& queue = rig.session->NowPlaying();
    queue.Add(-static_cast<std::int32_t>(queue.Count() + 1), name, "标题 " + name, path, "WMA", "",
              "", "", lrc, 0, 0);
    return path;
  }

  TempDir home;
  ScriptedPrompter prompter;
  DeviceIdentityLibrary identity;
  PlayerRig rig;
  ManualRunner runner;  // the back picture's decoding; no test here opens that dialog
  PlayerSession& session = *rig.session;
  QRect screen{0, 0, 1280, 800};
  std::unique_ptr<TFrmMain> main;
  std::unique_ptr<StartupSteps> steps;
  std::unique_ptr<WindowModes> modes;
  std::vector<std::vector<std::string>> added;
  std::vector<int> stars;
  int add_lyrics = 0;
  bool add_lyrics_shown = false;  // what the playlist window would show
};

}  // namespace miravon::test
