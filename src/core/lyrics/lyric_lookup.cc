/*
 * Finds a song's local lyric file in two places, in order: the song's own folder under the song's
 * name with ".Lrc", then the lyrics folder with ".lrc", each name matched regardless of ASCII
 * letter case. LookUpLyrics fixes that order and takes the one-folder lookup as a callable, so the
 * plain FindLocalLyrics overloads go through FindIgnoringCase while the cache overloads go through
 * LyricFolderCache::Find. The cache lists each folder once, groups its entries by case-folded name
 * and answers later names from that listing. CUE tracks reuse the same lookup with a song path
 * built from the track title.
 */
#include "core/lyrics/lyric_lookup.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Index just past the last '/', so "m/a.mp3" gives 2 and a bare "a.mp3" gives 0.
std::size_t NameStart(const std::string& path) noexcept {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension of the file name begins (its last "."), or the end of the path when the
// name has none. A leading dot belongs to the name of a hidden file.
std::size_t ExtensionStart(const std::string& path) noexcept {
  const std::size_t name = NameStart(path);
  const std::size_t dot = path.rfind('.');
  // A dot at or before the name start lies in a folder name or leads a hidden name: "d.x/song"
  // (dot 1, name 4) and ".lrc" (dot 0, name 0) both give the path's size.
  return (dot == std::string::npos || dot <= name) ? path.size() : dot;
}

// Beside the song under its name with ".Lrc", then in the lyrics folder; find(folder, name) is
// the letter-case-blind lookup of one name in one folder.
template <typename FindIn>
std::string LookUpLyrics(const std::string& song_path, const std::string& lyrics_folder,
                         FindIn find) {
  if (song_path.empty())
    return {};
  const std::size_t name = NameStart(song_path);
  // The title keeps inner dots: "/m/a.b.mp3" has name 3 and extension 6, so the title is "a.b".
  const std::string title = song_path.substr(name, ExtensionStart(song_path) - name);
  // The folder part keeps its trailing '/', and is empty for a bare file name.
  if (auto found = find(song_path.substr(0, name), title + ".Lrc"))
    return *found;
  if (lyrics_folder.empty())
    return {};
  if (auto found = find(lyrics_folder, title + ".lrc"))
    return *found;
  return {};
}

}  // namespace

const LyricFolderCache::Listing& LyricFolderCache::ListingOf(const std::string& dir) {
  // A second request for the same dir returns the stored listing as is, even an unlisted one, so
  // an unreadable folder is not opened again.
  auto [it, inserted] = folders_.try_emplace(dir);
  Listing& listing = it->second;
  if (!inserted)
    return listing;
  // An empty dir stands for the current folder.
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!handle)
    return listing;
  listing.listed = true;
  while (const dirent* entry = ::readdir(handle)) {
    std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..")
      continue;
    // Every entry is kept, folders too; Find later checks that a candidate is a file.
    listing.names[ToLowerAscii(entry_name)].push_back(std::move(entry_name));
  }
  ::closedir(handle);
  // Sorting lets Find use binary_search for the exact spelling and try the other spellings in byte
  // order.
  for (auto& [folded, names] : listing.names)
    std::sort(names.begin(), names.end());
  return listing;
}

std::optional<std::string> LyricFolderCache::Find(const std::string& folder,
                                                  std::string_view name) {
  if (name.empty())
    return std::nullopt;
  // The trailing slash lets dir + name form a path; an empty folder stays empty, meaning the
  // current folder.
  const std::string dir = folder.empty() ? std::string() : WithTrailingSlash(folder);
  const Listing& listing = ListingOf(dir);
  // An unlisted folder sends every later name for it to FindIgnoringCase.
  if (!listing.listed)  // a folder that cannot be read: looked up the slow way
    return FindIgnoringCase(folder, name, EntryKind::kFile);
  const auto found = listing.names.find(ToLowerAscii(name));
  if (found == listing.names.end())
    return std::nullopt;
  const std::vector<std::string>& names = found->second;
  // The exact spelling wins when it is in the listing and is a file.
  if (std::binary_search(names.begin(), names.end(), name)) {
    std::string exact = dir + std::string(name);
    if (FileExists(exact))
      return exact;
  }
  // Otherwise the first same-folded name in byte order that is a file; the exact one is tried
  // again here but fails again.
  for (const std::string& candidate : names) {
    std::string path = dir + candidate;
    if (FileExists(path))
      return path;
  }
  return std::nullopt;
}

std::string LyricFileNameForSong(const std::string& song_path) {
  const std::size_t name = NameStart(song_path);
  return song_path.substr(name, ExtensionStart(song_path) - name) + ".lrc";
}

std::string FindLocalLyrics(const std::string& song_path, const std::string& lyrics_folder) {
  return LookUpLyrics(song_path, lyrics_folder,
                      [](const std::string& folder, std::string_view name) {
                        return FindIgnoringCase(folder, name, EntryKind::kFile);
                      });
}

std::string FindLocalLyrics(const std::string& song_path) {
  return FindLocalLyrics(song_path, Paths().LrcDir);
}

std::string FindLocalLyrics(const std::string& song_path, const std::string& lyrics_folder,
                            LyricFolderCache& cache) {
  return LookUpLyrics(song_path, lyrics_folder,
                      [&cache](const std::string& folder, std::string_view name) {
                        return cache.Find(folder, name);
                      });
}

std::string FindLocalLyrics(const std::string& song_path, LyricFolderCache& cache) {
  return FindLocalLyrics(song_path, Paths().LrcDir, cache);
}

std::string FindCueTrackLyrics(const std::string& album_file, std::string title,
                               const std::string& lyrics_folder) {
  if (title.empty())
    return {};
  // A '/' would split the title into a folder and a name.
  std::replace(title.begin(), title.end(), '/', '_');
  const std::size_t name = NameStart(album_file);
  // Any extension stands in for the track's: only the name before it is looked up.
  return FindLocalLyrics(album_file.substr(0, name) + title + ".cue", lyrics_folder);
}

std::string FindCueTrackLyrics(const std::string& album_file, std::string title) {
  return FindCueTrackLyrics(album_file, std::move(title), Paths().LrcDir);
}

}  // namespace miravon
