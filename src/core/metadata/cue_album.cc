/*
 * Turns an audio file with a cue sheet into an album of virtual tracks, and expands playlist
 * entries into them. ReadCueAlbum tries a sheet beside the file named after it, then up to 32
 * other sheets of the folder, then a CUESHEET field in a FLAC, APE or WavPack tag. It matches the
 * sheet's FILE names to the file, and AlbumOf builds tracks whose paths come from
 * MakeCueTrackPath. CueSheetTrackPaths goes from a sheet to its audio files and back through
 * ReadCueAlbum. ExpandCueAlbums applies both to a list and keeps each track once, and
 * ResolveCueTrack rebuilds an album to find one track.
 */
#include "core/metadata/cue_album.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/song_formats.h"
#include "core/metadata/byte_source.h"
#include "core/metadata/container_tags.h"
#include "core/metadata/cue_track_path.h"
#include "core/metadata/mp3_info.h"
#include "core/metadata/raw_tag_fields.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Other sheets of a folder read while looking for the one that names a file.
constexpr int kMaxSheetsSearched = 32;

// "/music/a.flac" gives "/music", "/a.flac" gives "/" (a slash at 0 is kept), and "a.flac" with no
// folder gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Splits on both separators because FILE names in sheets may use backslashes, so "CD1\a.wav" gives
// "a.wav".
std::string_view NamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A leading dot is not taken as an extension: ".cue" stays whole, and "a.b.flac" gives "a.b".
std::string_view StemOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<std::string> ReadSheetBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  // One byte more than the limit is asked for, so a file of exactly kMaxCueSheetBytes is accepted
  // while a larger one is refused rather than cut short; gcount trims the buffer to what was read.
  std::string bytes(kMaxCueSheetBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxCueSheetBytes)
    return std::nullopt;
  return bytes;
}

// The 100 ns units of a sheet time, rounded up to the 1/75 s frame it was written as. The
// parser keeps floor(frames * 1000 / 75) milliseconds, from which the frame count is exactly
// ceil(ms * 3 / 40).
std::int64_t UnitsOfSheetMs(std::int64_t ms) {
  // Example: frame 1 is kept as floor(1000 / 75) = 13 ms; (13 * 3 + 39) / 40 gives 1 frame, and
  // (10,000,000 + 74) / 75 gives 133334 units, 1/75 s rounded up. Frame 75 is 1000 ms, 75 frames
  // and exactly 10,000,000 units.
  const std::int64_t frames = (ms * 3 + 39) / 40;
  return (frames * 10'000'000 + 74) / 75;
}

// Which of a sheet's FILE names is this audio file: the same name (any case), else, when only
// one file is named (a sheet written for a WAV and kept beside the compressed copy) and the
// sheet was found for this file, that one.
bool NamesFile(const CueSheet& sheet, std::string_view file_name, bool sheet_is_files_own,
               std::string* matched) {
  // The set counts each FILE name once and tries them in sorted order, so among several matches
  // the alphabetically first wins.
  std::set<std::string> names;
  for (const CueTrack& track : sheet.tracks)
    names.insert(track.file);
  for (const std::string& name : names) {
    if (EqualsIgnoreCase(NamePart(name), file_name)) {
      *matched = name;
      return true;
    }
  }
  // Stem matching, such as a sheet's "album.wav" for "album.flac", is allowed for a sheet that
  // names one file or for another sheet of the folder, but not for the file's own sheet when it
  // names several.
  for (const std::string& name : names) {
    if (EqualsIgnoreCase(StemOf(NamePart(name)), StemOf(file_name)) &&
        (names.size() == 1 || !sheet_is_files_own)) {
      *matched = name;
      return true;
    }
  }
  // Last, the file's own sheet naming a single file is taken whatever that name is; a sheet with
  // no tracks falls through to false.
  if (sheet_is_files_own && names.size() == 1) {
    *matched = *names.begin();
    return true;
  }
  return false;
}

