// Albums kept as one audio file (or a few) with a CUE sheet: finding a file's sheet, listing its
// tracks as songs, and answering for a track path (cue_track_path.h) what a file path answers
// for itself: whether it is there, what it holds, where its sound is.
//
// A file's sheet is, in this order: "<stem>.cue" or "<name>.cue" beside it (any letter case),
// another sheet of its folder that names it in a FILE line (the sheets of multi-file albums),
// or a CUESHEET field embedded in its tag (FLAC's Vorbis comment, the APEv2 tag of APE and
// WavPack).
//
// Every call reads files and may take a while: callers run it off the main thread where a
// window waits (adding songs runs on the list's worker).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/song_formats.h"  // IsCueSheetFile
#include "core/metadata/cue_sheet.h"

namespace miravon {

struct CueAlbumTrack {
  std::string path;  // the track path, "<file>/NN"
  std::string file;  // the audio file the track's INDEX 01 is in
  int number = 0;
  std::string title;      // the track's TITLE; empty when the sheet has none
  std::string performer;  // the track's, else the sheet's
  std::string album;      // the sheet's TITLE
  std::int64_t start_ms = 0;
  std::int64_t end_ms = -1;     // -1: to the end of the file
  std::int64_t length_ms = -1;  // -1 when the file's length is unknown and the track runs to it
  // The span in units of 100 ns for the media graph, rounded up from the sheet's 1/75 s frames
  // so that a seek lands on the first sample of the track; stop is -1 for the end of the file.
  std::int64_t start_units = 0;
  std::int64_t stop_units = -1;
};

struct CueAlbum {
  std::string sheet_path;  // empty for a sheet embedded in the file
  std::vector<CueAlbumTrack> tracks;
};

// The sheet of an audio file and its tracks in that file. nullopt when the file has no sheet,
// or when its sheet is refused (then *error says why, and the file is one song).
std::optional<CueAlbum> ReadCueAlbum(const std::string& audio_path, CueError* error = nullptr);

// The track a track path names, read from its file's sheet; nullopt when the path is no track
// path, its file is not a regular file, or its sheet no longer lists that track.
std::optional<CueAlbumTrack> ResolveCueTrack(std::string_view track_path);

// True for a regular file, and for a track path whose album file is a regular file (the sheet
// is not read: a drive that is there keeps its tracks listed).
bool SongPathExists(const std::string& path) noexcept;

// The track paths a sheet file brings: each file its FILE lines name, found in the sheet's
// folder (any letter case; a sheet naming one file also finds a song file of the same stem, as
// a sheet written for a WAV and kept beside the compressed copy), listed as its tracks, the ones
// that play. Empty when the sheet cannot be read or parsed or no file it names is there (then
// *error says why); a file of several that is missing is left out, and told in *error.
std::vector<std::string> CueSheetTrackPaths(const std::string& sheet_path,
                                            CueError* error = nullptr);

// The paths to add for these: an audio file with a sheet becomes its track paths, in the
// sheet's order; a file whose sheet is refused stays as it is, with a log line; a sheet file
// (".cue") becomes the track paths of the files it names, or nothing, with a log line, when it
// is broken or they are missing; every other path stays as it is. A file named again as a
// track of a sheet already expanded is not added twice.
std::vector<std::string> ExpandCueAlbums(const std::vector<std::string>& paths);

// The length of an audio file in milliseconds from its headers (container, MP3 frames or a
// WAV header); -1 when unknown.
std::int64_t AudioFileLengthMs(const std::string& path);

}  // namespace miravon
