// The ID3v2 tag the tag writer puts at the start of every file it writes: eight frames
// (title, artist, album, year, track, genre, an empty link, the comment), then every frame of
// the song's old tag that the writer does not set (cover pictures, lyrics, user texts...),
// byte for byte and in their order, and zero padding.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/metadata/byte_source.h"
#include "core/metadata/song_texts.h"

namespace miravon {

inline constexpr std::size_t kWrittenTagSize = 1024;

// The frames of an old tag the writer keeps, each whole (header and body) as it was stored.
// Their sizes are in the old tag's version, so the new tag takes that version (3 or 4).
struct KeptId3v2Frames {
  int major_version = 3;
  std::vector<std::string> frames;
  // The old comment keyed like the writer's own, whole; written again when the new comment is
  // empty (the dialog never shows the old comment, so leaving it empty must not erase it).
  std::string own_comment;
};

// Reads the tag at the start of source (if any) and returns its frames other than those the
// writer sets. Version 2.2 tags (three-letter frames) and unreadable tags keep nothing; a
// version 2.3 tag stored unsynchronised is undone first so the kept bytes are plain.
KeptId3v2Frames ReadKeptId3v2Frames(const ByteSource& source);

// The whole tag: 1024 bytes, or the next whole KiB when the frames need more room, so that no
// text is ever cut. Plain ASCII texts are written in the single-byte encoding; any other text
// as UTF-16 with a byte-order mark. An empty comment leaves a kept comment of the same
// language and description in place instead of blanking it. Throws TagWriteError when the
// frames exceed what a tag can hold (256 MiB).
std::string BuildId3v2Tag(const SongTexts& texts, const KeptId3v2Frames& kept = {});

}  // namespace miravon
