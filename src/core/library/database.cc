#include "core/library/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/base/files.h"
#include "core/base/log.h"
#include "core/library/sqlite_connection.h"
#include "core/metadata/cue_album.h"
#include "core/metadata/cue_track_path.h"
#include "core/ports/prompter.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

constexpr const char kDatabaseName[] = "Music.db";
constexpr const char kErrorCaption[] = "错误信息";
constexpr const char kNotOpenText[] = "the local database is not open";

// Text columns compare ignoring letter case, as every comparison of the library does. The ids
// are integer primary keys: allocation keeps them unique, and the key makes the "largest id"
// and "row by id" look-ups cheap.
constexpr const char kCreateMusicList[] =
    "CREATE TABLE MusicList (Id INTEGER PRIMARY KEY, ListText TEXT COLLATE NOCASE DEFAULT '')";
constexpr const char kSongColumnsSchema[] =
    " (Id INTEGER PRIMARY KEY, ParentId INTEGER DEFAULT 0, MusicType TEXT COLLATE NOCASE "
    "DEFAULT '', MusicName TEXT COLLATE NOCASE DEFAULT '', MusicLength INTEGER DEFAULT 0, "
    "Speed INTEGER DEFAULT 0, Singers TEXT COLLATE NOCASE DEFAULT '', Pop TEXT COLLATE NOCASE "
    "DEFAULT '', Disc TEXT COLLATE NOCASE DEFAULT '', FileName TEXT COLLATE NOCASE DEFAULT '', "
    "FilePath TEXT COLLATE NOCASE DEFAULT '', LrcFile TEXT COLLATE NOCASE DEFAULT '')";
constexpr const char kCreateDownload[] =
    "CREATE TABLE download (id INTEGER PRIMARY KEY, Url TEXT COLLATE NOCASE DEFAULT '', "
    "FileID INTEGER DEFAULT 0, FileSize INTEGER DEFAULT 0, Download INTEGER DEFAULT 0, "
    "FileName TEXT COLLATE NOCASE DEFAULT '', FileSave TEXT COLLATE NOCASE DEFAULT '', "
    "FileType TEXT COLLATE NOCASE DEFAULT '', LrcFile TEXT COLLATE NOCASE DEFAULT '', "
    "LrcUrl TEXT COLLATE NOCASE DEFAULT '', State INTEGER DEFAULT 0)";
// The look-ups by list and by path (showing a list, the purge, lyrics and lengths by path).
constexpr const char* kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS MusicListDetailParent ON MusicListDetail (ParentId, Id)",
    "CREATE INDEX IF NOT EXISTS MusicListDetailPath ON MusicListDetail (FilePath)",
    "CREATE INDEX IF NOT EXISTS HistoryPath ON History (FilePath)",
};

constexpr const char kSongColumns[] =
    "Id, ParentId, MusicType, MusicName, MusicLength, Speed, Singers, Pop, Disc, FileName, "
    "FilePath, LrcFile";
constexpr const char kInsertListSong[] =
    "INSERT INTO MusicListDetail (Id, ParentId, MusicType, MusicName, MusicLength, Speed, "
    "Singers, Pop, Disc, FileName, FilePath, LrcFile) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char kInsertHistorySong[] =
    "INSERT INTO History (Id, ParentId, MusicType, MusicName, MusicLength, Speed, Singers, Pop, "
    "Disc, FileName, FilePath, LrcFile) VALUES (?1, 0, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
// A record may carry the id of a row of another table (see the header): a row is taken as the
// song's own only when it also holds the song's path, compared exactly. The first comparison
// lets the path index serve, the second makes it exact.
constexpr const char kDeleteHistoryRow[] =
    "DELETE FROM History WHERE Id = ?1 AND FilePath = ?2 AND FilePath = ?2 COLLATE BINARY";

using Limits = std::numeric_limits<std::int32_t>;

// The song columns of a row read with kSongColumns. A missing value reads as 0 or empty.
void ReadSong(const SqlQuery& query, TSongRecord& song) {
  song.Id = query.Int32(0);
  song.MusicType = query.Text(2);
  song.MusicName = query.Text(3);
  song.MusicLength = query.Int32(4);
  song.Speed = query.Int32(5);
  song.Singers = query.Text(6);
  song.Pop = query.Text(7);
  song.Disc = query.Text(8);
  song.FileName = query.Text(9);
  song.FilePath = query.Text(10);
  song.LrcFile = query.Text(11);
}

TSongRow ReadSongRow(const SqlQuery& query) {
  TSongRow row;
  row.ParentId = query.Int32(1);
  ReadSong(query, row.Song);
  return row;
}

