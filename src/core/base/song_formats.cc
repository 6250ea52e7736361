/*
 * Holds the fixed table of song formats and answers questions about a path from its extension.
 * Lookups take only the last extension of the file-name part and compare it without regard to
 * case. They return a pointer into the static table, which stays valid for the whole process.
 */
#include "core/base/song_formats.h"

#include <array>

#include "core/text/strings.h"

namespace miravon {
namespace {

// The table order is also the order of SongFilePatterns. ".ogg" and ".oga" share the Ogg
// container.
constexpr std::array<SongFormat, 10> kFormats = {{
    {".mp3", "MP3", SongContainer::kMpeg, false, true, "audio/mpeg"},
    {".wma", "WMA", SongContainer::kAsf, false, true, "audio/x-ms-wma"},
    {".wav", "WAV", SongContainer::kWave, true, true, "audio/x-wav;audio/wav;audio/vnd.wave"},
    {".flac", "FLAC", SongContainer::kFlac, true, false, "audio/flac;audio/x-flac"},
    {".ape", "APE", SongContainer::kApe, true, false, "audio/x-ape;audio/ape"},
    {".wv", "WavPack", SongContainer::kWavPack, true, false, "audio/x-wavpack"},
    {".ogg", "Ogg Vorbis", SongContainer::kOgg, false, false, "audio/ogg;audio/x-vorbis+ogg"},
    {".oga", "Ogg", SongContainer::kOgg, false, false, "audio/ogg"},
    {".opus", "Opus", SongContainer::kOpus, false, false, "audio/x-opus+ogg;audio/opus"},
    {".m4a", "M4A", SongContainer::kMp4, false, false, "audio/mp4;audio/x-m4a"},
}};

std::string_view LastExtension(std::string_view path) noexcept {
  const std::size_t slash = path.rfind('/');
  // Dots in folder names are ignored, so "/music/v1.2/track" has no extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A hidden file's leading dot starts no extension (".flac" alone is a name, not a format).
  if (dot == std::string_view::npos || dot == 0)
    return {};
  // The dot is included, so "a.b.FLAC" gives ".FLAC", which then matches ".flac".
  return name.substr(dot);
}

}  // namespace

std::span<const SongFormat> SongFormats() noexcept {
  return kFormats;
}

const SongFormat* SongFormatOf(std::string_view path) noexcept {
  const std::string_view extension = LastExtension(path);
  if (extension.empty())
    return nullptr;
  for (const SongFormat& format : kFormats) {
    if (EqualsIgnoreCase(extension, format.extension))
      return &format;
  }
  return nullptr;
}

bool HasAddedSongExtension(std::string_view path) noexcept {
  const SongFormat* format = SongFormatOf(path);
  // An extension that is not in the table gives false.
  return format != nullptr && !format->historic;
}

bool UsesContainerTags(std::string_view path) noexcept {
  // Gives the same answer as HasAddedSongExtension for every path.
  return HasAddedSongExtension(path);
}

std::string SongFilePatterns() {
  std::string patterns;
  for (const SongFormat& format : kFormats) {
    if (!patterns.empty())
      patterns += ' ';
    const std::string lower(format.extension);
    // ".mp3" adds "*.mp3 *.MP3", with the entries separated by spaces.
    patterns += "*" + lower + " *" + ToUpperAscii(lower);
  }
  return patterns;
}

bool IsCueSheetFile(std::string_view path) noexcept {
  // The end of the whole path is compared, not LastExtension. The length check rejects a path that
  // is only ".cue".
  return path.size() > 4 && EqualsIgnoreCase(path.substr(path.size() - 4), ".cue");
}

bool IsListFile(std::string_view path) noexcept {
  // Three list endings are accepted here, compared without regard to case.
  return EndsWithIgnoreCase(path, ".m3u") || EndsWithIgnoreCase(path, ".m3u8") ||
         EndsWithIgnoreCase(path, ".pls");
}

}  // namespace miravon
