// How a track of a CUE sheet is addressed wherever a song path is kept (song lists, the
// now-playing list, the play queue): the album file's path, a slash and the track's number in
// two digits, "/music/album.ape/03". The parent of such a path is a regular audio file, so the
// path can never name a real file: it is told apart from every real path by its name alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace miravon {

struct CueTrackRef {
  std::string file;  // the album's audio file
  int number = 0;    // the sheet's TRACK number, 1 to 99
};

// "<file>/NN"; number must be 1 to 99 (anything else gives an empty string).
std::string MakeCueTrackPath(std::string_view file, int number);

// The file and track of a track path: the last part is exactly two digits (01 to 99) and the
// part before it names a song file by its extension. nullopt for every other path. Looks at the
// name only; whether the file is there is the caller's question.
std::optional<CueTrackRef> SplitCueTrackPath(std::string_view path);

}  // namespace miravon