// The songs a query yields. The records are filled where they lie: they are large, and a list
// may hold thousands.
void ReadSongs(SqlQuery& query, std::vector<TSongRecord>& songs) {
  while (query.Step())
    ReadSong(query, songs.emplace_back());
}

// Counting a list first (through its index) spares the copies of a growing vector of records.
void ReserveForList(SqlConnection& db, std::int32_t list_id, std::vector<TSongRecord>& songs) {
  SqlQuery count = db.Query("SELECT count(*) FROM MusicListDetail WHERE ParentId = ?1");
  if (count.Bind(1, list_id).Step()) {
    songs.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count.Int64(0), 0)));
  }
}

// Binds parameters 3 to 12 of the song inserts.
void BindSongValues(SqlQuery& query, const TSongRecord& song) {
  query.Bind(3, song.MusicType)
      .Bind(4, song.MusicName)
      .Bind(5, song.MusicLength)
      .Bind(6, song.Speed)
      .Bind(7, song.Singers)
      .Bind(8, song.Pop)
      .Bind(9, song.Disc)
      .Bind(10, song.FileName)
      .Bind(11, song.FilePath)
      .Bind(12, song.LrcFile);
}

// The largest id of a table plus 1, never below floor. Ids are 32-bit: a table whose ids are
// used up refuses new rows instead of wrapping round to a negative id.
std::int32_t NextId(SqlConnection& db, const char* max_query, std::int64_t floor) {
  SqlQuery query = db.Query(max_query);
  const std::int64_t largest = query.Step() ? query.Int64(0) : 0;
  const std::int64_t next = std::max(largest + 1, floor);
  if (next > Limits::max())
    throw SqlError(SQLITE_FULL, "no row id is left to allocate");
  return static_cast<std::int32_t>(next);
}

std::int32_t NextListSongId(SqlConnection& db) {
  // From 1: the old "largest plus 1" gave 0 for the first row, which is also the failure value
  // of AddListEntry.
  return NextId(db, "SELECT max(Id) FROM MusicListDetail", 1);
}

// Today as YYYYMMDD, local time.
std::string LocalDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

std::string CutTo(std::string_view text, std::size_t width) {
  return std::string(CutUtf8(text, width));
}

}  // namespace

// --- Opening ---

TDm::TDm(std::string data_folder, DamagedFile damaged)
    : path_(WithTrailingSlash(std::move(data_folder)) + kDatabaseName) {
  std::lock_guard lock(mutex_);
  bool is_damaged = false;
  const std::string error = OpenAndPurge(&is_damaged);
  if (error.empty())
    return;
  if (is_damaged)
    damage_text_ = error;
  if (!is_damaged || damaged == DamagedFile::kReportNow)
    ShowOpenError(error);
}

std::string TDm::OpenAndPurge(bool* damaged) {
  *damaged = false;
  try {
    Open();
  } catch (const std::exception& e) {
    db_.reset();
    const auto* sql = dynamic_cast<const SqlError*>(&e);
    const int code = sql != nullptr ? (sql->code() & 0xFF) : 0;
    struct stat status {};
    *damaged = (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) &&
               ::stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    WriteLogQuietly("Open Music.db Error: " + path_ + ": " + e.what());
    return e.what()[0] != '\0' ? std::string(e.what()) : std::string("unknown error");
  }
  OpenHistory();
  PurgeMissingFiles();
  return {};
}

void TDm::ShowOpenError(std::string_view engine_text) const {
  std::string text = "无法打开本地数据库文件！";
  text += "\r\r" + std::string(engine_text);
  CurrentPrompter().Ask(PromptRequest{kErrorCaption, text, PromptIcon::kError, PromptButtons::kOk});
}

bool TDm::OfferFreshLibrary() {
  std::lock_guard lock(mutex_);
  if (!IsDamaged())
    return false;
  // One box says both what is wrong and what can be done about it.
  const std::string text = std::string("无法打开本地数据库文件！\r\r") + damage_text_ +
                           "\r\r音乐库文件已损坏，添加的歌曲和列表都无法保存。\r"
                           "是否把它改名保留（" +
                           std::string(kDatabaseName) + ".damaged-" + LocalDateText() +
                           "），并新建一个空的音乐库？";
  const int answer = CurrentPrompter().Ask(
      PromptRequest{kErrorCaption, text, PromptIcon::kQuestion, PromptButtons::kYesNo});
  if (answer != kAnswerYes) {
    WriteLogQuietly("Music.db is damaged; the user kept it: " + path_);
    return false;
  }
  std::string error;
  if (!SetAsideDamaged(&error)) {
    ShowError("无法打开本地数据库文件！", error);
    return false;
  }
  bool still_damaged = false;
  error = OpenAndPurge(&still_damaged);
  if (!error.empty()) {
    ShowOpenError(error);
    return false;
  }
  damage_text_.clear();
  WriteLogQuietly("Music.db was damaged and set aside as " + set_aside_path_);
  return true;
}