CueAlbum AlbumOf(const CueSheet& sheet, const std::string& audio_path, const std::string& file,
                 std::string sheet_path) {
  CueAlbum album;
  album.sheet_path = std::move(sheet_path);
  // -2 means not asked and -1 means asked but unknown, so the audio length is read at most once
  // per album, and only when a track has no end.
  std::int64_t file_length = -2;  // not asked yet
  for (const CueTrack& track : sheet.tracks) {
    // Tracks of the sheet's other FILE entries are skipped, so a multi-file sheet gives each audio
    // file only its own tracks.
    if (track.file != file)
      continue;
    CueAlbumTrack out;
    out.path = MakeCueTrackPath(audio_path, track.number);
    out.file = audio_path;
    out.number = track.number;
    out.title = track.title;
    out.performer = track.performer;
    out.album = sheet.title;
    out.start_ms = track.start_ms;
    out.end_ms = track.end_ms;
    out.start_units = UnitsOfSheetMs(track.start_ms);
    // -1 marks a track whose end the sheet does not give.
    out.stop_units = track.end_ms >= 0 ? UnitsOfSheetMs(track.end_ms) : -1;
    if (track.end_ms < 0 && file_length == -2)
      file_length = AudioFileLengthMs(audio_path);
    out.length_ms = CueTrackLengthMs(track, file_length < 0 ? -1 : file_length);
    album.tracks.push_back(std::move(out));
  }
  return album;
}

// Only FLAC, APE and WavPack tags are searched; other formats read no fields and give nullopt, as
// does any exception while reading. The key must be exactly "CUESHEET", and the first such field
// wins.
std::optional<std::string> EmbeddedSheet(const std::string& audio_path) {
  const SongFormat* format = SongFormatOf(audio_path);
  if (format == nullptr)
    return std::nullopt;
  std::vector<RawTagField> fields;
  try {
    const FileSource source(audio_path);
    if (format->container == SongContainer::kFlac) {
      fields = ReadFlacComments(source);
    } else if (format->container == SongContainer::kApe ||
               format->container == SongContainer::kWavPack) {
      fields = ReadApeItems(source);
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  for (const RawTagField& field : fields) {
    if (field.key == "CUESHEET")
      return field.value;
  }
  return std::nullopt;
}

// The folder's other .cue files, by name.
std::vector<std::string> SheetsOfFolder(const std::string& folder) {
  std::vector<std::string> sheets;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    return sheets;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() > 4 && EqualsIgnoreCase(name.substr(name.size() - 4), ".cue"))
      sheets.push_back(WithTrailingSlash(folder) + std::string(name));
  }
  ::closedir(dir);
  // Sorting full paths gives a fixed order for the 32-sheet limit and for which sheet wins.
  std::sort(sheets.begin(), sheets.end());
  return sheets;
}

std::uint32_t Le32(const unsigned char* p) {
  // Little-endian; the top byte is widened before its shift so bit 31 is not shifted into a signed
  // int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int64_t WaveLengthMs(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12) ||
      std::string_view(reinterpret_cast<char*>(head), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<char*>(head + 8), 4) != "WAVE") {
    return -1;
  }
  std::uint32_t byte_rate = 0;
  // Walks the chunks after the 12-byte header, at most 64 of them, and skips each one with its pad
  // byte when its size is odd. The fmt chunk must come before data; if data comes first, the
  // result is -1.
  for (int chunks = 0; chunks < 64; ++chunks) {
    unsigned char chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), 8))
      return -1;
    const std::string_view id(reinterpret_cast<char*>(chunk), 4);
    const std::uint32_t size = Le32(chunk + 4);
    if (id == "fmt ") {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16))
        return -1;
      // The byte rate sits 8 bytes into the fmt body, after the format tag, channel count and
      // sample rate.
      byte_rate = Le32(fmt + 8);
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (id == "data") {
      if (byte_rate == 0)
        return -1;
      // Example: 10,584,000 data bytes at 176,400 bytes per second give 60000 ms. The size is
      // widened to 64 bits before the multiplication by 1000.
      return static_cast<std::int64_t>(size) * 1000 / byte_rate;
    } else {
      in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
  }
  return -1;
}

}  // namespace

// Gives -1 whenever the length is unknown or not positive, and ASF has no reader here. Other
// containers go through the full ReadContainerSong, and any exception, including one for a format
// it cannot open, becomes -1.
std::int64_t AudioFileLengthMs(const std::string& path) {
  const SongFormat* format = SongFormatOf(path);
  if (format == nullptr)
    return -1;
  try {
    switch (format->container) {
      case SongContainer::kWave:
        return WaveLengthMs(path);
      case SongContainer::kMpeg: {
        TMp3Info info(path);
        return info.ReadInfo() && info.duration_ms() > 0 ? info.duration_ms() : -1;
      }
      case SongContainer::kAsf:
        return -1;
      default: {
        const std::int64_t ms = ReadContainerSong(path).duration_ms;
        return ms > 0 ? ms : -1;
      }
    }
  } catch (const std::exception&) {
    return -1;
  }
}

