// What the download window tests share: the application, a data folder with the shipped skins
// (SkinnedHome, from the shared widget test support), and fake engines for the queue.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/download/download_engine.h"
#include "core/library/database.h"
#include "core/skin/skin_loader.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "ui/skin/skin.h"

namespace miravon::test {

inline QApplication& App() {
  return test::TestApplication("download_window_test");
}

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