bool TDm::SetAsideDamaged(std::string* error) {
  const std::string base = path_ + ".damaged-" + LocalDateText();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    // RENAME_NOREPLACE: an earlier set-aside file of the same day is never overwritten, even by
    // a second copy of the program doing the same at the same moment.
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST)
        continue;
      *error = target + ": " + std::strerror(errno);
      WriteLogQuietly("Set aside Music.db Error: " + *error);
      return false;
    }
    // The journal files belong to the damaged file: left here, they would be read as the new
    // library's. They go beside it under its new name.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      const std::string from = path_ + suffix;
      if (::access(from.c_str(), F_OK) == 0 &&
          ::rename(from.c_str(), (target + suffix).c_str()) != 0)
        WriteLogQuietly("Set aside Music.db Error: " + from + ": " + std::strerror(errno));
    }
    set_aside_path_ = target;
    return true;
  }
  *error = base + ": too many set-aside files";
  return false;
}

TDm::~TDm() = default;

void TDm::Open() {
  struct stat status {};
  const bool exists = ::stat(path_.c_str(), &status) == 0;
  auto db = std::make_unique<SqlConnection>(
      path_, exists ? SqlConnection::OpenMode::kExisting : SqlConnection::OpenMode::kCreate);

  // Nothing may write to the file before it is known to be a sound database: a file that is not
  // one stays exactly as it is. An empty file is an empty database and gets the schema.
  {
    SqlQuery check = db->QueryOnce("PRAGMA quick_check(1)");
    if (!check.Step())
      throw SqlError(SQLITE_CORRUPT, "the database cannot be checked");
    if (check.Text(0) != "ok")
      throw SqlError(SQLITE_CORRUPT, std::string(check.Text(0)));
  }

  // WAL with synchronous=NORMAL: a commit appends to the journal without waiting for the disk
  // (the journal is synced at checkpoints), and the file stays consistent after a crash. A file
  // that can only be read keeps its journal mode; its writes fail with their messages.
  try {
    db->Exec("PRAGMA journal_mode=WAL");
    db->Exec("PRAGMA synchronous=NORMAL");
  } catch (const SqlError&) {
  }

  bool has_music_list = false, has_detail = false, has_history = false, has_download = false;
  {
    SqlQuery tables = db->QueryOnce("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (tables.Step()) {
      const std::string_view name = tables.Text(0);
      has_music_list = has_music_list || EqualsIgnoreCase(name, "MusicList");
      has_detail = has_detail || EqualsIgnoreCase(name, "MusicListDetail");
      has_history = has_history || EqualsIgnoreCase(name, "History");
      has_download = has_download || EqualsIgnoreCase(name, "download");
    }
  }
  if (!has_music_list || !has_detail || !has_history || !has_download) {
    SqlSavepoint schema(*db);
    if (!has_music_list)
      db->Exec(kCreateMusicList);
    if (!has_detail)
      db->Exec(std::string("CREATE TABLE MusicListDetail") + kSongColumnsSchema);
    if (!has_history)
      db->Exec(std::string("CREATE TABLE History") + kSongColumnsSchema);
    if (!has_download)
      db->Exec(kCreateDownload);
    schema.Commit();
  }
  for (const char* index : kIndexes) {
    try {
      db->Exec(index);
    } catch (const SqlError&) {
      // Only speed is lost: a file that cannot be written, or a table of another shape.
    }
  }
  db_ = std::move(db);
}

SqlConnection& TDm::Connection() {
  if (!db_)
    throw SqlError(SQLITE_CANTOPEN, kNotOpenText);
  return *db_;
}

void TDm::ShowError(std::string_view message, std::string_view engine_text) const {
  if (!db_) {
    // Without a database every operation fails for the reason the open failure already told.
    WriteLogQuietly(std::string(message) + " (no database): " + std::string(engine_text));
    return;
  }
  std::string text(message);
  if (!engine_text.empty())
    text += std::string("\r\r") + std::string(engine_text);
  CurrentPrompter().Ask(PromptRequest{kErrorCaption, text, PromptIcon::kError, PromptButtons::kOk});
}

// --- Batch ---

TDm::Batch::Batch(TDm& dm) : dm_(dm), lock_(dm.mutex_) {
  if (!dm_.db_)
    return;
  try {
    savepoint_ = std::make_unique<SqlSavepoint>(*dm_.db_);
  } catch (const std::exception& e) {
    // The operations then run one by one, each committing on its own.
    WriteLogQuietly(std::string("Batch Error: ") + e.what());
  }
}

