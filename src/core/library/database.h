// The data module: the one connection to the local library database "Music.db" in the data
// folder, its schema, and every statement the program runs on it, each as a named operation, so
// that no window writes SQL. Every value reaches the engine as a bound parameter.
//
// Threads: every operation may be called from any thread; one recursive lock serialises them
// (the download manager's completion handling is the only caller off the user-interface thread
// in practice). A Batch holds that lock for its whole life.
//
// Failures are caught inside each operation and shown through the prompter as the program
// expects (caption "错误信息", error icon, the message, two carriage returns and the engine's
// text, unless an operation says otherwise); the operation then returns its failure value.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/library/song_record.h"

namespace miravon {

class SqlConnection;
class SqlSavepoint;

// The fixed lists of the list tree. Their ids are never stored in MusicList.
inline constexpr std::int32_t kFavouritesListId = 0;  // "我的最爱": MusicListDetail rows
inline constexpr std::int32_t kNowPlayingListId = 1;  // "正在播放": the History table
inline constexpr std::int32_t kDownloadedListId = 2;  // "下载歌曲": MusicListDetail rows
inline constexpr std::int32_t kUserListsId = 3;       // "歌单列表": parent of the user lists
inline constexpr std::int32_t kFirstUserListId = 4;

// The states of a download task as the table stores them.
inline constexpr std::int32_t kTaskWaiting = 0;
inline constexpr std::int32_t kTaskDownloading = 1;
inline constexpr std::int32_t kTaskPaused = 2;
inline constexpr std::int32_t kTaskFailed = 3;
inline constexpr std::int32_t kTaskFinished = 4;

// What a loading operation read; ok is false when it failed part way (its message was shown),
// and rows then holds what was read before the failure.
template <class Row>
struct TRows {
  std::vector<Row> rows;
  bool ok = true;
};

struct TMusicListRow {
  std::int32_t Id = 0;
  std::string ListText;
};

// A row of MusicListDetail: the song (its Id is the row id) and the list it belongs to.
struct TSongRow {
  std::int32_t ParentId = 0;
  TSongRecord Song;
};

struct TDownloadRow {
  std::int32_t id = 0;
  std::string Url;
  std::int32_t FileID = 0;
  std::int64_t FileSize = 0;  // 64-bit: files of 2 GiB and more
  std::int64_t Download = 0;
  std::string FileName;
  std::string FileSave;
  std::string FileType;
  std::string LrcFile;
  std::string LrcUrl;
  std::int32_t State = 0;
};

// A finished download to file under "下载歌曲", with the song information read from the file.
struct TFinishedSong {
  std::string FileType;  // the task's extension with its dot, stored as MusicType
  std::string FileName;  // the task's name; MusicName is its part before the last "."
  std::string FileSave;  // the local file, stored as FilePath
  std::string LrcFile;
  std::string Singers;
  std::string Pop;
  std::string Disc;
  std::int32_t MusicLength = 0;  // whole seconds
};

class TDm {
 public:
  // Opens data_folder + "Music.db", creating it with the four tables when the file is missing
  // and adding the tables a valid file lacks; then removes the songs whose files are gone
  // (PurgeMissingFiles). A file that is not a sound database is reported with
  // "无法打开本地数据库文件！", left untouched, and the program runs on without a database:
  // every later operation then fails, logged but without a box of its own (the one message has
  // said why; a box per operation would only repeat it).
  // A damaged file (one that exists but is not a sound database) is reported at once with
  // kReportNow; with kOfferLater nothing is shown until OfferFreshLibrary, so that the owner can
  // ask over its window.
  enum class DamagedFile { kReportNow, kOfferLater };
  explicit TDm(std::string data_folder, DamagedFile damaged = DamagedFile::kReportNow);
  ~TDm();
  TDm(const TDm&) = delete;
  TDm& operator=(const TDm&) = delete;

  bool IsOpen() const noexcept { return db_ != nullptr; }
  // The file exists but could not be opened as a sound database.
  bool IsDamaged() const noexcept { return !damage_text_.empty(); }
  // For a damaged file: one question (caption "错误信息") whether to set it aside and start a new
  // library. Yes renames it (with the date: "Music.db.damaged-YYYYMMDD", then "-2", "-3"... so
  // that an earlier one is never overwritten) together with its journal files, and opens a new,
  // empty library at once. No leaves everything as it is. True when the new library is open.
  // Does nothing (false) when the file is not damaged.
  bool OfferFreshLibrary();
  // Where the damaged file went, after OfferFreshLibrary set it aside.
  const std::string& SetAsidePath() const noexcept { return set_aside_path_; }
  const std::string& DatabasePath() const noexcept { return path_; }

