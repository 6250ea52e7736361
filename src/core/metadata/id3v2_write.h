// The ID3v2.3 tag the tag writer puts at the start of every file it writes: eight frames
// (title, artist, album, year, track, genre, an empty link, the comment) and zero padding.
#pragma once

#include <cstddef>
#include <string>

#include "core/metadata/song_texts.h"

namespace miravon {

inline constexpr std::size_t kWrittenTagSize = 1024;

// The whole tag: 1024 bytes, or the next whole KiB when the frames need more room, so that no
// text is ever cut. Plain ASCII texts are written in the single-byte encoding; any other text
// as UTF-16 with a byte-order mark. Throws TagWriteError when the texts exceed what a tag can
// hold (256 MiB).
std::string BuildId3v2Tag(const SongTexts& texts);

}  // namespace miravon