TDm::Batch::~Batch() {
  Commit();
}

bool TDm::Batch::Commit() {
  if (!savepoint_)
    return true;
  try {
    savepoint_->Commit();
    savepoint_.reset();
    return true;
  } catch (const std::exception& e) {
    savepoint_.reset();  // rolls back what could not be committed
    WriteLogQuietly(std::string("Batch Error: ") + e.what());
    return false;
  }
}

// --- The guarded operation ---

template <class Work, class OnFailure>
auto TDm::Guarded(Work&& work, OnFailure&& on_failure)
    -> std::invoke_result_t<Work&, SqlConnection&> {
  std::lock_guard lock(mutex_);
  try {
    return work(Connection());
  } catch (const std::exception& e) {
    return on_failure(e);
  }
}

template <class Value>
auto TDm::Showing(const char* message, Value failure_value) const {
  return [this, message, failure_value](const std::exception& e) {
    ShowError(message, e.what());
    return failure_value;
  };
}

namespace {

// An on_failure that says nothing: the caller's failure value is all.
template <class Value>
auto Quietly(Value failure_value) {
  return [failure_value](const std::exception&) { return failure_value; };
}

}  // namespace

// --- Operations of the data module ---

bool TDm::ExecSql(std::string_view statement) {
  if (TrimBlanks(statement).empty())
    return false;
  return Guarded(
      [&](SqlConnection& db) {
        db.QueryOnce(statement).Run();
        return true;
      },
      Showing("无法执行SQL！", false));
}

std::int32_t TDm::CreateList(std::string_view name) {
  return Guarded(
      [&](SqlConnection& db) {
        SqlSavepoint step(db);
        const std::int32_t id = NextId(db, "SELECT max(Id) FROM MusicList", kFirstUserListId);
        db.Query("INSERT INTO MusicList (Id, ListText) VALUES (?1, ?2)")
            .Bind(1, id)
            .Bind(2, name)
            .Run();
        step.Commit();
        return id;
      },
      [this](const std::exception&) {
        ShowError("数据处理失败！", {});
        return std::int32_t{-1};
      });
}

bool TDm::RenameList(std::int32_t list_id, std::string_view name) {
  return Guarded(
      [&](SqlConnection& db) {
        db.Query("UPDATE MusicList SET ListText = ?2 WHERE Id = ?1")
            .Bind(1, list_id)
            .Bind(2, name)
            .Run();
        return db.Changes() > 0;
      },
      Showing("数据处理失败！", false));
}

bool TDm::DeleteList(std::int32_t list_id) {
  return Guarded(
      [&](SqlConnection& db) {
        SqlSavepoint step(db);
        db.Query("DELETE FROM MusicListDetail WHERE ParentId = ?1").Bind(1, list_id).Run();
        db.Query("DELETE FROM MusicList WHERE Id = ?1").Bind(1, list_id).Run();
        step.Commit();
        return true;
      },
      Showing("数据删除失败！", false));
}

namespace {

// The id of a row of the list holding path, or 0: a list holds a file at most once.
std::int32_t RowHoldingPath(SqlConnection& db, std::int32_t list_id, std::string_view path) {
  SqlQuery query =
      db.Query("SELECT Id FROM MusicListDetail WHERE ParentId = ?1 AND FilePath = ?2 LIMIT 1");
  query.Bind(1, list_id).Bind(2, path);
  return query.Step() ? query.Int32(0) : 0;
}

}  // namespace

std::int32_t TDm::AddListEntry(std::int32_t list_id, const TSongRecord& song) {
  return Guarded(
      [&](SqlConnection& db) {
        if (const std::int32_t held = RowHoldingPath(db, list_id, song.FilePath.view()))
          return held;
        SqlSavepoint step(db);
        const std::int32_t id = NextListSongId(db);
        SqlQuery insert = db.Query(kInsertListSong);
        insert.Bind(1, id).Bind(2, list_id);
        BindSongValues(insert, song);
        insert.Run();
        step.Commit();
        return id;
      },
      Showing("数据处理失败！！！", std::int32_t{0}));
}

std::vector<std::int32_t> TDm::AddListEntries(std::int32_t list_id,
                                              const std::vector<const TSongRecord*>& songs) {
  if (songs.empty())
    return {};
  return Guarded(
      [&](SqlConnection& db) {
        std::vector<std::int32_t> ids;
        SqlSavepoint step(db);
        std::int64_t id = NextListSongId(db);
        ids.reserve(songs.size());
        for (const TSongRecord* song : songs) {
          if (const std::int32_t held = RowHoldingPath(db, list_id, song->FilePath.view())) {
            ids.push_back(held);
            continue;
          }
          if (id > Limits::max())
            throw SqlError(SQLITE_FULL, "no row id is left to allocate");
          SqlQuery insert = db.Query(kInsertListSong);
          insert.Bind(1, id).Bind(2, list_id);
          BindSongValues(insert, *song);
          insert.Run();
          ids.push_back(static_cast<std::int32_t>(id++));
        }
        step.Commit();
        return ids;
      },
      Showing("数据处理失败！！！", std::vector<std::int32_t>(songs.size(), 0)));
}

