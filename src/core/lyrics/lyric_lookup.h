// Finding a song's local lyric file: beside the song, then in the lyrics folder. File names
// made by users or other programs may differ in letter case, so such a name still matches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace miravon {

// The folders looked in while many songs are added at once, each listed once: a name is then
// matched against the listing instead of reading the folder again for every song. A file
// that appears in a folder after its listing was read is not seen by this cache, so one lives
// for one add or open of songs only. Not shared between threads.
class LyricFolderCache {
 public:
  // The file in folder named name regardless of ASCII letter case, as FindIgnoringCase finds
  // it (the exact spelling first, else the first variant in byte order that is a file).
  std::optional<std::string> Find(const std::string& folder, std::string_view name);

 private:
  struct Listing {
    bool listed = false;
    // Letter-case-folded name -> the entries with that folded name, in byte order.
    std::unordered_map<std::string, std::vector<std::string>> names;
  };
  const Listing& ListingOf(const std::string& dir);

  std::unordered_map<std::string, Listing> folders_;
};

// The name a song's lyric file has in the lyrics folder: the song's file name without its
// extension, plus ".lrc".
std::string LyricFileNameForSong(const std::string& song_path);

// The song's lyric file: first the song's path with its extension replaced by ".Lrc", then
// lyrics_folder + LyricFileNameForSong, each matched regardless of letter case. Empty when
// neither exists.
std::string FindLocalLyrics(const std::string& song_path, const std::string& lyrics_folder);
// The same with the program's lyrics folder, Paths().LrcDir.
std::string FindLocalLyrics(const std::string& song_path);
// The same lookups through a cache of folder listings, for many songs in a row.
std::string FindLocalLyrics(const std::string& song_path, const std::string& lyrics_folder,
                            LyricFolderCache& cache);
std::string FindLocalLyrics(const std::string& song_path, LyricFolderCache& cache);

// A track of a CUE sheet's lyric file: the one a song named by the track's title beside its
// album file would have ("<title>.lrc" there, then in lyrics_folder; a "/" in the title is read
// as "_"). Empty when the title is empty or neither exists.
std::string FindCueTrackLyrics(const std::string& album_file, std::string title,
                               const std::string& lyrics_folder);
// The same with the program's lyrics folder.
std::string FindCueTrackLyrics(const std::string& album_file, std::string title);

}  // namespace miravon
