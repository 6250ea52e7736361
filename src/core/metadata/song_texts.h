// The texts the tag writer puts into a song's new tag.
#pragma once

#include <string>

namespace miravon {

struct SongTexts {
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string track;
  std::string genre;
  std::string comment;
};

}  // namespace miravon
