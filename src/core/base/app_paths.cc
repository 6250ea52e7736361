/*
 * Holds one process-wide AppPaths, built on first use, which Paths() reads and SetAppPaths
 * replaces; a reference taken from Paths() sees later replacements.
 */
#include "core/base/app_paths.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "core/base/files.h"

namespace miravon {
namespace {
AppPaths& Current() {
  static AppPaths paths;
  return paths;
}
}  // namespace

AppPaths AppPaths::ForDataFolder(std::string app_dir) {
  AppPaths p;
  // Example: "/data" gives AppDir "/data/" and LrcDir "/data/LRC/".
  p.AppDir = WithTrailingSlash(std::move(app_dir));
  p.LrcDir = p.AppDir + "LRC/";
  p.DownDir = p.AppDir + "download/";
  p.UserFaceDir = p.AppDir + "UserFacePath/";
  p.AdPage = p.AppDir + "ad.html";
  return p;
}

std::string DefaultDataFolder() {
  if (const char* home = std::getenv("MIRAVON_HOME"); home && *home) {
    return WithTrailingSlash(home);
  }
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return WithTrailingSlash(data) + "miravon/";
  }
  const char* home = std::getenv("HOME");
  // An empty variable counts as unset. With HOME missing too, the folder is
  // "/tmp/.local/share/miravon/".
  return WithTrailingSlash(home && *home ? home : "/tmp") + ".local/share/miravon/";
}

const AppPaths& Paths() noexcept {
  return Current();
}

void SetAppPaths(AppPaths paths) {
  Current() = std::move(paths);
}

}  // namespace miravon

#include "core/base/run_state.h"

namespace miravon {
// One RunState for the whole process, built on the first call.
RunState& AppRunState() noexcept {
  static RunState state;
  return state;
}
}  // namespace miravon
