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
#include "ui/main/main_window.h"

namespace miravon::test {

inline QApplication& MainWindowApp() {
  static int argc = 1;
  static char name[] = "main_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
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

// Parts with a fake framework, a Flash player present and fake movies.
inline MainWindowParts FakeParts() {
  MainWindowParts parts;
  parts.framework = std::make_unique<FakeFramework>();
  parts.has_flash_player = [](int) { return true; };
  parts.make_flash_movie = [] { return std::make_unique<FakeMovie>(); };
  return parts;
}

// Runs the start-up steps for window as the composition root does; the steps own the shared
// block, so they live as long as the window.
inline std::unique_ptr<StartupSteps> RunStartupSteps(TFrmMain& window,
                                                     DeviceIdentityLibrary& identity) {
  auto steps = std::make_unique<StartupSteps>(identity, WindowStartupHooks(window));
  steps->Run();
  return steps;
}

}  // namespace miravon::test