  // Runs the operations made during its life in one transaction, so that adding many songs
  // pays for one commit instead of one per song. Each operation inside still succeeds or fails
  // on its own (a failed one is undone alone, with its message); the destructor commits the
  // rest. With the journal in WAL mode and synchronous=NORMAL a commit does not wait for the
  // disk anyway; the batch also saves the journal work of one commit per song.
  class Batch {
   public:
    explicit Batch(TDm& dm);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Commits now; false (and a log record) when the commit failed.
    bool Commit();

   private:
    TDm& dm_;
    std::unique_lock<std::recursive_mutex> lock_;
    std::unique_ptr<SqlSavepoint> savepoint_;
  };

  // --- Operations of the data module ---

  // Runs one statement that returns no rows; an empty text does nothing and gives false.
  // Failure: "无法执行SQL！".
  bool ExecSql(std::string_view statement);

  // A new user list (id 4 or more), or -1 ("数据处理失败！" without the engine's text).
  std::int32_t CreateList(std::string_view name);
  // False without a message when no list has the id; failure: "数据处理失败！".
  bool RenameList(std::int32_t list_id, std::string_view name);
  // The list and its songs go together, or neither does. Failure: "数据删除失败！".
  bool DeleteList(std::int32_t list_id);

  // Stores a song in a list; the new row id (1 or more), or 0 ("数据处理失败！！！").
  std::int32_t AddListEntry(std::int32_t list_id, const TSongRecord& song);
  // Stores many songs in one transaction: all of them, with their new row ids in order, or
  // none (every id 0, one message "数据处理失败！！！"). A song whose path the list already
  // holds (or that comes twice) gets no second row: its id is the row already there.
  std::vector<std::int32_t> AddListEntries(std::int32_t list_id,
                                           const std::vector<const TSongRecord*>& songs);

  // The now-playing table. The old design kept one query open over History for the whole run
  // and appended to and deleted from it; SQLite has no such long-lived cursor, so each of these
  // works on the table directly and LoadHistory gives the rows as they stand (after the
  // start-up purge). All of them are silent on failure.
  // A History row for the song; its id (1 or more), or 0.
  std::int32_t AddHistoryEntry(const TSongRecord& song);
  // Deletes the History row with that id, only when it holds that path (exactly): a record of
  // the now-playing list may carry the id of a row of another table.
  void DeleteHistoryEntry(std::int32_t row_id, std::string_view file_path);
  // True when the History table can be read.
  bool OpenHistory();
  // The History rows in the order they were stored.
  TRows<TSongRecord> LoadHistory();

  // The songs of "下载歌曲"; 0 on failure, shown as "获取数据信息时出错。" in the information
  // box (caption "Miravon提示").
  std::int32_t CountDownloadedSongs();

  // A new download task (waiting, nothing downloaded); first removes a finished task saved to
  // the same path (trimmed, ignoring case). The id, or -1 ("数据处理失败！"); a FileID that is
  // not a number fails too.
  std::int32_t AddDownloadTask(std::string_view url, std::string_view file_name,
                               std::string_view file_id, std::string_view lrc_file,
                               std::string_view lrc_url, std::string_view file_type,
                               std::string_view file_save);
  // Stores sizes and state; states 1 and -1 are stored as 0; a negative id does nothing and
  // gives false. Failure: "数据处理失败！".
  bool UpdateDownloadTask(std::int32_t task_id, std::int64_t file_size, std::int64_t done,
                          std::int32_t state);
  // Stores the fresh address of a task. Failure: "数据处理失败！".
  bool UpdateDownloadUrl(std::int32_t task_id, std::string_view url);
  bool DeleteDownloadTask(std::int32_t task_id);

  // Removes from every list and from History the songs whose local file no longer exists while
  // its folder does; a song whose folder is gone as well (an unplugged drive, an unmounted share)
  // stays, and so do URLs ("HTTP" in any case). Runs at open; the number of paths removed.
  int PurgeMissingFiles();

  // --- Statements of the windows ---

