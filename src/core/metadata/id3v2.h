// The ID3v2 tag at the start of an MP3 file: whether a file starts with one, the six texts the
// player shows for a song (title, artist, album, year, track, genre), and the lyric the song
// carries, all as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/metadata/byte_source.h"

namespace miravon {

struct Id3v2Texts {
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string track = "0";
  std::string genre;
};

// The lyric of a tag: the text of its first unsynchronised lyric frame (USLT), and the lines of
// its first synchronised lyric frame (SYLT) with their times in milliseconds, in frame order.
// A SYLT whose times count MPEG frames instead of milliseconds is left out, as is a lyric frame
// larger than kMaxLyricFrameBytes.
struct Id3v2Lyrics {
  std::string text;
  std::vector<std::pair<std::int32_t, std::string>> timed_lines;

  bool empty() const noexcept { return text.empty() && timed_lines.empty(); }
};

class TID3v2 {
 public:
  static constexpr std::size_t kHeaderSize = 10;
  static constexpr std::uint64_t kMaxLyricFrameBytes = std::uint64_t{1} << 20;

  // True when the file's first 10 bytes can be read and begin with "ID3".
  static bool HasTag(const std::string& file_name) noexcept;
  static bool HasTag(const ByteSource& source) noexcept;

  // Resets the texts and the lyric, then fills them from the tag. True when a tag was found and
  // walked to its end; false (both reset) when the file does not start with a tag or cannot be
  // read.
  bool Read(const std::string& file_name) noexcept;
  bool Read(const ByteSource& source) noexcept;

  const Id3v2Texts& texts() const noexcept { return texts_; }
  const std::string& title() const noexcept { return texts_.title; }
  const std::string& artist() const noexcept { return texts_.artist; }
  const std::string& album() const noexcept { return texts_.album; }
  const std::string& year() const noexcept { return texts_.year; }
  const std::string& track() const noexcept { return texts_.track; }
  const std::string& genre() const noexcept { return texts_.genre; }
  const Id3v2Lyrics& lyrics() const noexcept { return lyrics_; }

 private:
  bool Walk(const ByteSource& source);

  Id3v2Texts texts_;
  Id3v2Lyrics lyrics_;
};

}  // namespace miravon