std::optional<CueAlbum> ReadCueAlbum(const std::string& audio_path, CueError* error) {
  // A path of unknown format, or one that does not exist, gives nullopt without setting error.
  if (SongFormatOf(audio_path) == nullptr || !FileExists(audio_path))
    return std::nullopt;
  const std::string folder = FolderOf(audio_path);
  const std::string name(NamePart(audio_path));
  // Errors are set only for the file's own sheets, beside it or embedded; a folder sheet that
  // fails is just a candidate passed over. An album with no tracks gives nullopt with no message,
  // and an embedded sheet has an empty path.
  const auto parse = [&](const std::string& bytes, bool own,
                         const std::string& sheet_path) -> std::optional<CueAlbum> {
    CueError why;
    std::optional<CueSheet> sheet = ParseCueSheet(bytes, &why);
    if (!sheet) {
      if (own && error != nullptr)
        *error = {(sheet_path.empty() ? "the embedded sheet" : sheet_path) + ": " + why.message};
      return std::nullopt;
    }
    std::string file;
    if (!NamesFile(*sheet, name, own, &file)) {
      if (own && error != nullptr)
        *error = {(sheet_path.empty() ? "the embedded sheet" : sheet_path) + " names no track of " +
                  name};
      return std::nullopt;
    }
    CueAlbum album = AlbumOf(*sheet, audio_path, file, sheet_path);
    if (album.tracks.empty())
      return std::nullopt;
    return album;
  };

  // The file's own sheet beside it.
  for (const std::string& candidate : {std::string(StemOf(name)) + ".cue", name + ".cue"}) {
    const std::optional<std::string> found = FindIgnoringCase(folder, candidate, EntryKind::kFile);
    if (!found)
      continue;
    const std::optional<std::string> bytes = ReadSheetBytes(*found);
    if (!bytes) {
      if (error != nullptr)
        *error = {*found + ": not readable, or too large for a sheet"};
      return std::nullopt;
    }
    return parse(*bytes, true, *found);
  }
  // A sheet of the folder that names the file (a multi-file album).
  int searched = 0;
  // Unreadable sheets are skipped silently; the first sheet in sorted order that names this file
  // wins.
  for (const std::string& sheet_path : SheetsOfFolder(folder)) {
    if (++searched > kMaxSheetsSearched)
      break;
    if (const std::optional<std::string> bytes = ReadSheetBytes(sheet_path)) {
      if (std::optional<CueAlbum> album = parse(*bytes, false, sheet_path))
        return album;
    }
  }
  // A sheet inside the file's tag.
  if (const std::optional<std::string> embedded = EmbeddedSheet(audio_path))
    return parse(*embedded, true, {});
  return std::nullopt;
}

// The whole album, sheet search included, is rebuilt on every call; a track number absent from it
// gives nullopt.
std::optional<CueAlbumTrack> ResolveCueTrack(std::string_view track_path) {
  const std::optional<CueTrackRef> ref = SplitCueTrackPath(track_path);
  if (!ref || !FileExists(ref->file))
    return std::nullopt;
  const std::optional<CueAlbum> album = ReadCueAlbum(ref->file);
  if (!album)
    return std::nullopt;
  for (const CueAlbumTrack& track : album->tracks) {
    if (track.number == ref->number)
      return track;
  }
  return std::nullopt;
}

bool SongPathExists(const std::string& path) noexcept {
  // True for a real file, or for a track path whose audio file exists; the track number itself is
  // not checked. Exceptions from splitting are caught because the function is noexcept.
  if (FileExists(path))
    return true;
  try {
    const std::optional<CueTrackRef> ref = SplitCueTrackPath(path);
    return ref && FileExists(ref->file);
  } catch (...) {
    return false;
  }
}

