// The text fields of Vorbis comments (FLAC, Ogg Vorbis, Opus) and APEv2 tags (Monkey's Audio,
// WavPack) as the bytes the file holds. Both formats require UTF-8, but rips made on Chinese
// systems often hold GBK there; the container library turns such a field into an empty text,
// so these readers keep the bytes for the project's text rules (LocalBytesToUtf8) to decode.
//
// Pure parsers over a ByteSource: every length read from the file is checked against the
// source and against kMaxRawTagBytes before anything is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/metadata/byte_source.h"

namespace miravon {

// A tag larger than this (a comment block with big pictures, say) is not read for its texts.
constexpr std::uint64_t kMaxRawTagBytes = 16 * 1024 * 1024;

struct RawTagField {
  std::string key;    // upper-cased ASCII, as both formats compare keys without case
  std::string value;  // the bytes as stored (one value; repeated keys give repeated fields)
};

// The fields of a FLAC file's VORBIS_COMMENT block (after any ID3v2 tag some taggers put in
// front). Empty when the file is not FLAC or holds no comment block.
std::vector<RawTagField> ReadFlacComments(const ByteSource& source);
// The fields of the comment header of an Ogg stream's first logical stream: Vorbis
// ("\x03vorbis"), Opus ("OpusTags") or FLAC-in-Ogg. Empty for anything else.
std::vector<RawTagField> ReadOggComments(const ByteSource& source);
// The text items of the APEv2 tag at the end of the file (before an ID3v1 block, if any).
// Binary and external-link items are left out.
std::vector<RawTagField> ReadApeItems(const ByteSource& source);

// Parses a Vorbis comment body (vendor string, count, "KEY=value" entries); stops at the first
// entry that does not fit.
std::vector<RawTagField> ParseVorbisComment(std::string_view body);

}  // namespace miravon
