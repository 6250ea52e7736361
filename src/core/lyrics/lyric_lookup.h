// Finding a song's local lyric file: beside the song, then in the lyrics folder. File names
// made by users or other programs may differ in letter case, so such a name still matches.
#pragma once

#include <optional>
#include <string>

namespace miravon {

// The name a song's lyric file has in the lyrics folder: the song's file name without its
// extension, plus ".lrc".
std::string LyricFileNameForSong(const std::string& song_path);

// The song's lyric file: first the song's path with its extension replaced by ".Lrc", then
// lyrics_folder + LyricFileNameForSong, each matched regardless of letter case. Empty when
// neither exists.
std::string FindLocalLyrics(const std::string& song_path, const std::string& lyrics_folder);
// The same with the program's lyrics folder, Paths().LrcDir.
std::string FindLocalLyrics(const std::string& song_path);

}  // namespace miravon
