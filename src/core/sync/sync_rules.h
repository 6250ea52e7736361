// The rules of the sync window without its widgets: what a side lists and the status of each
// row, the size, free-space, selection and progress texts, sorting, where a song's lyric file
// lies and where its copy goes, and the record stored for a song copied into a list.
//
// Threads: the functions that touch files (ScanSyncFolder, ListScannedFiles, SizesAndStatus,
// FreeSpaceOf, SyncedSongRecord) may run on any thread; the rest are pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/files.h"
#include "core/library/song_record.h"

namespace miravon {

// The status texts of a row.
inline constexpr char kSyncReady[] = "可同步";
inline constexpr char kSyncSourceMissing[] = "请确认原始文件路径";
inline constexpr char kSyncServiceSong[] = "Miravon星球试听版请先下载";
inline constexpr char kSyncRunning[] = "正在同步中";
inline constexpr char kSyncDone[] = "完成同步";
inline constexpr char kSyncFailed[] = "同步失败";
inline constexpr char kSyncSkipped[] = "取消同步";
inline constexpr char kSyncSameFile[] = "同步失败：不能同步自身";

// One file of a side.
struct SyncEntry {
  int id = 0;              // unique within the window, so a row is found after sorting
  std::string path;        // the file's path as the file system spells it (or a URL)
  std::string name;        // the text shown: the song title or the file name, as UTF-8
  std::string lyric_path;  // where its lyric file would be; not checked when listed
  std::int64_t size = 0;   // bytes; 0 when the file cannot be opened
  bool checked = false;
  std::string status;  // shown on the source side only
};

// "0.0Kb" below 1001 whole kilobytes, else "0.0Mb".
std::string SyncSizeText(std::int64_t bytes);

// The number and total size of the checked entries (an album file that several checked tracks
// share counted once in the size, as it is copied once), and its text:
// count + " 个项目，共计 " + "0.00 Mb" (above 1000 KB) or "0.00 Kb".
struct SelectionSummary {
  int count = 0;
  std::int64_t total = 0;
};
SelectionSummary Summarize(const std::vector<SyncEntry>& entries);
std::string SelectionSummaryText(const SelectionSummary& summary);

// The free bytes available to the user on the volume of folder; -1 when unknown.
std::int64_t FreeSpaceOf(const std::string& folder);
// "可用空间：" + "0.00" megabytes + " Mb", or "可用空间：取空间大小失败！" when not above 0.
std::string FreeSpaceText(std::int64_t free_bytes);

bool IsServicePath(std::string_view path) noexcept;  // begins with "HTTP", any case
// The file a row's copy is made from: for a track of a CUE sheet ("…/album.flac/03") its album
// file, else the path itself.
std::string SyncSourceFile(const std::string& path);
// The status of a source row when it is listed (a track is ready when its album file is there).
std::string ListedStatus(const std::string& path);

// What one row copies: its song file (a track's album file), the sheet that goes with it (the
// album's ".cue" when the sheet was found beside the file; empty for a plain song or a sheet
// kept in the file's tag), and its lyric file with the name its copy takes.
struct SyncFiles {
  std::string source;
  std::string sheet;
  std::string lyric;       // empty: no lyric to copy
  std::string lyric_name;  // the copy's file name in the target folder
};
// For a track, reads its album's sheet and looks its lyric up as the player does for a track
// (lyric_path when it is a file, else "<title>.lrc" beside the album or in lyrics_folder); the
// lyric keeps its name, so the track finds it beside the album's copy. For any other row
// nothing is read: the song, no sheet, lyric_path named after the song.
SyncFiles FilesToSync(const std::string& path, const std::string& lyric_path,
                      const std::string& lyrics_folder);

// The sheet that goes with a song file listed whole (as the player's files are) when it is an
// album file: the sheet found for it beside it or in its folder; empty for a song, a track
// path, an address, or a sheet kept in the file's tag (which travels with the file). Reads
// files: run it off the main thread.
std::string AlbumSheetOf(const std::string& path);

// The lyric file beside a song: its path with the extension replaced by ".lrc" (the whole
// path + ".lrc" when the name has no extension).
std::string LyricPathBeside(const std::string& song_path);
// Where a copied song's lyric goes: folder + the song's name without its extension + ".lrc".
std::string TargetLyricPath(const std::string& folder, const std::string& song_path);
// The file name of path shown as UTF-8 (names in GB18030 bytes read right).
std::string DisplayName(std::string_view path);

// The files directly in folder whose names contain ".MP3", ".WAV" or ".WMA" (any case) or end in
// another song format's extension, sorted
// by name. Empty when the folder cannot be read.
std::vector<std::string> ScanSyncFolder(const std::string& folder);
// One entry per path: the file name as name, its size, the lyric file beside it.
std::vector<SyncEntry> ListScannedFiles(const std::vector<std::string>& paths);
// One entry per song of a stored list: the title (trimmed) or else the file name.
std::vector<SyncEntry> ListSongs(const std::vector<TSongRecord>& songs);
// Reads each entry's size from its file and, when source is set, its listed status.
void SizesAndStatus(std::vector<SyncEntry>& entries, bool source);

// Sorting by a header: column 0 name, 1 status, 2 size. Names and statuses compare as text
// without regard to case, empty texts last; sizes compare as numbers.
void SortEntries(std::vector<SyncEntry>& entries, int column, bool ascending);
// A header's clicks: the first on a column sorts ascending, a second on the same column sorts
// descending and forgets the column.
class SortState {
 public:
  // The direction for a click on column: true ascending.
  bool Click(int column);
  int column() const noexcept { return column_; }

 private:
  int column_ = -1;
};

// The progress bar's position (done / checked × 100, rounded) and the percentage text.
int ProgressPosition(int done, int checked);
std::string ProgressText(int done, int checked);
std::string EndOfSyncText(int checked, int done);
std::string OverwriteQuestion(const std::string& file_name);

// The record stored in a list for a song copied to target: tags read from target for an MP3
// file or a container format, the file name as title otherwise; for a track path target
// ("…/album.flac/03") the track's title, performer, album and length from the copied sheet.
TSongRecord SyncedSongRecord(const std::string& source, const std::string& target,
                             const std::string& lyric);

}  // namespace miravon