std::int32_t TDm::AddHistoryEntry(const TSongRecord& song) {
  return Guarded(
      [&](SqlConnection& db) {
        SqlSavepoint step(db);
        const std::int32_t id = NextId(db, "SELECT max(Id) FROM History", 1);
        SqlQuery insert = db.Query(kInsertHistorySong);
        insert.Bind(1, id);
        BindSongValues(insert, song);
        insert.Run();
        step.Commit();
        return id;
      },
      Quietly(std::int32_t{0}));
}

void TDm::DeleteHistoryEntry(std::int32_t row_id, std::string_view file_path) {
  Guarded(
      [&](SqlConnection& db) {
        db.Query(kDeleteHistoryRow).Bind(1, row_id).Bind(2, file_path).Run();
      },
      [](const std::exception&) {});
}

bool TDm::OpenHistory() {
  return Guarded(
      [](SqlConnection& db) {
        db.Query("SELECT count(*) FROM History").Run();
        return true;
      },
      Quietly(false));
}

TRows<TSongRecord> TDm::LoadHistory() {
  TRows<TSongRecord> result;
  Guarded(
      [&](SqlConnection& db) {
        // Stored order: the old open query asked for no order and yielded the rows as appended.
        SqlQuery query =
            db.Query(std::string("SELECT ") + kSongColumns + " FROM History ORDER BY rowid");
        ReadSongs(query, result.rows);
      },
      [&](const std::exception&) { result.ok = false; });
  return result;
}

std::int32_t TDm::CountDownloadedSongs() {
  return Guarded(
      [](SqlConnection& db) {
        SqlQuery query = db.Query("SELECT count(*) FROM MusicListDetail WHERE ParentId = 2");
        return query.Step() ? query.Int32(0) : 0;
      },
      [this](const std::exception&) {
        if (!db_)
          return 0;  // told at the open failure
        CurrentPrompter().Ask(PromptRequest{"Miravon提示", "获取数据信息时出错。",
                                            PromptIcon::kInformation, PromptButtons::kOk});
        return 0;
      });
}

std::int32_t TDm::AddDownloadTask(std::string_view url, std::string_view file_name,
                                  std::string_view file_id, std::string_view lrc_file,
                                  std::string_view lrc_url, std::string_view file_type,
                                  std::string_view file_save) {
  return Guarded(
      [&](SqlConnection& db) {
        const std::optional<std::int32_t> file_number = ParseInt32(file_id);
        if (!file_number) {
          throw SqlError(SQLITE_MISMATCH,
                         "FileID \"" + std::string(file_id) + "\" is not a number");
        }
        // One transaction: when the new row cannot be stored, the finished one stays.
        SqlSavepoint step(db);
        db.Query(
              "DELETE FROM download WHERE rowid = (SELECT rowid FROM download WHERE FileSave = "
              "?1 AND State = 4 ORDER BY rowid LIMIT 1)")
            .Bind(1, TrimBlanks(file_save))
            .Run();
        const std::int32_t id = NextId(db, "SELECT max(id) FROM download", 1);
        db.Query(
              "INSERT INTO download (id, Url, FileID, FileSize, Download, FileName, FileSave, "
              "FileType, LrcFile, LrcUrl, State) VALUES (?1, ?2, ?3, 0, 0, ?4, ?5, ?6, ?7, ?8, 0)")
            .Bind(1, id)
            .Bind(2, url)
            .Bind(3, *file_number)
            .Bind(4, file_name)
            .Bind(5, file_save)
            .Bind(6, file_type)
            .Bind(7, lrc_file)
            .Bind(8, lrc_url)
            .Run();
        step.Commit();
        return id;
      },
      Showing("数据处理失败！", std::int32_t{-1}));
}

bool TDm::UpdateDownloadTask(std::int32_t task_id, std::int64_t file_size, std::int64_t done,
                             std::int32_t state) {
  if (task_id < 0)
    return false;
  // Downloading, and the download window's "read back, not started" mark, are waiting tasks
  // for the next run.
  if (state == kTaskDownloading || state == -1)
    state = kTaskWaiting;
  return StoreDownloadProgress(task_id, state, file_size, done, "数据处理失败！");
}

