// Song information of the containers beside MP3 (FLAC, Ogg Vorbis, Opus, MP4 with AAC or ALAC,
// Monkey's Audio, WavPack): the texts of their tags, the embedded lyric and what the stream
// headers say (length, bit rate, sample rate, bit depth). TagLib does the containers; it stays
// behind this interface, so no other file of the program sees its headers.
//
// Texts are UTF-8. A Vorbis comment or APE text that is not valid UTF-8 (GBK from Chinese rips)
// is decoded by the project's text rules from the bytes the file holds (raw_tag_fields.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/metadata/song_texts.h"

namespace miravon {

struct ContainerSongInfo {
  SongTexts texts;     // title, artist, album, year, track, genre, comment
  std::string lyrics;  // LYRICS / UNSYNCEDLYRICS / ©lyr, as stored (may be LRC text)
  std::int64_t duration_ms = 0;
  int bit_rate_kbps = 0;
  int sample_rate = 0;
  int channels = 0;
  int bits_per_sample = 0;  // 0 for lossy codecs
  std::string codec;        // "FLAC", "Vorbis", "Opus", "AAC", "ALAC", "APE", "WavPack"
};

// What the properties dialog says of the song's format: "FLAC，16位，44100Hz" for a lossless
// codec (bit depth and sample rate), "Opus，96kbps，48000Hz" for a lossy one; parts that are
// unknown (0) are left out.
std::string FormatSummary(const ContainerSongInfo& info);

// Reads path by its extension (see song_formats.h). Throws SourceOpenError when the file
// cannot be opened or is not a valid file of its format.
ContainerSongInfo ReadContainerSong(const std::string& path);

// The lyric the file's tag carries (Vorbis LYRICS or UNSYNCEDLYRICS, MP4 ©lyr, APEv2 Lyrics),
// as stored, without reading the stream headers; empty when there is none. Throws
// SourceOpenError as ReadContainerSong does.
std::string ReadContainerLyrics(const std::string& path);

// Rewrites the tag of the file at path in place with texts: a non-empty title, artist, album,
// year, genre or track replaces that field, an empty one removes it; the comment replaces the
// stored one only when it is not empty. Every other field, the pictures and the audio stay as
// they were. Throws TagWriteError when the file cannot be written. Callers write into a copy
// and rename it over the song (TagEditSession), so a failure here never harms the song.
// named_as is the song's own name, whose extension tells the format (path may be a temporary
// name without one).
void WriteContainerTexts(const std::string& path, const SongTexts& texts,
                         const std::string& named_as);

}  // namespace miravon