namespace {

// The song file of folder a sheet's FILE name means: the name itself in any letter case, else
// (for a sheet naming one file only) the first song file, by name, of the same stem as that
// name or as the sheet ("album.cue" for "album.flac"; "album.flac.cue" for "album.flac"), the
// files the player finds such a sheet for.
std::optional<std::string> SheetFileInFolder(const std::string& folder, std::string_view name,
                                             bool only_file, std::string_view sheet_stem) {
  // A FILE name with folders, in either separator style, is looked up by its last part only, in
  // the sheet's own folder.
  const std::string file_name(NamePart(name));
  if (file_name.empty())
    return std::nullopt;
  if (std::optional<std::string> found = FindIgnoringCase(folder, file_name, EntryKind::kFile))
    return found;
  if (!only_file)
    return std::nullopt;
  std::vector<std::string> candidates;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    return std::nullopt;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (SongFormatOf(entry_name) != nullptr &&
        (EqualsIgnoreCase(StemOf(entry_name), StemOf(file_name)) ||
         EqualsIgnoreCase(StemOf(entry_name), sheet_stem) ||
         EqualsIgnoreCase(entry_name, sheet_stem)))
      candidates.push_back(WithTrailingSlash(folder) + std::string(entry_name));
  }
  ::closedir(dir);
  // Sorting makes the choice independent of directory order; FileExists then filters the
  // candidates.
  std::sort(candidates.begin(), candidates.end());
  for (const std::string& candidate : candidates) {
    if (FileExists(candidate))
      return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> CueSheetTrackPaths(const std::string& sheet_path, CueError* error) {
  std::vector<std::string> paths;
  const auto fail = [&](std::string why) {
    if (error != nullptr)
      *error = {std::move(why)};
  };
  const std::optional<std::string> bytes = ReadSheetBytes(sheet_path);
  if (!bytes) {
    fail(sheet_path + ": not readable, or too large for a sheet");
    return paths;
  }
  CueError why;
  const std::optional<CueSheet> sheet = ParseCueSheet(*bytes, &why);
  if (!sheet) {
    fail(sheet_path + ": " + why.message);
    return paths;
  }
  // Distinct FILE names are kept in first-appearance order, so the paths follow the sheet's order.
  std::vector<std::string> names;  // the FILE names in the sheet's order, each once
  for (const CueTrack& track : sheet->tracks) {
    if (std::find(names.begin(), names.end(), track.file) == names.end())
      names.push_back(track.file);
  }
  if (names.empty()) {
    fail(sheet_path + ": lists no track");
    return paths;
  }
  const std::string folder = FolderOf(sheet_path);
  std::string missing;
  for (const std::string& name : names) {
    // The single-file fallback applies only when the sheet names one file; the sheet stem of
    // "album.flac.cue" is "album.flac".
    const std::optional<std::string> file =
        SheetFileInFolder(folder, name, names.size() == 1, StemOf(NamePart(sheet_path)));
    std::optional<CueAlbum> album;
    CueError refused;
    if (file)
      album = ReadCueAlbum(*file, &refused);
    if (!album) {
      // Each failing file adds a reason, joined by "; ". The files that worked still give their
      // tracks, so both error and paths can be filled.
      missing += (missing.empty() ? "" : "; ") +
                 (file ? *file + (refused.message.empty() ? " lists no track"
                                                          : " refused: " + refused.message)
                       : "\"" + name + "\" is not in " + folder);
      continue;
    }
    for (const CueAlbumTrack& track : album->tracks)
      paths.push_back(track.path);
  }
  if (!missing.empty())
    fail(sheet_path + ": " + missing);
  return paths;
}

std::vector<std::string> ExpandCueAlbums(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::set<std::string> added_tracks;
  // added_tracks is shared by all inputs, so a track reached both through its sheet and through
  // its audio file is listed once, at its first position.
  for (const std::string& path : paths) {
    if (IsCueSheetFile(path)) {
      CueError error;
      std::vector<std::string> tracks;
      try {
        tracks = CueSheetTrackPaths(path, &error);
      } catch (const std::exception& e) {
        // A std::exception from one entry becomes its logged message and does not stop the
        // expansion.
        error = {e.what()};
      }
      if (!error.message.empty())
        WriteLogQuietly("CUE sheet added: " + error.message);
      for (const std::string& track : tracks) {
        if (added_tracks.insert(track).second)
          out.push_back(track);
      }
      continue;
    }
    // Entries that are not existing song files pass through unchanged; of these, a repeated track
    // path is dropped, while any other repeat is kept.
    if (SongFormatOf(path) == nullptr || !FileExists(path)) {
      if (added_tracks.insert(path).second || !SplitCueTrackPath(path))
        out.push_back(path);
      continue;
    }
    CueError error;
    std::optional<CueAlbum> album;
    try {
      album = ReadCueAlbum(path, &error);
    } catch (const std::exception& e) {
      error = {e.what()};
    }
    // A file with no usable sheet stays one song; a message is logged only when ReadCueAlbum gave
    // a reason.
    if (!album) {
      if (!error.message.empty())
        WriteLogQuietly("CUE sheet refused, " + path + " is listed as one song: " + error.message);
      out.push_back(path);
      continue;
    }
    for (const CueAlbumTrack& track : album->tracks) {
      if (added_tracks.insert(track.path).second)
        out.push_back(track.path);
    }
  }
  return out;
}

}  // namespace miravon
