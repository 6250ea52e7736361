// Shared by the main window's tests: one application object for the whole test program, and a
// data folder seeded with the shipped skins.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/startup_steps.h"
#include "app/window_startup.h"
#include "core/playback/fake_media.h"
#include "core/playback/fake_playback.h"
#include "core/playback/player_session.h"
#include "core/ports/task_runner.h"
#include "support/gui_test_support.h"
#include "ui/common/qt_timer.h"
#include "ui/controls/cjk_font.h"
#include "ui/lyrics/lyric_display_provider.h"
#include "ui/main/flash_play_window.h"
#include "ui/main/main_window.h"

namespace miravon::test {

inline QApplication& MainWindowApp() {
  return test::TestApplication("main_window_test");
}

// Copies the shipped skins into folder, as the first start seeds the data folder.
inline void SeedShippedSkins(const std::string& folder) {
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  std::filesystem::copy(
      std::string(root ? root : ".") + "/resources/skins/", folder,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
}

inline std::string ShippedResource(const std::string& name) {
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/resources/" + name;
}

// The player the composition root makes, over a fake framework and fake movies, with a Flash
// player present unless has_flash is cleared. It outlives the window made with Parts().
struct PlayerRig {
  PlayerRig() {
    PlayerSessionParts parts;
    parts.framework = &framework;
    parts.timers = QtTimerFactory();
    parts.lyric_display = [this](const std::string& lrc) { return lyrics.Create(lrc); };
    parts.flash_bridge = [this] { return flash.Bridge(); };
    parts.existing_flash_bridge = [this] { return flash.ExistingBridge(); };
    parts.has_flash_player = [this](int) { return has_flash; };
    parts.random = [](std::size_t) { return std::size_t{0}; };
    session = std::make_unique<PlayerSession>(std::move(parts));
  }
  MainWindowParts Parts() {
    MainWindowParts parts;
    parts.session = session.get();
    parts.background = &runner;
    parts.has_flash_player = [this](int) { return has_flash; };
    return parts;
  }

  // The window's background jobs (the banner's fetches) run here; stopped last, after the
  // window made with Parts() has gone.
  TaskRunner runner;
  FakeFramework framework;
  FakeMovie* movie = nullptr;
  bool has_flash = true;
  FlashWindowProvider flash{[this] {
    auto made = std::make_unique<FakeMovie>();
    movie = made.get();
    return made;
  }};
  LyricDisplayProvider lyrics{SongFont(12)};
  std::unique_ptr<PlayerSession> session;
};

// Runs the start-up steps for window as the composition root does; the steps own the shared
// block, so they live as long as the window.
inline std::unique_ptr<StartupSteps> RunStartupSteps(TFrmMain& window,
                                                     DeviceIdentityLibrary& identity) {
  auto steps = std::make_unique<StartupSteps>(identity, WindowStartupHooks(window));
  steps->Run();
  return steps;
}

}  // namespace miravon::test
