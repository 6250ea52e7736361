// The ID3v2 tag at the start of an MP3 file: whether a file starts with one, and the six texts
// the player shows for a song (title, artist, album, year, track, genre), as UTF-8.
#pragma once

#include <string>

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

class TID3v2 {
 public:
  static constexpr std::size_t kHeaderSize = 10;

  // True when the file's first 10 bytes can be read and begin with "ID3".
  static bool HasTag(const std::string& file_name) noexcept;
  static bool HasTag(const ByteSource& source) noexcept;

  // Resets the texts, then fills them from the tag. True when a tag was found and walked to its
  // end; false (texts reset) when the file does not start with a tag or cannot be read.
  bool Read(const std::string& file_name) noexcept;
  bool Read(const ByteSource& source) noexcept;

  const Id3v2Texts& texts() const noexcept { return texts_; }
  const std::string& title() const noexcept { return texts_.title; }
  const std::string& artist() const noexcept { return texts_.artist; }
  const std::string& album() const noexcept { return texts_.album; }
  const std::string& year() const noexcept { return texts_.year; }
  const std::string& track() const noexcept { return texts_.track; }
  const std::string& genre() const noexcept { return texts_.genre; }

 private:
  bool Walk(const ByteSource& source);

  Id3v2Texts texts_;
};

}  // namespace miravon
