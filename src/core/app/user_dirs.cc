#include "core/app/user_dirs.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "core/app/files.h"

namespace miravon {
namespace {

// The value of a line `XDG_MUSIC_DIR="$HOME/Music"`: quotes removed, "$HOME" expanded, the
// shell's backslash escapes undone. Empty when the line is not that key's or its value is not
// a path.
std::string MusicDirValue(std::string_view line, const std::string& home) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  constexpr std::string_view kKey = "XDG_MUSIC_DIR=";
  if (line.substr(0, kKey.size()) != kKey)
    return {};
  line.remove_prefix(kKey.size());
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

std::string UserMusicFolder(const std::string& home, const std::string& config_home) {
  const std::string fallback = WithTrailingSlash(home.empty() ? "/" : home);
  const auto file = ReadFileBytes(WithTrailingSlash(config_home) + "user-dirs.dirs");
  if (!file)
    return fallback;
  std::string found;
  std::istringstream lines(*file);
  for (std::string line; std::getline(lines, line);) {
    // The last assignment wins, as when the shell reads the file.
    if (std::string value = MusicDirValue(line, home); !value.empty())
      found = std::move(value);
  }
  if (found.empty() || !DirectoryExists(found))
    return fallback;
  return WithTrailingSlash(found);
}

std::string UserMusicFolder() {
  const char* home = std::getenv("HOME");
  const std::string home_dir = home && *home ? home : "/";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_dir =
      config && *config ? std::string(config) : WithTrailingSlash(home_dir) + ".config";
  return UserMusicFolder(home_dir, config_dir);
}

}  // namespace miravon
