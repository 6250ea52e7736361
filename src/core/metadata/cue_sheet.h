// CUE sheets: the track list of an album kept as one (or a few) audio files. A pure parser:
// bytes in (UTF-8 with or without BOM, UTF-16 with BOM, or GBK/GB18030), tracks out.
//
// Times in a sheet are mm:ss:ff with 75 frames a second; here they are milliseconds from the
// start of the track's file (ms = frames * 1000 / 75, rounded down).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

// A sheet larger than this is no CUE sheet.
constexpr std::size_t kMaxCueSheetBytes = 1024 * 1024;

struct CueTrack {
  int number = 0;
  std::string file;       // the FILE the track's INDEX 01 is in, as the sheet names it
  std::string title;      // the track's TITLE, else empty
  std::string performer;  // the track's PERFORMER, else the sheet's
  // INDEX 00 in the track's own file, or -1 when there is none there. (A pregap written at the
  // end of the previous file belongs to the previous track's span, so nothing is skipped.)
  std::int64_t pregap_ms = -1;
  std::int64_t start_ms = 0;  // INDEX 01
  // Where the track ends in its file: the next track's INDEX 01 when that is in the same file
  // (the pregap between them plays as the end of this track, as on a disc played through);
  // -1 for "the end of the file", which the caller knows.
  std::int64_t end_ms = -1;
};

struct CueSheet {
  std::string title;             // the album
  std::string performer;         // the album's performer
  std::vector<CueTrack> tracks;  // audio tracks only
};

// The reason a sheet was refused, for the log line of the fall-back.
struct CueError {
  std::string message;
};

// Parses a sheet. A sheet without any audio track, a TRACK before any FILE, a track without
// INDEX 01, a time that is not mm:ss:ff, track numbers that do not increase, or an INDEX 01 not
// after the previous track's in the same file is refused (nullopt, *error says why): the caller
// then lists the audio file as one song.
std::optional<CueSheet> ParseCueSheet(std::string_view bytes, CueError* error = nullptr);

// The length of a track given the length of its file (needed for a track that runs to the end
// of its file); -1 when unknown.
std::int64_t CueTrackLengthMs(const CueTrack& track, std::int64_t file_length_ms) noexcept;

}  // namespace miravon
