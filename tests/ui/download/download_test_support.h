// What the download window tests share: the application, a data folder with the shipped skins,
// and fake engines for the queue.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app/app_paths.h"
#include "core/download/download_engine.h"
#include "core/library/database.h"
#include "core/skin/skin_loader.h"
#include "support/test_support.h"
#include "ui/skin/skin.h"

namespace miravon::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "download_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp != nullptr ? qApp : new QApplication(argc, argv);
  return *app;
}

inline std::string SkinsSource() {
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/resources/skins/";
}

// A data folder holding the shipped skins, set as the program's, with skin_file loaded.
struct SkinnedHome {
  explicit SkinnedHome(const std::string& skin_file = "Skin.ini") {
    App();
    std::filesystem::copy(SkinsSource(), home.path(), std::filesystem::copy_options::recursive);
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    loaded = LoadSkin(home / skin_file, true);
  }
  TempDir home;
  bool loaded = false;
};

class FakeEngine final : public DownloadEngine {
 public:
  void Start(const std::string& url, const std::string& file) override {
    starts.emplace_back(url, file);
  }
  void Stop() override { ++stops; }
  std::vector<std::pair<std::string, std::string>> starts;
  int stops = 0;
};

}  // namespace miravon::test
