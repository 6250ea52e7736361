// The program's data folder and the folders below it, set once at start-up.
#pragma once

#include <string>

namespace miravon {

// Every folder ends in "/".
struct AppPaths {
  std::string AppDir;       // the data folder
  std::string LrcDir;       // lyric files
  std::string DownDir;      // downloads
  std::string UserFaceDir;  // account face pictures
  std::string AdPage;       // the local banner page

  static AppPaths ForDataFolder(std::string app_dir);
};

// The data folder: $MIRAVON_HOME when set, else $XDG_DATA_HOME/miravon/, else
// ~/.local/share/miravon/. Always ends in "/".
std::string DefaultDataFolder();

const AppPaths& Paths() noexcept;
void SetAppPaths(AppPaths paths);

}  // namespace miravon
