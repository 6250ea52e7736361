// Shared by the main window's tests: one application object for the whole test program, and a
// data folder seeded with the shipped skins.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace miravon::test
