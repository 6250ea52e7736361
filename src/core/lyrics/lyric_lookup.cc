#include "core/lyrics/lyric_lookup.h"

#include <dirent.h>

#include <memory>

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

std::size_t NameStart(const std::string& path) noexcept {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension of the file name begins (its last "."), or the end of the path when the
// name has none. A leading dot belongs to the name of a hidden file.
std::size_t ExtensionStart(const std::string& path) noexcept {
  const std::size_t name = NameStart(path);
  const std::size_t dot = path.rfind('.');
  return (dot == std::string::npos || dot <= name) ? path.size() : dot;
}

}  // namespace

std::optional<std::string> FindFileIgnoringCase(const std::string& folder,
                                                const std::string& name) {
  if (name.empty())
    return std::nullopt;
  const std::string dir = folder.empty() ? std::string() : WithTrailingSlash(folder);
  if (FileExists(dir + name))
    return dir + name;
  const std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.empty() ? "." : dir.c_str()),
                                                   &::closedir);
  if (!handle)
    return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(handle.get())) {
    const std::string candidate = entry->d_name;
    if (!EqualsIgnoreCase(candidate, name))
      continue;
    if (best && candidate >= *best)
      continue;
    if (FileExists(dir + candidate))
      best = candidate;
  }
  if (!best)
    return std::nullopt;
  return dir + *best;
}

std::string LyricFileNameForSong(const std::string& song_path) {
  const std::size_t name = NameStart(song_path);
  return song_path.substr(name, ExtensionStart(song_path) - name) + ".lrc";
}

std::string FindLocalLyrics(const std::string& song_path, const std::string& lyrics_folder) {
  if (song_path.empty())
    return {};
  const std::size_t name = NameStart(song_path);
  const std::string beside = song_path.substr(name, ExtensionStart(song_path) - name) + ".Lrc";
  if (auto found = FindFileIgnoringCase(song_path.substr(0, name), beside))
    return *found;
  if (lyrics_folder.empty())
    return {};
  if (auto found = FindFileIgnoringCase(lyrics_folder, LyricFileNameForSong(song_path))) {
    return *found;
  }
  return {};
}

std::string FindLocalLyrics(const std::string& song_path) {
  return FindLocalLyrics(song_path, Paths().LrcDir);
}

}  // namespace miravon