bool TDm::StoreDownloadProgress(std::int32_t task_id, std::int32_t state, std::int64_t file_size,
                                std::int64_t done, const char* failure_message) {
  return Guarded(
      [&](SqlConnection& db) {
        db.Query("UPDATE download SET State = ?2, FileSize = ?3, Download = ?4 WHERE id = ?1")
            .Bind(1, task_id)
            .Bind(2, state)
            .Bind(3, file_size)
            .Bind(4, done)
            .Run();
        return true;
      },
      Showing(failure_message, false));
}

bool TDm::UpdateDownloadUrl(std::int32_t task_id, std::string_view url) {
  return Guarded(
      [&](SqlConnection& db) {
        db.Query("UPDATE download SET Url = ?2 WHERE id = ?1").Bind(1, task_id).Bind(2, url).Run();
        return true;
      },
      Showing("数据处理失败！", false));
}

bool TDm::DeleteDownloadTask(std::int32_t task_id) {
  return Guarded(
      [&](SqlConnection& db) {
        db.Query("DELETE FROM download WHERE id = ?1").Bind(1, task_id).Run();
        return true;
      },
      Showing("数据处理失败！", false));
}

int TDm::PurgeMissingFiles() {
  return Guarded(
      [](SqlConnection& db) {
        // Paths are told apart exactly: file names on this platform are case-sensitive, so a
        // path that differs from a missing one only in letter case may well name a file that
        // exists. A missing file whose folder is missing too is most likely on an unplugged
        // drive or an unmounted share: it stays listed for when the drive comes back. Folders
        // are looked up once.
        std::unordered_map<std::string, bool> folder_exists;
        const auto is_gone = [&](const std::string& file) {
          if (SongPathExists(file))  // a CUE track is there while its album file is
            return false;
          // A track's folder is its album file's.
          const std::optional<CueTrackRef> track = SplitCueTrackPath(file);
          const std::string& file_itself = track ? track->file : file;
          const std::size_t slash = file_itself.rfind('/');
          if (slash == std::string::npos)
            return true;  // no folder at all: it can never be found
          const std::string folder = slash == 0 ? "/" : file_itself.substr(0, slash);
          auto [known, inserted] = folder_exists.try_emplace(folder, false);
          if (inserted)
            known->second = DirectoryExists(folder);
          return known->second;
        };
        std::vector<std::string> missing;
        {
          SqlQuery paths = db.Query("SELECT DISTINCT FilePath COLLATE BINARY FROM MusicListDetail");
          while (paths.Step()) {
            const std::string_view path = paths.Text(0);
            if (IsUrlPath(path))
              continue;
            if (is_gone(std::string(TrimBlanks(path))))
              missing.emplace_back(path);
          }
        }
        if (missing.empty())
          return 0;
        SqlSavepoint step(db);
        for (const std::string& path : missing) {
          db.Query(
                "DELETE FROM MusicListDetail WHERE FilePath = ?1 AND FilePath = ?1 COLLATE BINARY")
              .Bind(1, path)
              .Run();
          db.Query("DELETE FROM History WHERE FilePath = ?1 AND FilePath = ?1 COLLATE BINARY")
              .Bind(1, path)
              .Run();
        }
        step.Commit();
        return static_cast<int>(missing.size());
      },
      [this](const std::exception& e) {
        if (db_)
          WriteLogQuietly(std::string("PurgeMissingFiles Error: ") + e.what());
        return 0;
      });
}

// --- Statements of the windows ---

TRows<TMusicListRow> TDm::LoadUserLists() {
  TRows<TMusicListRow> result;
  Guarded(
      [&](SqlConnection& db) {
        SqlQuery query = db.Query("SELECT Id, ListText FROM MusicList ORDER BY Id");
        while (query.Step())
          result.rows.push_back(TMusicListRow{query.Int32(0), std::string(query.Text(1))});
      },
      [&](const std::exception& e) {
        result.ok = false;
        ShowError("无法读取数据文件！", e.what());
      });
  return result;
}

std::optional<bool> TDm::IsListNameTaken(std::string_view name, std::int32_t excluding_id) {
  return Guarded(
      [&](SqlConnection& db) -> std::optional<bool> {
        return db.Query("SELECT 1 FROM MusicList WHERE ListText = ?1 AND Id <> ?2 LIMIT 1")
            .Bind(1, name)
            .Bind(2, excluding_id)
            .Step();
      },
      Showing("数据处理失败！", std::optional<bool>()));
}

