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

std::string LyricFileNameForSong(const std::string& song_path) {
  const std::size_t name = NameStart(song_path);
  return song_path.substr(name, ExtensionStart(song_path) - name) + ".lrc";
}

std::string FindLocalLyrics(const std::string& song_path, const std::string& lyrics_folder) {
  if (song_path.empty())
    return {};
  const std::size_t name = NameStart(song_path);
  const std::string beside = song_path.substr(name, ExtensionStart(song_path) - name) + ".Lrc";
  if (auto found = FindIgnoringCase(song_path.substr(0, name), beside, EntryKind::kFile))
    return *found;
  if (lyrics_folder.empty())
    return {};
  if (auto found =
          FindIgnoringCase(lyrics_folder, LyricFileNameForSong(song_path), EntryKind::kFile)) {
    return *found;
  }
  return {};
}

std::string FindLocalLyrics(const std::string& song_path) {
  return FindLocalLyrics(song_path, Paths().LrcDir);
}

}  // namespace miravon