  // The user lists by id. Failure: "无法读取数据文件！".
  TRows<TMusicListRow> LoadUserLists();
  // Whether another list (not excluding_id) has that name, ignoring case; nullopt on failure
  // ("数据处理失败！").
  std::optional<bool> IsListNameTaken(std::string_view name, std::int32_t excluding_id);
  // The songs of list 0, 2, 3 or a user list, by row id. Failure: "数据处理失败！".
  TRows<TSongRecord> LoadListSongs(std::int32_t list_id);
  // The songs of a list for the sync window, in stored order. Failure: "无法读取数据！".
  TRows<TSongRecord> LoadSyncListSongs(std::int32_t list_id);
  // The row with that id when it holds that path (exactly); a record may carry the id of a row
  // of History or a temporary number. *ok is false on failure ("数据处理失败！").
  std::optional<TSongRow> FindSongRow(std::int32_t row_id, std::string_view file_path,
                                      bool* ok = nullptr);

  enum class CopyResult { kFailed, kAdded, kAlreadyInList, kMoved };
  enum class PutMode { kCopy, kMove };
  // Puts a song into a stored list. A list holds a file at most once: when the target already
  // holds the song's path nothing changes (kAlreadyInList). Otherwise the add-to menu (kCopy)
  // makes a new row there and leaves the source row alone; a drag onto a list (kMove) moves
  // the song's own row of another list, or makes a new row for a song with none.
  // Failure: "数据处理失败！".
  CopyResult CopySongToList(const TSongRecord& song, std::int32_t target_list_id,
                            PutMode mode = PutMode::kCopy);
  bool DeleteSongRow(std::int32_t row_id);
  // As DeleteHistoryEntry, with the failure shown ("数据处理失败！").
  bool DeleteHistoryRow(std::int32_t row_id, std::string_view file_path);
  // Stores the lyric file of a song in every list and in History (paths compared ignoring
  // case). Failure: "数据处理失败！".
  bool AttachLyrics(std::string_view song_path, std::string_view lrc_path);
  // The tags of a song file were rewritten: every row holding exactly that path, in every list
  // and in History, takes the new title, artist, album and genre, each cut to its field's width,
  // in one transaction (all rows or none). The number of rows changed, or -1
  // ("数据处理失败！").
  int UpdateSongTags(std::string_view song_path, const TSongTags& tags);
  // Stores the length learnt for a song in every list (paths compared ignoring case).
  bool UpdateSongLength(std::string_view song_path, std::int32_t seconds);
  // The same for many songs in one transaction (the now-playing list at the end of a run).
  bool UpdateSongLengths(const std::vector<std::pair<std::string, std::int32_t>>& lengths);

  // The download tasks by id. Failure: "读取待下载文件信息失败！！！".
  TRows<TDownloadRow> LoadDownloadTasks();
  // The download window's completion marks, run as ExecSql runs. Failure: "无法执行SQL！".
  bool MarkDownloadState(std::int32_t task_id, std::int32_t state);
  bool MarkDownloadState(std::int32_t task_id, std::int32_t state, std::int64_t file_size,
                         std::int64_t done);
  enum class FileResult { kFailed, kFiled, kAlreadyFiled };
  // Files a finished download under "下载歌曲" unless a row of any list has the same file name
  // and path (ignoring case). Failure: "无法读取数据！".
  FileResult FileFinishedSong(const TFinishedSong& song);

 private:
  void Open();
  // Opens the file and, when that works, purges the songs whose files are gone. On failure the
  // engine's text; damaged tells whether the file is there but not a sound database.
  std::string OpenAndPurge(bool* damaged);
  // Renames the damaged file and its journal files aside; false (logged) when it could not.
  bool SetAsideDamaged(std::string* error);
  SqlConnection& Connection();
  void ShowError(std::string_view message, std::string_view engine_text) const;
  // The shape of every operation: under the lock, work(connection) runs on the open database;
  // whatever it throws (a database that is not open included) goes to on_failure(exception),
  // whose value is returned instead.
  template <class Work, class OnFailure>
  auto Guarded(Work&& work, OnFailure&& on_failure) -> std::invoke_result_t<Work&, SqlConnection&>;
  // The usual on_failure: message shown with the engine's text, then failure_value.
  template <class Value>
  auto Showing(const char* message, Value failure_value) const;
  void ShowOpenError(std::string_view engine_text) const;
  // A download task's state, size and bytes done; failure_message is the one shown.
  bool StoreDownloadProgress(std::int32_t task_id, std::int32_t state, std::int64_t file_size,
                             std::int64_t done, const char* failure_message);
  // The songs of a list in the given order; failure_message is the one the reader shows.
  TRows<TSongRecord> LoadSongsOfList(std::int32_t list_id, const char* order,
                                     const char* failure_message);

  std::string path_;
  std::string damage_text_;  // the engine's text for a damaged file, else empty
  std::string set_aside_path_;
  mutable std::recursive_mutex mutex_;
  std::unique_ptr<SqlConnection> db_;
};

}  // namespace miravon