TRows<TSongRecord> TDm::LoadSongsOfList(std::int32_t list_id, const char* order,
                                        const char* failure_message) {
  TRows<TSongRecord> result;
  Guarded(
      [&](SqlConnection& db) {
        ReserveForList(db, list_id, result.rows);
        SqlQuery query = db.Query(std::string("SELECT ") + kSongColumns +
                                  " FROM MusicListDetail WHERE ParentId = ?1 ORDER BY " + order);
        query.Bind(1, list_id);
        ReadSongs(query, result.rows);
      },
      [&](const std::exception& e) {
        result.ok = false;
        ShowError(failure_message, e.what());
      });
  return result;
}

TRows<TSongRecord> TDm::LoadListSongs(std::int32_t list_id) {
  return LoadSongsOfList(list_id, "Id", "数据处理失败！");
}

TRows<TSongRecord> TDm::LoadSyncListSongs(std::int32_t list_id) {
  return LoadSongsOfList(list_id, "rowid", "无法读取数据！");
}

std::optional<TSongRow> TDm::FindSongRow(std::int32_t row_id, std::string_view file_path,
                                         bool* ok) {
  if (ok != nullptr)
    *ok = true;
  return Guarded(
      [&](SqlConnection& db) -> std::optional<TSongRow> {
        SqlQuery query =
            db.Query(std::string("SELECT ") + kSongColumns +
                     " FROM MusicListDetail WHERE Id = ?1 AND FilePath = ?2 COLLATE BINARY");
        query.Bind(1, row_id).Bind(2, file_path);
        if (query.Step())
          return ReadSongRow(query);
        return std::nullopt;
      },
      [&](const std::exception& e) -> std::optional<TSongRow> {
        if (ok != nullptr)
          *ok = false;
        ShowError("数据处理失败！", e.what());
        return std::nullopt;
      });
}

TDm::CopyResult TDm::CopySongToList(const TSongRecord& song, std::int32_t target_list_id,
                                    PutMode mode) {
  // The look-up and the change are one step for other threads: the lock is held across both.
  std::lock_guard lock(mutex_);
  bool found_ok = true;
  const std::optional<TSongRow> row = FindSongRow(song.Id, song.FilePath, &found_ok);
  if (!found_ok)
    return CopyResult::kFailed;  // its message has been shown
  if (row && row->ParentId == target_list_id)
    return CopyResult::kAlreadyInList;
  return Guarded(
      [&](SqlConnection& db) {
        if (RowHoldingPath(db, target_list_id, song.FilePath.view()) != 0)
          return CopyResult::kAlreadyInList;
        if (row && mode == PutMode::kMove) {
          db.Query("UPDATE MusicListDetail SET ParentId = ?2 WHERE Id = ?1")
              .Bind(1, row->Song.Id)
              .Bind(2, target_list_id)
              .Run();
          return CopyResult::kMoved;
        }
        SqlSavepoint step(db);
        SqlQuery insert = db.Query(kInsertListSong);
        insert.Bind(1, NextListSongId(db)).Bind(2, target_list_id);
        BindSongValues(insert, song);
        insert.Run();
        step.Commit();
        return CopyResult::kAdded;
      },
      Showing("数据处理失败！", CopyResult::kFailed));
}

bool TDm::DeleteSongRow(std::int32_t row_id) {
  return Guarded(
      [&](SqlConnection& db) {
        db.Query("DELETE FROM MusicListDetail WHERE Id = ?1").Bind(1, row_id).Run();
        return true;
      },
      Showing("数据处理失败！", false));
}

bool TDm::DeleteHistoryRow(std::int32_t row_id, std::string_view file_path) {
  return Guarded(
      [&](SqlConnection& db) {
        db.Query(kDeleteHistoryRow).Bind(1, row_id).Bind(2, file_path).Run();
        return true;
      },
      Showing("数据处理失败！", false));
}

bool TDm::AttachLyrics(std::string_view song_path, std::string_view lrc_path) {
  return Guarded(
      [&](SqlConnection& db) {
        // The column holds what the record's lyric field can hold.
        const std::string lrc = CutTo(lrc_path, decltype(TSongRecord::LrcFile)::kCapacity);
        SqlSavepoint step(db);
        for (const char* table : {"MusicListDetail", "History"}) {
          db.Query(std::string("UPDATE ") + table + " SET LrcFile = ?1 WHERE FilePath = ?2")
              .Bind(1, lrc)
              .Bind(2, song_path)
              .Run();
        }
        step.Commit();
        return true;
      },
      Showing("数据处理失败！", false));
}

