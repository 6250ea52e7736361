#include "core/base/user_dirs.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "core/base/files.h"

namespace miravon {
namespace {

// The value of a line `XDG_MUSIC_DIR="$HOME/Music"` (for key "MUSIC"): quotes removed, "$HOME"
// expanded, the shell's backslash escapes undone. Empty when the line is not that key's or its
// value is not a path.
std::string DirValue(std::string_view line, std::string_view key, const std::string& home) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  const std::string assignment = "XDG_" + std::string(key) + "_DIR=";
  if (line.substr(0, assignment.size()) != assignment)
    return {};
  line.remove_prefix(assignment.size());
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.remove_suffix(1);
  if (line.size() < 2 || line.front() != '"' || line.back() != '"')
    return {};
  line = line.substr(1, line.size() - 2);
  std::string value;
  constexpr std::string_view kHome = "$HOME";
  if (line.substr(0, kHome.size()) == kHome &&
      (line.size() == kHome.size() || line[kHome.size()] == '/')) {
    value = home;
    line.remove_prefix(kHome.size());
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size())
      ++i;
    value += line[i];
  }
  return !value.empty() && value.front() == '/' ? value : std::string();
}

}  // namespace

std::string UserFolder(std::string_view key, std::string_view standard_name,
                       const std::string& home, const std::string& config_home) {
  const std::string home_dir = WithTrailingSlash(home.empty() ? "/" : home);
  const std::string standard = home_dir + std::string(standard_name) + "/";
  std::string fallback = DirectoryExists(standard) ? standard : home_dir;
  const auto file = ReadFileBytes(WithTrailingSlash(config_home) + "user-dirs.dirs");
  if (!file)
    return fallback;
  std::string found;
  std::istringstream lines(*file);
  for (std::string line; std::getline(lines, line);) {
    // The last assignment wins, as when the shell reads the file.
    if (std::string value = DirValue(line, key, home); !value.empty())
      found = std::move(value);
  }
  if (found.empty() || !DirectoryExists(found))
    return fallback;
  return WithTrailingSlash(found);
}

std::string UserMusicFolder(const std::string& home, const std::string& config_home) {
  return UserFolder("MUSIC", "Music", home, config_home);
}

namespace {

// The user running the program: $HOME, and $XDG_CONFIG_HOME or ~/.config.
std::string CurrentUserFolder(std::string_view key, std::string_view standard_name) {
  const char* home = std::getenv("HOME");
  const std::string home_dir = home && *home ? home : "/";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_dir =
      config && *config ? std::string(config) : WithTrailingSlash(home_dir) + ".config";
  return UserFolder(key, standard_name, home_dir, config_dir);
}

}  // namespace

std::string UserMusicFolder() {
  return CurrentUserFolder("MUSIC", "Music");
}

std::string UserPicturesFolder() {
  return CurrentUserFolder("PICTURES", "Pictures");
}

}  // namespace miravon
