/*
 * Builds and parses track paths: MakeCueTrackPath appends "/NN" to an album file, and
 * SplitCueTrackPath recognises that shape from the name alone.
 */
#include "core/metadata/cue_track_path.h"

#include "core/base/song_formats.h"

namespace miravon {

std::string MakeCueTrackPath(std::string_view file, int number) {
  if (number < 1 || number > 99 || file.empty())
    return {};
  std::string path(file);
  path += '/';
  // Always two digits, so ("/m/a.ape", 3) gives "/m/a.ape/03", and the split can read a fixed
  // three-character tail.
  path += static_cast<char>('0' + number / 10);
  path += static_cast<char>('0' + number % 10);
  return path;
}

std::optional<CueTrackRef> SplitCueTrackPath(std::string_view path) {
  // Paths containing "://" are never track paths.
  if (path.size() < 4 || path.find("://") != std::string_view::npos)
    return std::nullopt;
  const std::size_t slash = path.size() - 3;
  if (path[slash] != '/')
    return std::nullopt;
  const char tens = path[slash + 1];
  const char ones = path[slash + 2];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
    return std::nullopt;
  const int number = (tens - '0') * 10 + (ones - '0');
  if (number == 0)
    return std::nullopt;
  const std::string_view file = path.substr(0, slash);
  const std::size_t parent_slash = file.rfind('/');
  const std::string_view file_name =
      parent_slash == std::string_view::npos ? file : file.substr(parent_slash + 1);
  // The part before the tail must have a song file's extension, so other paths ending in two
  // digits stay ordinary paths.
  if (file_name.empty() || SongFormatOf(file_name) == nullptr)
    return std::nullopt;
  return CueTrackRef{std::string(file), number};
}

}  // namespace miravon