int TDm::UpdateSongTags(std::string_view song_path, const TSongTags& tags) {
  return Guarded(
      [&](SqlConnection& db) {
        // What a record read back from the row can hold, so rows and queue entries agree.
        TSongRecord cut;
        ApplySongTags(cut, tags);
        SqlSavepoint step(db);
        int changed = 0;
        // Exactly that path: on this platform a path differing in letter case is another file.
        for (const char* table : {"MusicListDetail", "History"}) {
          db.Query(std::string("UPDATE ") + table +
                   " SET MusicName = ?1, Singers = ?2, Disc = ?3, Pop = ?4 "
                   "WHERE FilePath = ?5 AND FilePath = ?5 COLLATE BINARY")
              .Bind(1, cut.MusicName.view())
              .Bind(2, cut.Singers.view())
              .Bind(3, cut.Disc.view())
              .Bind(4, cut.Pop.view())
              .Bind(5, song_path)
              .Run();
          changed += static_cast<int>(db.Changes());
        }
        step.Commit();
        return changed;
      },
      Showing("数据处理失败！", -1));
}

bool TDm::UpdateSongLength(std::string_view song_path, std::int32_t seconds) {
  return UpdateSongLengths({{std::string(song_path), seconds}});
}

bool TDm::UpdateSongLengths(const std::vector<std::pair<std::string, std::int32_t>>& lengths) {
  if (lengths.empty())
    return true;
  return Guarded(
      [&](SqlConnection& db) {
        SqlSavepoint step(db);
        for (const auto& [path, seconds] : lengths) {
          db.Query("UPDATE MusicListDetail SET MusicLength = ?1 WHERE FilePath = ?2")
              .Bind(1, seconds)
              .Bind(2, path)
              .Run();
        }
        step.Commit();
        return true;
      },
      Showing("数据处理失败！", false));
}

TRows<TDownloadRow> TDm::LoadDownloadTasks() {
  TRows<TDownloadRow> result;
  Guarded(
      [&](SqlConnection& db) {
        SqlQuery query = db.Query(
            "SELECT id, Url, FileID, FileSize, Download, FileName, FileSave, FileType, LrcFile, "
            "LrcUrl, State FROM download ORDER BY id");
        while (query.Step()) {
          TDownloadRow row;
          row.id = query.Int32(0);
          row.Url = query.Text(1);
          row.FileID = query.Int32(2);
          row.FileSize = query.Int64(3);
          row.Download = query.Int64(4);
          row.FileName = query.Text(5);
          row.FileSave = query.Text(6);
          row.FileType = query.Text(7);
          row.LrcFile = query.Text(8);
          row.LrcUrl = query.Text(9);
          row.State = query.Int32(10);
          result.rows.push_back(std::move(row));
        }
      },
      [&](const std::exception& e) {
        result.ok = false;
        ShowError("读取待下载文件信息失败！！！", e.what());
      });
  return result;
}

bool TDm::MarkDownloadState(std::int32_t task_id, std::int32_t state) {
  return Guarded(
      [&](SqlConnection& db) {
        db.Query("UPDATE download SET State = ?2 WHERE id = ?1")
            .Bind(1, task_id)
            .Bind(2, state)
            .Run();
        return true;
      },
      Showing("无法执行SQL！", false));
}

bool TDm::MarkDownloadState(std::int32_t task_id, std::int32_t state, std::int64_t file_size,
                            std::int64_t done) {
  return StoreDownloadProgress(task_id, state, file_size, done, "无法执行SQL！");
}

TDm::FileResult TDm::FileFinishedSong(const TFinishedSong& song) {
  return Guarded(
      [&](SqlConnection& db) {
        // The song's values as the record fields that later read the row can hold them.
        TSongRecord record;
        const std::size_t dot = song.FileName.rfind('.');
        record.MusicType = song.FileType;
        record.MusicName = dot == std::string::npos
                               ? std::string_view()
                               : std::string_view(song.FileName).substr(0, dot);
        record.MusicLength = song.MusicLength;
        record.Singers = song.Singers;
        record.Pop = song.Pop;
        record.Disc = song.Disc;
        record.FileName = song.FileName;
        record.FilePath = song.FileSave;
        record.LrcFile = song.LrcFile;

        SqlSavepoint step(db);
        const std::int32_t id = NextListSongId(db);
        const bool filed = db.Query(
                                 "SELECT Id FROM MusicListDetail WHERE FileName = ?1 AND "
                                 "FilePath = ?2 LIMIT 1")
                               .Bind(1, record.FileName)
                               .Bind(2, record.FilePath)
                               .Step();
        if (filed)
          return FileResult::kAlreadyFiled;
        SqlQuery insert = db.Query(kInsertListSong);
        insert.Bind(1, id).Bind(2, kDownloadedListId);
        BindSongValues(insert, record);
        insert.Run();
        step.Commit();
        return FileResult::kFiled;
      },
      Showing("无法读取数据！", FileResult::kFailed));
}

}  // namespace miravon
