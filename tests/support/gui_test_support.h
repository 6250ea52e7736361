// What the widget tests share: the program's one QApplication, the shipped skins of the source
// tree and a data folder dressed with them. Only for tests that link the UI library.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/app_paths.h"
#include "support/test_support.h"
#include "ui/skin/skin.h"

namespace miravon::test {

// The application of the test program: the one it already has (another test file of the same
// program may have made it), else one made now with program as its name.
inline QApplication& TestApplication(const char* program = "miravon_gui_test") {
  static int argc = 1;
  static std::string name = program;
  static char* argv[] = {name.data(), nullptr};
  static QApplication* app = qApp != nullptr ? qApp : new QApplication(argc, argv);
  return *app;
}

// The folder of the shipped skins in the source tree, ending in "/".
inline std::string ShippedSkinsFolder() {
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/resources/skins/";
}

// Copies the shipped skins into home (files already there are kept), makes home the program's
// data folder and loads skin_file from it: whether the skin loaded.
inline bool DressHomeWithShippedSkins(const TempDir& home, const std::string& skin_file) {
  std::filesystem::copy(
      ShippedSkinsFolder(), home.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  SetAppPaths(AppPaths::ForDataFolder(home.path()));
  return LoadSkin(home / skin_file, true);
}

// A data folder holding the shipped skins, set as the program's, with skin_file loaded.
struct SkinnedHome {
  explicit SkinnedHome(const std::string& skin_file = "Skin.ini") {
    TestApplication();
    loaded = DressHomeWithShippedSkins(home, skin_file);
  }
  TempDir home;
  bool loaded = false;
};

}  // namespace miravon::test
