// The one list of the song formats the player takes: every place a song can come from (the
// add-files dialog, folders added or dropped, the folder tree, the command line and the desktop
// entry, MPRIS, the sync window, the tag reader) asks it.
//
// MP3, WMA and WAV keep the player's historic test, a mark anywhere in the name (".mp3" in
// "a.mp3.txt" counts); each site applies that itself. The formats added beside them count only
// as the name's last extension, in any case, so "notes.flac.txt" is no song.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace miravon {

// How the tags of a format are read and written.
enum class SongContainer {
  kMpeg,     // MP3: the project's own ID3 reader
  kAsf,      // WMA: no tags read
  kWave,     // WAV: no tags read
  kFlac,     // Vorbis comments and picture blocks
  kOgg,      // Ogg Vorbis (or FLAC or Speex in Ogg): Vorbis comments
  kOpus,     // Ogg Opus: Vorbis comments
  kMp4,      // MP4 atoms (AAC or ALAC)
  kApe,      // Monkey's Audio: APEv2
  kWavPack,  // WavPack: APEv2
};

struct SongFormat {
  std::string_view extension;  // lower case, with its dot
  std::string_view name;       // what the properties dialog calls it
  SongContainer container;
  bool lossless;
  bool historic;  // one of the three the player has always taken (substring rules apply)
  std::string_view mime_types;  // ';'-separated, as the desktop entry lists them
};

std::span<const SongFormat> SongFormats() noexcept;

// The format a file name's last extension names (any case), or null.
const SongFormat* SongFormatOf(std::string_view path) noexcept;

// True when the name's last extension is one of the formats added beside MP3, WMA and WAV.
bool HasAddedSongExtension(std::string_view path) noexcept;

// True for a file whose tags the player reads through the container library (FLAC, Ogg, Opus,
// MP4, APE, WavPack).
bool UsesContainerTags(std::string_view path) noexcept;

// "*.mp3 *.MP3 *.flac *.FLAC ...": the patterns of every format, in lower and upper case, for
// a file dialog's filter.
std::string SongFilePatterns();

// True for a name ending in ".cue", any letter case: a CUE sheet, which names songs of an album
// file (core/metadata/cue_album.h reads it).
bool IsCueSheetFile(std::string_view path) noexcept;

// True for names ending in ".m3u", ".m3u8" or ".pls" (any case): a playlist file
// (core/library/list_file.h reads it).
bool IsListFile(std::string_view path) noexcept;

}  // namespace miravon
