/*
 * Builds the sync window's lists and texts. Entries come from a folder scan or from song records;
 * they get sizes and a status, are sorted by column and summed into a selection summary. The texts
 * cover free space, progress and the end of a sync. A path is a service path (it starts with
 * "HTTP" in any case), a plain file, or a track inside a cue album. SyncSourceFile maps every path
 * to the file that is actually copied, and sizes, status, summaries and the choice of companion
 * files (sheet and lyrics) all go through it. SyncedSongRecord then describes the copied file for
 * the song list.
 */
#include "core/sync/sync_rules.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/base/song_formats.h"
#include "core/lyrics/lyric_lookup.h"
#include "core/metadata/container_tags.h"
#include "core/metadata/cue_album.h"
#include "core/metadata/cue_track_path.h"
#include "core/metadata/mp3_info.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {

namespace {

// Rounds by printf's "%.*f": Fixed(1.5, 2) gives "1.50".
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string_view NamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // "a/b.mp3" gives "b.mp3". A path ending in a slash gives "".
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The position of the extension's dot in path, or npos when the file name has none.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot that comes before the last slash belongs to a folder, so "/x.d/song" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string_view::npos;
  return dot;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  // Service paths and missing or non-regular files count as 0 bytes. A cue track gets the size of
  // its whole album file.
  if (IsServicePath(path) || ::stat(SyncSourceFile(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return 0;
  return static_cast<std::int64_t>(st.st_size);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Case-insensitive order with empty texts after all others; 0 when equal.
int CompareTexts(const std::string& a, const std::string& b) {
  if (a.empty() != b.empty())
    return a.empty() ? 1 : -1;
  // Case differences alone compare equal, giving 0.
  const std::string la = ToLowerAscii(a);
  const std::string lb = ToLowerAscii(b);
  return la < lb ? -1 : (lb < la ? 1 : 0);
}

}  // namespace

std::string SyncSizeText(std::int64_t bytes) {
  if (bytes < 0)
    bytes = 0;
  // Integer division keeps the Kb form up to 1000 whole KiB: 1024000 bytes gives "1000.0Kb", while
  // 1025024 bytes gives 1025024 / 1048576 ≈ 0.98, that is "1.0Mb". Negative sizes show as "0.0Kb".
  if (bytes / 1024 < 1001)
    return Fixed(static_cast<double>(bytes) / 1024.0, 1) + "Kb";
  return Fixed(static_cast<double>(bytes) / 1048576.0, 1) + "Mb";
}

SelectionSummary Summarize(const std::vector<SyncEntry>& entries) {
  SelectionSummary summary;
  std::set<std::string> albums;
  for (const SyncEntry& e : entries) {
    if (!e.checked)
      continue;
    ++summary.count;
    const std::string source = SyncSourceFile(e.path);
    // Every checked track adds to count, but tracks of one album share one album file, whose size
    // is added only once. Plain files (source == path) are always added.
    if (source != e.path && !albums.insert(source).second)
      continue;  // another track of an album already counted
    summary.total += e.size;
  }
  return summary;
}

std::string SelectionSummaryText(const SelectionSummary& summary) {
  const double kb = static_cast<double>(summary.total) / 1024.0;
  // Above 1000 KiB the size switches to MiB with two decimals: 2097152 bytes gives kb = 2048,
  // which shows "2.00 Mb".
  const std::string size = kb > 1000 ? Fixed(kb / 1024.0, 2) + " Mb" : Fixed(kb, 2) + " Kb";
  return std::to_string(summary.count) + " 个项目，共计 " + size;
}

std::int64_t FreeSpaceOf(const std::string& folder) {
  struct statvfs vfs {};
  if (folder.empty() || ::statvfs(folder.c_str(), &vfs) != 0)
    return -1;
  // Counts the blocks free to unprivileged users, times the fragment size. It gives -1 for an
  // empty folder name or a failing statvfs.
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::string FreeSpaceText(std::int64_t free_bytes) {
  // Both zero and the -1 failure value show the failure text.
  if (free_bytes <= 0)
    return "可用空间：取空间大小失败！";
  return "可用空间：" + Fixed(static_cast<double>(free_bytes) / 1048576.0, 2) + " Mb";
}

bool IsServicePath(std::string_view path) noexcept {
  // A case-insensitive prefix, so "https" paths count too.
  return StartsWithIgnoreCase(path, "HTTP");
}

std::string SyncSourceFile(const std::string& path) {
  if (IsServicePath(path))
    return path;
  const std::optional<CueTrackRef> ref = SplitCueTrackPath(path);
  return ref ? ref->file : path;
}

std::string ListedStatus(const std::string& path) {
  if (IsServicePath(path))
    return kSyncServiceSong;
  // Service songs are not looked up on disk. A cue track is ready when its album file is a regular
  // file.
  return IsRegularFile(SyncSourceFile(path)) ? kSyncReady : kSyncSourceMissing;
}

SyncFiles FilesToSync(const std::string& path, const std::string& lyric_path,
                      const std::string& lyrics_folder) {
  SyncFiles files;
  files.source = SyncSourceFile(path);
  // For a plain song the lyric keeps its given path, but lyric_name follows the song's name:
  // "/m/a.mp3" gives "a.lrc".
  if (files.source == path) {
    files.lyric = lyric_path;
    files.lyric_name = std::string(NamePart(LyricPathBeside(path)));
    return files;
  }
  std::optional<CueAlbum> album;
  // When the sheet throws, album stays empty, so there is no sheet and the title stays "" for the
  // lyric search.
  try {
    album = ReadCueAlbum(files.source);
  } catch (const std::exception&) {
    // an unreadable sheet: the album file goes alone
  }
  std::string title;
  if (album) {
    files.sheet = album->sheet_path;
    // Here source differs from path, so the split succeeded. If several tracks share the number,
    // the last one's title wins.
    const int number = SplitCueTrackPath(path)->number;
    for (const CueAlbumTrack& track : album->tracks) {
      if (track.number == number)
        title = track.title;
    }
  }
  // The given lyric is used only when it is an existing regular file and not a service path.
  // Otherwise the lyric is looked up by album file and track title in lyrics_folder, and
  // lyric_name may then be "".
  files.lyric = !lyric_path.empty() && !IsServicePath(lyric_path) && IsRegularFile(lyric_path)
                    ? lyric_path
                    : FindCueTrackLyrics(files.source, title, lyrics_folder);
  files.lyric_name = std::string(NamePart(files.lyric));
  return files;
}

std::string AlbumSheetOf(const std::string& path) {
  // Cue tracks and service paths get no sheet; a plain album file gets its sheet's path when
  // ReadCueAlbum finds one.
  if (IsServicePath(path) || SplitCueTrackPath(path))
    return {};
  try {
    if (const std::optional<CueAlbum> album = ReadCueAlbum(path))
      return album->sheet_path;
  } catch (const std::exception&) {
    // an unreadable sheet: the file goes alone
  }
  return {};
}

std::string LyricPathBeside(const std::string& song_path) {
  const std::size_t dot = ExtensionDot(song_path);
  // "/m/song.flac" gives "/m/song.lrc"; "/m/song" gives "/m/song.lrc".
  return (dot == std::string::npos ? song_path : song_path.substr(0, dot)) + ".lrc";
}

std::string TargetLyricPath(const std::string& folder, const std::string& song_path) {
  // Folder "/d" and song "/m/a.mp3" give "/d/a.lrc".
  return WithTrailingSlash(folder) + std::string(NamePart(LyricPathBeside(song_path)));
}

std::string DisplayName(std::string_view path) {
  return LocalBytesToUtf8(NamePart(path));
}

std::vector<std::string> ScanSyncFolder(const std::string& folder) {
  std::vector<std::string> paths;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    return paths;
  const std::string prefix = WithTrailingSlash(folder);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Matches on a substring anywhere in the name, in any case, and the entry's type is not
    // checked. "." and ".." never match.
    if (ContainsIgnoreCase(name, ".MP3") || ContainsIgnoreCase(name, ".WAV") ||
        ContainsIgnoreCase(name, ".WMA") || HasAddedSongExtension(name)) {
      paths.push_back(prefix + std::string(name));
    }
  }
  ::closedir(dir);
  // Sorted bytewise.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<SyncEntry> ListScannedFiles(const std::vector<std::string>& paths) {
  std::vector<SyncEntry> entries;
  entries.reserve(paths.size());
  for (const std::string& path : paths) {
    SyncEntry e;
    e.path = path;
    e.name = DisplayName(path);
    e.lyric_path = LyricPathBeside(path);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<SyncEntry> ListSongs(const std::vector<TSongRecord>& songs) {
  std::vector<SyncEntry> entries;
  entries.reserve(songs.size());
  for (const TSongRecord& song : songs) {
    SyncEntry e;
    e.path = song.FilePath.str();
    const std::string_view title = TrimBlanks(song.MusicName.view());
    // A title of only blanks falls back to the record's file name.
    e.name = title.empty() ? song.FileName.str() : std::string(title);
    e.lyric_path = song.LrcFile.str();
    entries.push_back(std::move(e));
  }
  return entries;
}

void SizesAndStatus(std::vector<SyncEntry>& entries, bool source) {
  for (SyncEntry& e : entries) {
    e.size = FileSize(e.path);
    // Only the source side gets a status; target entries keep an empty one.
    e.status = source ? ListedStatus(e.path) : std::string();
  }
}

void SortEntries(std::vector<SyncEntry>& entries, int column, bool ascending) {
  // A stable sort, so ties keep their earlier order. Column 2 sorts by size, column 1 by status,
  // any other column by name.
  std::stable_sort(entries.begin(), entries.end(), [&](const SyncEntry& a, const SyncEntry& b) {
    int order = 0;
    if (column == 2) {
      order = a.size < b.size ? -1 : (b.size < a.size ? 1 : 0);
    } else {
      const std::string& ta = column == 1 ? a.status : a.name;
      const std::string& tb = column == 1 ? b.status : b.name;
      // Empty texts stay last in either direction.
      if (ta.empty() != tb.empty())
        return tb.empty();
      order = CompareTexts(ta, tb);
    }
    // Descending uses order > 0, so equal entries stay false both ways, as a strict ordering
    // requires.
    return ascending ? order < 0 : order > 0;
  });
}

bool SortState::Click(int column) {
  // A second click on the current column clears it to -1 and returns false. Any other column
  // becomes current and returns true.
  if (column == column_) {
    column_ = -1;
    return false;
  }
  column_ = column;
  return true;
}

int ProgressPosition(int done, int checked) {
  if (checked <= 0)
    return 0;
  // Rounded to nearest: 1 of 3 gives 33, 2 of 3 gives 67. A count of zero or less checked gives 0.
  return static_cast<int>(std::lround(100.0 * done / checked));
}

std::string ProgressText(int done, int checked) {
  // Not rounded to a whole number: 1 of 3 shows one decimal, 33.3.
  const double percent = checked <= 0 ? 0.0 : 100.0 * done / checked;
  return "已完成" + Fixed(percent, 1) + "％";
}

std::string EndOfSyncText(int checked, int done) {
  return "选中 " + std::to_string(checked) + " 个项目，同步了 " + std::to_string(done) +
         " 个项目。";
}

std::string OverwriteQuestion(const std::string& file_name) {
  return "目标文件（" + file_name + "）已经存在，是否覆盖？";
}

TSongRecord SyncedSongRecord(const std::string& source, const std::string& target,
                             const std::string& lyric) {
  TSongRecord song;
  song.Id = 0;
  const std::string name = std::string(NamePart(target));
  song.FileName = LocalBytesToUtf8(name);
  song.FilePath = target;
  song.LrcFile = lyric;
  song.MusicLength = 0;
  if (const std::optional<CueTrackRef> ref = SplitCueTrackPath(target)) {
    song.FileName = LocalBytesToUtf8(std::string(NamePart(ref->file)));
    // The fallback name is the album file's name plus the target's last two characters. It stays
    // when the sheet cannot be read.
    song.MusicName = song.FileName.str() + " " + target.substr(target.size() - 2);
    if (const SongFormat* format = SongFormatOf(ref->file))
      song.MusicType = std::string(format->name);
    try {
      if (const std::optional<CueAlbumTrack> track = ResolveCueTrack(target)) {
        if (!track->title.empty())
          song.MusicName = track->title;
        song.Singers = track->performer;
        song.Disc = track->album;
        if (track->length_ms > 0)
          song.MusicLength = static_cast<std::int32_t>(track->length_ms / 1000);
      }
    } catch (const std::exception&) {
      // an unreadable sheet: listed by the album's name and the track's number
    }
  } else if (EndsWithIgnoreCase(source, ".MP3")) {
    TMp3Info info(target);
    info.ReadInfo();  // a file without tags (or unreadable) gives empty texts
    const SongTexts& t = info.texts();
    song.MusicName = t.title.empty() ? LocalBytesToUtf8(name) : t.title;
    song.Singers = t.artist;
    song.Disc = t.album;
    song.Pop = t.genre;
    song.MusicType = "MP3";
  } else if (UsesContainerTags(target)) {
    song.MusicName = LocalBytesToUtf8(name);
    song.MusicType = std::string(SongFormatOf(target)->name);
    try {
      const ContainerSongInfo info = ReadContainerSong(target);
      if (!info.texts.title.empty())
        song.MusicName = info.texts.title;
      song.Singers = info.texts.artist;
      song.Disc = info.texts.album;
      song.Pop = info.texts.genre;
    } catch (const std::exception&) {
      // unreadable: listed by its name
    }
  } else {
    // Any other file is listed by its file name, with no type or tags.
    song.MusicName = LocalBytesToUtf8(name);
  }
  return song;
}

}  // namespace miravon
