/*
 * Exercises the library's SQLite data module TDm against a real Music.db in a temporary data
 * folder, checking both the results of its calls and the message boxes it raises. The DatabaseTest
 * fixture points the app paths at that folder and records every prompt through a scripted
 * prompter. ExpectError and ExpectNoMessage consume those prompts, so a test can state exactly
 * which boxes appeared. A separate RawDb connection opens the same file to read what was stored
 * and to plant rows, odd schemas and RAISE(ABORT) triggers that make TDm's statements fail. The
 * tests cover opening and damaged files, lists and their songs, history, lyrics, tags and lengths,
 * download tasks, the one-statement runner, texts with awkward characters, and the start-up purge
 * of songs whose files are gone.
 */
#include "core/library/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/app_paths.h"
#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Caption of the data module's error boxes; ExpectError and the damaged-file question both compare
// against it.
constexpr char kErrorCaption[] = "错误信息";

// A second, plain connection to the same file: to look at what the data module stored, and to
// plant rows and failures (triggers) the data module must cope with.
class RawDb {
 public:
  // Opens read-write and creates the file if it is missing, so a test can build a database before
  // TDm ever sees it; a failed open throws, which fails the test.
  explicit RawDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error("cannot open " + path);
    }
    // Waits up to 2000 ms on locks, because TDm may have the same file open (in WAL mode) while
    // this connection reads or writes.
    sqlite3_busy_timeout(db_, 2000);
  }
  // sqlite3_close_v2 does not fail when statements are still unfinalized; it closes once they are
  // done.
  ~RawDb() { sqlite3_close_v2(db_); }
  // Copies are disabled because two copies would close the same handle.
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs one or more statements with no result callback; on failure the engine's message is freed
  // and rethrown together with the SQL, so the failing statement shows in the test output.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The error pointer can stay null, hence the "?" fallback.
      const std::string text = error != nullptr ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + text);
    }
  }
  // Every row, every column as its bytes ("<null>" for NULL).
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    // Only the first statement of sql is prepared; -1 lets SQLite read up to the terminating NUL.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    std::vector<std::vector<std::string>> rows;
    // Any result other than SQLITE_ROW ends the loop, so both SQLITE_DONE and an error stop
    // reading.
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
          row.emplace_back("<null>");
          continue;
        }
        // Reading every column as a blob makes SQLite return integers as their decimal text, so a
        // stored 215 compares as "215"; the byte count is taken after the blob call, keeping bytes
        // that are not valid UTF-8 exactly as stored.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
        row.emplace_back(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }
  std::string One(const std::string& sql) {
    const auto rows = Rows(sql);
    return rows.empty() ? "<none>" : rows[0][0];
  }
  // where defaults to "1", which matches every row; the count comes back as text through One and
  // is parsed with std::stol, so "3" gives 3.
  long Count(const std::string& table, const std::string& where = "1") {
    return std::stol(One("SELECT count(*) FROM " + table + " WHERE " + where));
  }

 private:
  sqlite3* db_ = nullptr;
};

// Builds a record with fixed tags, length 200 and lyrics path "/l/a.lrc"; only id, path and title
// vary, which is why later checks can expect "/l/a.lrc" on untouched rows.
TSongRecord Song(std::int32_t id, std::string_view path, std::string_view name = "Title") {
  return MakeSongRecord(id, "file.mp3", name, path, "MP3", "Singer", "Disc", "Pop", "/l/a.lrc", 200,
                        0);
}

class DatabaseTest : public ::testing::Test {
 protected:
  // Points the app paths at the temp folder before any TDm is built, so the database, its WAL
  // files and the log are created there; the destructor resets them to an empty AppPaths.
  DatabaseTest() { SetAppPaths(AppPaths::ForDataFolder(dir_.path())); }
  ~DatabaseTest() override { SetAppPaths(AppPaths{}); }

  // The same file TDm works on inside the folder it is given, and the one RawDb opens.
  std::string DbPath() const { return dir_ / "Music.db"; }
  // Each call builds a fresh TDm, whose constructor opens, creates or reports the file; resetting
  // the pointer closes it.
  std::unique_ptr<TDm> OpenDm() { return std::make_unique<TDm>(dir_.path()); }

  // The one message shown since the last check: an error box of the data module.
  void ExpectError(const std::string& message, bool with_engine_text = true) {
    // Exactly one prompt is required. With engine text, the box must start with message followed
    // by two carriage returns and hold more after them, e.g. "X\r\rblocked" for "X"; otherwise the
    // text must equal message. The queue is cleared so the next check starts empty.
    ASSERT_EQ(prompter_.asked().size(), 1u) << message;
    const PromptRequest& r = prompter_.asked()[0];
    EXPECT_EQ(r.caption, kErrorCaption);
    EXPECT_EQ(r.icon, PromptIcon::kError);
    if (with_engine_text) {
      const std::string prefix = message + "\r\r";
      EXPECT_EQ(r.text.substr(0, prefix.size()), prefix) << r.text;
      EXPECT_GT(r.text.size(), prefix.size()) << "the engine's text is missing";
    } else {
      EXPECT_EQ(r.text, message);
    }
    prompter_.Clear();
  }
  // On failure prints the first stray box's text, then clears, so one unexpected box does not also
  // fail the checks after it.
  void ExpectNoMessage() {
    EXPECT_TRUE(prompter_.asked().empty())
        << (prompter_.asked().empty() ? "" : prompter_.asked()[0].text);
    prompter_.Clear();
  }
  // Writes a small real file into the temp folder and returns its full path, giving the purge
  // tests files that exist on disk.
  std::string MakeFile(const std::string& name) {
    const std::string path = dir_ / name;
    test::WriteFile(path, "ID3");
    return path;
  }

  test::TempDir dir_;
  // Records each prompt TDm raises and returns the answers queued with QueueAnswer.
  test::ScriptedPrompter prompter_;
};

// --- Opening ---

TEST_F(DatabaseTest, MissingFileIsCreatedWithTheFourTables) {
  // A missing Music.db gets the four tables, WAL journaling and case-ignoring text comparison.
  auto dm = OpenDm();
  EXPECT_TRUE(dm->IsOpen());
  ExpectNoMessage();
  RawDb raw(DbPath());
  for (const char* table : {"MusicList", "MusicListDetail", "History", "download"}) {
    EXPECT_EQ(raw.Count("sqlite_master", std::string("type='table' AND name='") + table + "'"), 1)
        << table;
  }
  EXPECT_EQ(raw.One("PRAGMA journal_mode"), "wal");
  // Text columns compare ignoring case.
  raw.Exec("INSERT INTO MusicList (Id, ListText) VALUES (9, 'Rock')");
  // Matching 'ROCK' against the stored 'Rock' with = succeeds only if ListText uses a
  // case-ignoring collation.
  EXPECT_EQ(raw.Count("MusicList", "ListText = 'ROCK'"), 1);
}

TEST_F(DatabaseTest, ValidFileMissingTablesGetsThemAndKeepsItsRows) {
  {
    // A file holding only a two-column MusicList and one row, closed before TDm opens it.
    RawDb raw(DbPath());
    raw.Exec("CREATE TABLE MusicList (Id INTEGER, ListText TEXT)");
    raw.Exec("INSERT INTO MusicList VALUES (6, 'Kept')");
  }
  auto dm = OpenDm();
  ASSERT_TRUE(dm->IsOpen());
  ExpectNoMessage();
  const auto lists = dm->LoadUserLists();
  ASSERT_EQ(lists.rows.size(), 1u);
  EXPECT_EQ(lists.rows[0].Id, 6);
  EXPECT_EQ(lists.rows[0].ListText, "Kept");
  // The entry being added shows MusicListDetail was created beside the kept table; the next list
  // id is 7, one above the kept id 6.
  EXPECT_GT(dm->AddListEntry(6, Song(0, "http://x/a.mp3")), 0);
  EXPECT_EQ(dm->CreateList("Next"), 7);
}

TEST_F(DatabaseTest, EmptyFileBecomesAnEmptyDatabase) {
  // A zero-byte file is a valid empty SQLite database, so it opens silently, gets the tables, and
  // hands out 4 as the first list id.
  test::WriteFile(DbPath(), "");
  auto dm = OpenDm();
  EXPECT_TRUE(dm->IsOpen());
  ExpectNoMessage();
  EXPECT_EQ(dm->CreateList("a"), 4);
}

// Builds a real database of many pages: 200 rows of 400 hex characters give roughly 80000 bytes,
// so halving the file or overwriting a later page still leaves a sound header.
std::string ValidDatabaseBytes(const std::string& folder) {
  const std::string path = folder + "valid.db";
  {
    RawDb raw(path);
    raw.Exec("CREATE TABLE MusicListDetail (Id INTEGER PRIMARY KEY, FilePath TEXT)");
    raw.Exec("CREATE TABLE pad (x TEXT)");
    for (int i = 0; i < 200; ++i) {
      raw.Exec("INSERT INTO pad VALUES (hex(randomblob(200)))");
    }
  }
  // The connection closes at the end of the block above, so the bytes read back hold every write.
  return test::ReadFile(path);
}

TEST_F(DatabaseTest, FileThatIsNotADatabaseIsReportedAndLeftUntouched) {
  const std::string valid = ValidDatabaseBytes(dir_.path());
  // The damaged case overwrites 200 bytes at 4096 × 5 = 20480, so the file must span several
  // pages.
  ASSERT_GT(valid.size(), 20000u);
  std::string garbage;
  for (int i = 0; i < 5000; ++i)
    garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Sound header and schema, but a table page overwritten: only a check of the pages finds it.
  std::string damaged = valid;
  damaged.replace(4096 * 5, 200, std::string(200, '\xAB'));
  const Case cases[] = {
      {"damaged table page", damaged},
      {"garbage bytes", garbage},
      {"text file", "this is not a database\r\nMusic list\r\n"},
      {"truncated database", valid.substr(0, valid.size() / 2)},
      {"header only", valid.substr(0, 100)},
      {"header then garbage", valid.substr(0, 100) + garbage},
  };
  // Each case rewrites the file and checks that TDm reports once, marks it damaged, keeps running
  // with failing calls, and writes nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(DbPath(), c.bytes);
    {
      // Scoped so the module is closed before the file's bytes are compared.
      auto dm = OpenDm();
      EXPECT_FALSE(dm->IsOpen());
      ExpectError("无法打开本地数据库文件！");
      EXPECT_TRUE(dm->IsDamaged());
      // The program runs on; operations fail without repeating the message.
      EXPECT_EQ(dm->CreateList("x"), -1);
      EXPECT_EQ(dm->AddListEntry(0, Song(0, "/a.mp3")), 0);
      EXPECT_FALSE(dm->LoadUserLists().ok);
      EXPECT_EQ(dm->AddHistoryEntry(Song(0, "/a.mp3")), 0);
      EXPECT_FALSE(dm->OpenHistory());
      EXPECT_TRUE(dm->LoadHistory().rows.empty());
      ExpectNoMessage();
    }
    // Byte-for-byte equal: TDm must not repair, truncate or convert the file, nor switch its
    // journal mode.
    EXPECT_EQ(test::ReadFile(DbPath()), c.bytes) << "the file was changed";
    // Absent -wal, -shm and -journal files show that nothing was written beside the database
    // either.
    for (const char* extra : {"-wal", "-shm", "-journal"}) {
      EXPECT_FALSE(std::filesystem::exists(DbPath() + extra)) << extra;
    }
  }
  // A log record tells about it.
  bool logged = false;
  // Scans every .log file in the temp folder; one that mentions the open failure is enough.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.path().extension() == ".log" &&
        test::ReadFile(entry.path().string()).find("Open Music.db Error") != std::string::npos) {
      logged = true;
    }
  }
  EXPECT_TRUE(logged);
}

TEST_F(DatabaseTest, ADamagedFileIsOfferedOnceToBeSetAsideForANewLibrary) {
  const std::string damaged = "this is not a database\r\nMusic list\r\n";
  // Today's name, as the set-aside file takes it.
  char today[16];
  // The expected set-aside name is Music.db.damaged- followed by today's local date as eight
  // digits, year, month, day, as built with %Y%m%d.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills local without the shared static buffer std::localtime uses.
  localtime_r(&now, &local);
  std::strftime(today, sizeof today, "%Y%m%d", &local);
  const std::string aside = DbPath() + ".damaged-" + today;

  {
    SCOPED_TRACE("answered no: nothing changes, one box in all");
    test::WriteFile(DbPath(), damaged);
    // kOfferLater keeps the constructor silent; the yes/no question comes only when
    // OfferFreshLibrary is called.
    auto dm = std::make_unique<TDm>(dir_.path(), TDm::DamagedFile::kOfferLater);
    EXPECT_FALSE(dm->IsOpen());
    EXPECT_TRUE(dm->IsDamaged());
    ExpectNoMessage();  // the offer comes later, over the window
    EXPECT_FALSE(dm->LoadUserLists().ok);
    EXPECT_EQ(dm->CreateList("x"), -1);
    ExpectNoMessage();
    // The scripted prompter returns this answer to the next yes/no box.
    prompter_.QueueAnswer(kAnswerNo);
    EXPECT_FALSE(dm->OfferFreshLibrary());
    ASSERT_EQ(prompter_.asked().size(), 1u);
    const PromptRequest& question = prompter_.asked()[0];
    EXPECT_EQ(question.caption, kErrorCaption);
    EXPECT_EQ(question.buttons, PromptButtons::kYesNo);
    // rfind(prefix, 0) == 0 checks that the question starts with the open-failure text and two
    // carriage returns.
    EXPECT_EQ(question.text.rfind("无法打开本地数据库文件！\r\r", 0), 0u) << question.text;
    // The question names the file the damaged library would be moved to.
    EXPECT_NE(question.text.find(std::string("Music.db.damaged-") + today), std::string::npos)
        << question.text;
    prompter_.Clear();
    EXPECT_FALSE(dm->IsOpen());
    EXPECT_EQ(test::ReadFile(DbPath()), damaged);
    EXPECT_FALSE(std::filesystem::exists(aside));
  }
  {
    SCOPED_TRACE("answered yes: set aside beside an earlier one, new library at once");
    // A file of today's set-aside name already exists, so the new one must take the -2 suffix
    // instead of overwriting it.
    test::WriteFile(aside, "an earlier damaged library");
    auto dm = std::make_unique<TDm>(dir_.path(), TDm::DamagedFile::kOfferLater);
    prompter_.QueueAnswer(kAnswerYes);
    EXPECT_TRUE(dm->OfferFreshLibrary());
    ASSERT_EQ(prompter_.asked().size(), 1u);
    prompter_.Clear();
    EXPECT_TRUE(dm->IsOpen());
    EXPECT_FALSE(dm->IsDamaged());
    // SetAsidePath reports where the damaged file was moved.
    EXPECT_EQ(dm->SetAsidePath(), aside + "-2");
    EXPECT_EQ(test::ReadFile(aside), "an earlier damaged library") << "never overwritten";
    EXPECT_EQ(test::ReadFile(aside + "-2"), damaged);
    // The new library works in this run and keeps what is added.
    const std::int32_t list = dm->CreateList("新列表");
    // A fresh library hands out kFirstUserListId as its first list id.
    EXPECT_EQ(list, kFirstUserListId);
    const std::string song = MakeFile("a.mp3");
    EXPECT_GT(dm->AddListEntry(list, Song(0, song)), 0);
    ExpectNoMessage();
    // The question is asked at most once per module, even after a yes.
    EXPECT_FALSE(dm->OfferFreshLibrary()) << "asked once";
    ExpectNoMessage();
    // Closing and reopening shows the new library was written to Music.db itself.
    dm.reset();
    auto reopened = OpenDm();
    EXPECT_TRUE(reopened->IsOpen());
    ASSERT_EQ(reopened->LoadUserLists().rows.size(), 1u);
    EXPECT_EQ(reopened->LoadListSongs(list).rows.size(), 1u);
    ExpectNoMessage();
  }
}

TEST_F(DatabaseTest, AFolderInPlaceOfTheFileIsReported) {
  // A directory named Music.db cannot be opened as a database: the failure is reported and the
  // directory is left as it is.
  std::filesystem::create_directory(DbPath());
  auto dm = OpenDm();
  EXPECT_FALSE(dm->IsOpen());
  ExpectError("无法打开本地数据库文件！");
  EXPECT_TRUE(std::filesystem::is_directory(DbPath()));
}

TEST_F(DatabaseTest, WithoutADatabaseEveryOperationFailsWithoutAMessageOfItsOwn) {
  std::filesystem::create_directory(DbPath());
  auto dm = OpenDm();
  ExpectError("无法打开本地数据库文件！");
  // Only a damaged file counts for IsDamaged, so no set-aside offer follows.
  EXPECT_FALSE(dm->IsDamaged()) << "a folder is no damaged library to set aside";
  EXPECT_FALSE(dm->OfferFreshLibrary());
  TSongRecord song = Song(1, "/a.mp3");
  struct Case {
    const char* message;  // what the failure would say with a database; never shown without
    std::function<bool()> failed;
  };
  // Each case pairs the box the call would show with a database (null for silent calls) with a
  // lambda that returns true when the call failed; without a database each call must fail and show
  // nothing.
  const Case cases[] = {
      {"无法执行SQL！", [&] { return !dm->ExecSql("DELETE FROM download"); }},
      {"数据处理失败！", [&] { return !dm->RenameList(4, "x"); }},
      {"数据删除失败！", [&] { return !dm->DeleteList(4); }},
      {"数据处理失败！",
       [&] { return dm->AddDownloadTask("u", "n", "1", "", "", ".mp3", "/s") == -1; }},
      {"数据处理失败！", [&] { return !dm->UpdateDownloadTask(1, 1, 1, 2); }},
      {"数据处理失败！", [&] { return !dm->DeleteDownloadTask(1); }},
      {"数据处理失败！", [&] { return !dm->IsListNameTaken("x", 4).has_value(); }},
      {"数据处理失败！", [&] { return !dm->LoadListSongs(0).ok; }},
      {"无法读取数据！", [&] { return !dm->LoadSyncListSongs(0).ok; }},
      {"数据处理失败！", [&] { return dm->CopySongToList(song, 0) == TDm::CopyResult::kFailed; }},
      {"数据处理失败！", [&] { return !dm->DeleteSongRow(1); }},
      {"数据处理失败！", [&] { return !dm->DeleteHistoryRow(1, "/a.mp3"); }},
      {"数据处理失败！", [&] { return !dm->AttachLyrics("/a.mp3", "/a.lrc"); }},
      {"数据处理失败！", [&] { return !dm->UpdateSongLength("/a.mp3", 3); }},
      {"读取待下载文件信息失败！！！", [&] { return !dm->LoadDownloadTasks().ok; }},
      {"无法执行SQL！", [&] { return !dm->MarkDownloadState(1, 4); }},
      {"无法执行SQL！", [&] { return !dm->MarkDownloadState(1, 4, 10, 10); }},
      {"无法读取数据！",
       [&] { return dm->FileFinishedSong(TFinishedSong{}) == TDm::FileResult::kFailed; }},
      {nullptr, [&] { return dm->PurgeMissingFiles() == 0; }},
      {nullptr,
       [&] {
         // DeleteHistoryEntry has no result to check, so this case only checks that it raises no
         // box.
         dm->DeleteHistoryEntry(1, "/a.mp3");
         return true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message != nullptr ? c.message : "silent");
    EXPECT_TRUE(c.failed());
    ExpectNoMessage();
  }
  // With no database the count reads 0 instead of reporting.
  EXPECT_EQ(dm->CountDownloadedSongs(), 0);
  ExpectNoMessage();
}

// --- Lists ---

TEST_F(DatabaseTest, CreateListAllocatesFromFour) {
  // New list ids are the largest id plus one but never below 4: with {1, 3} the next is 4, with
  // {4} it is 5, and with {4, 9} it is 10, so gaps are not reused.
  struct Case {
    const char* name;
    std::vector<int> present;
    int expected;
  };
  const Case cases[] = {
      {"empty table", {}, 4},
      {"largest id 2", {2}, 4},
      {"largest id 3", {1, 3}, 4},
      {"largest id 4", {4}, 5},
      {"gap below the largest", {4, 9}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new file; the previous module was reset and its WAL files removed at
    // the end of the last round.
    std::filesystem::remove(DbPath());
    auto dm = OpenDm();
    {
      // Rows are planted while TDm already has the file open, so the ids it hands out must reflect
      // rows added behind its back.
      RawDb raw(DbPath());
      for (int id : c.present) {
        raw.Exec("INSERT INTO MusicList VALUES (" + std::to_string(id) + ", 'l')");
      }
    }
    EXPECT_EQ(dm->CreateList("新建歌单"), c.expected);
    // The second call gets one more, which shows the first list row was stored.
    EXPECT_EQ(dm->CreateList("新建歌单(0)"), c.expected + 1);
    ExpectNoMessage();
    dm.reset();
    // Removing the leftover -wal and -shm files keeps the next case's new database from picking up
    // old log content.
    for (const char* extra : {"-wal", "-shm"})
      std::filesystem::remove(DbPath() + extra);
  }
}

TEST_F(DatabaseTest, ListsAreLoadedByIdAndRenamed) {
  auto dm = OpenDm();
  // "b list" is created first, so rows[1] holding "a list" shows lists load in id order, not name
  // order.
  const int a = dm->CreateList("b list");
  const int b = dm->CreateList("a list");
  auto lists = dm->LoadUserLists();
  ASSERT_TRUE(lists.ok);
  ASSERT_EQ(lists.rows.size(), 2u);
  EXPECT_EQ(lists.rows[0].Id, a);
  EXPECT_EQ(lists.rows[1].ListText, "a list");

  // A name with quotes is stored as it is; renaming id 99, which no list has, returns false
  // without a box.
  EXPECT_TRUE(dm->RenameList(b, "Rock'n'Roll"));
  EXPECT_FALSE(dm->RenameList(99, "nothing"));
  ExpectNoMessage();
  EXPECT_EQ(dm->LoadUserLists().rows[1].ListText, "Rock'n'Roll");
}

TEST_F(DatabaseTest, NameCheckFindsOtherListsIgnoringCase) {
  auto dm = OpenDm();
  const int rock = dm->CreateList("Rock'n'Roll");
  const int other = dm->CreateList("Jazz");
  struct Case {
    const char* name;
    int excluding;
    bool taken;
  };
  // Matches ignore case and skip the list passed as excluding; the text shaped like an injected
  // condition must act as an ordinary name that no list has.
  const Case cases[] = {
      {"Rock'n'Roll", other, true}, {"ROCK'N'ROLL", other, true}, {"Rock'n'Roll", rock, false},
      {"Rock", other, false},       {"jazz", rock, true},         {"' OR '1'='1", rock, false},
  };
  for (const auto& c : cases) {
    // The optional is empty only on failure, so each check here must produce a value.
    EXPECT_EQ(dm->IsListNameTaken(c.name, c.excluding), std::optional<bool>(c.taken)) << c.name;
  }
  ExpectNoMessage();
}

TEST_F(DatabaseTest, DeleteListRemovesItsSongsAndItTogether) {
  // Deleting a list removes its songs (rows with that ParentId) and its MusicList row, and leaves
  // the other list and its song alone.
  auto dm = OpenDm();
  const int keep = dm->CreateList("keep");
  const int gone = dm->CreateList("gone");
  dm->AddListEntry(keep, Song(0, "http://h/1.mp3"));
  dm->AddListEntry(gone, Song(0, "http://h/2.mp3"));
  dm->AddListEntry(gone, Song(0, "http://h/3.mp3"));
  EXPECT_TRUE(dm->DeleteList(gone));
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Count("MusicListDetail", "ParentId = " + std::to_string(gone)), 0);
  EXPECT_EQ(raw.Count("MusicList", "Id = " + std::to_string(gone)), 0);
  EXPECT_EQ(raw.Count("MusicListDetail", "ParentId = " + std::to_string(keep)), 1);
  EXPECT_EQ(raw.Count("MusicList"), 1);
}

TEST_F(DatabaseTest, DeleteListThatFailsHalfWayChangesNothing) {
  auto dm = OpenDm();
  const int list = dm->CreateList("list");
  dm->AddListEntry(list, Song(0, "http://h/1.mp3"));
  RawDb raw(DbPath());
  // The trigger aborts only the MusicList delete; the song row still being there shows both
  // deletes are undone together.
  raw.Exec(
      "CREATE TRIGGER block BEFORE DELETE ON MusicList BEGIN SELECT RAISE(ABORT, 'blocked'); END");
  EXPECT_FALSE(dm->DeleteList(list));
  ExpectError("数据删除失败！");
  EXPECT_EQ(raw.Count("MusicListDetail", "ParentId = " + std::to_string(list)), 1);
  EXPECT_EQ(raw.Count("MusicList"), 1);
}

// --- Songs of lists ---

TEST_F(DatabaseTest, AddListEntryStoresEveryColumnAndAllocatesFromOne) {
  auto dm = OpenDm();
  // Id -3 and speed 4 are passed in; the stored rows show ids are allocated from 1 whatever id the
  // record carries, and every column round-trips.
  TSongRecord song = MakeSongRecord(-3, "f.mp3", "Name", "/p/f.mp3", "MP3", "Singer", "Disc", "Pop",
                                    "/p/f.lrc", 215, 4);
  EXPECT_EQ(dm->AddListEntry(0, song), 1);
  EXPECT_EQ(dm->AddListEntry(5, song), 2);
  RawDb raw(DbPath());
  const auto rows = raw.Rows(
      "SELECT Id, ParentId, MusicType, MusicName, MusicLength, Speed, Singers, Pop, Disc, "
      "FileName, FilePath, LrcFile FROM MusicListDetail ORDER BY Id");
  ASSERT_EQ(rows.size(), 2u);
  // Pop is selected before Disc, so those two values appear in the opposite order to
  // MakeSongRecord's arguments.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "0", "MP3", "Name", "215", "4", "Singer", "Pop",
                                               "Disc", "f.mp3", "/p/f.mp3", "/p/f.lrc"}));
  EXPECT_EQ(rows[1][1], "5");

  raw.Exec("DELETE FROM MusicListDetail WHERE Id = 1");
  EXPECT_EQ(dm->AddListEntry(0, song), 3);  // never reused while a larger id exists
}

TEST_F(DatabaseTest, NewRowIdsStartAtOneBelowAnyOddIds) {
  auto dm = OpenDm();
  RawDb raw(DbPath());
  // A row with id -5 does not pull new ids below 1: the next id is the largest of that and 0, plus
  // one, so 1 and then 2 for the copy.
  raw.Exec("INSERT INTO MusicListDetail (Id, ParentId, FilePath) VALUES (-5, 0, 'http://odd')");
  EXPECT_EQ(dm->AddListEntry(0, Song(0, "http://a")), 1);
  EXPECT_EQ(dm->CopySongToList(Song(-1, "http://b"), 0), TDm::CopyResult::kAdded);
  EXPECT_EQ(raw.Count("MusicListDetail", "Id = 2"), 1);
}

TEST_F(DatabaseTest, TableOfAnotherShapeFailsItsOperationsWithMessages) {
  {
    RawDb raw(DbPath());
    // A MusicListDetail with only three columns: TDm opens it without adding the others, so
    // inserts and full reads fail with their boxes while calls that need only these columns still
    // work.
    raw.Exec("CREATE TABLE MusicListDetail (Id INTEGER, ParentId INTEGER, FilePath TEXT)");
    raw.Exec("INSERT INTO MusicListDetail VALUES (1, 0, 'http://a')");
  }
  auto dm = OpenDm();
  ASSERT_TRUE(dm->IsOpen());
  ExpectNoMessage();
  EXPECT_EQ(dm->AddListEntry(0, Song(0, "http://b")), 0);
  // The insert failure's box ends in three full-width exclamation marks, unlike the load
  // failure's.
  ExpectError("数据处理失败！！！");
  EXPECT_FALSE(dm->LoadListSongs(0).ok);
  ExpectError("数据处理失败！");
  EXPECT_EQ(dm->CountDownloadedSongs(), 0);  // the columns it needs are there
  ExpectNoMessage();
  // The other tables work.
  EXPECT_EQ(dm->CreateList("fine"), 4);
  EXPECT_EQ(dm->AddHistoryEntry(Song(0, "http://c")), 1);
}

TEST_F(DatabaseTest, OperationsFromTwoThreadsDoNotInterfere) {
  // Fifty download tasks are marked from a second thread while the main thread adds 200 songs,
  // each inside its own Batch; every call must succeed and every row must land.
  auto dm = OpenDm();
  std::vector<int> tasks;
  for (int i = 0; i < 50; ++i) {
    tasks.push_back(dm->AddDownloadTask("http://h/" + std::to_string(i), "n", "1", "", "", ".mp3",
                                        "/d/" + std::to_string(i)));
  }
  bool marks_ok = true;
  std::thread marker([&] {
    for (int round = 0; round < 4; ++round) {
      for (int id : tasks)
        marks_ok = dm->MarkDownloadState(id, 4, 100, 100) && marks_ok;
    }
  });
  int added = 0;
  for (int i = 0; i < 200; ++i) {
    // A Batch per iteration wraps one insert in a transaction, so this thread's transactions
    // interleave with the marker's writes.
    TDm::Batch batch(*dm);
    if (dm->AddListEntry(kDownloadedListId, Song(0, "http://s/" + std::to_string(i))) > 0)
      ++added;
  }
  marker.join();
  EXPECT_TRUE(marks_ok);
  EXPECT_EQ(added, 200);
  EXPECT_EQ(dm->CountDownloadedSongs(), 200);
  ExpectNoMessage();
}

TEST_F(DatabaseTest, AddListEntryFailureGivesZero) {
  auto dm = OpenDm();
  RawDb raw(DbPath());
  // A trigger that aborts every insert makes AddListEntry return 0 and show its box.
  raw.Exec(
      "CREATE TRIGGER block BEFORE INSERT ON MusicListDetail BEGIN SELECT RAISE(ABORT, "
      "'blocked'); END");
  EXPECT_EQ(dm->AddListEntry(0, Song(0, "/a.mp3")), 0);
  ExpectError("数据处理失败！！！");
}

TEST_F(DatabaseTest, IdsStopAtTheLargest32BitNumber) {
  auto dm = OpenDm();
  RawDb raw(DbPath());
  // With 2147483647 already taken, the next id would not fit 32 bits, so AddListEntry returns 0
  // with a box instead of storing it.
  raw.Exec(
      "INSERT INTO MusicListDetail (Id, ParentId, FilePath) VALUES (2147483647, 0, 'http://x')");
  EXPECT_EQ(dm->AddListEntry(0, Song(0, "http://y")), 0);
  ExpectError("数据处理失败！！！");
}

TEST_F(DatabaseTest, AddListEntriesStoresAllInOneTransactionOrNone) {
  auto dm = OpenDm();
  std::vector<TSongRecord> songs;
  for (int i = 0; i < 5; ++i)
    songs.push_back(Song(-i, "/m/" + std::to_string(i) + ".mp3"));
  std::vector<const TSongRecord*> pointers;
  for (const auto& s : songs)
    pointers.push_back(&s);
  // One row first, so the ids handed out by the batch add start at 2.
  dm->AddListEntry(0, songs[0]);
  EXPECT_EQ(dm->AddListEntries(7, pointers), (std::vector<std::int32_t>{2, 3, 4, 5, 6}));
  const auto loaded = dm->LoadListSongs(7);
  ASSERT_EQ(loaded.rows.size(), 5u);
  EXPECT_EQ(loaded.rows[4].FilePath.view(), "/m/4.mp3");

  RawDb raw(DbPath());
  // Blocks only the fourth song; the whole call must then return zeros, show one box and leave no
  // row for list 8.
  raw.Exec(
      "CREATE TRIGGER block BEFORE INSERT ON MusicListDetail WHEN NEW.FilePath = '/m/3.mp3' "
      "BEGIN SELECT RAISE(ABORT, 'blocked'); END");
  EXPECT_EQ(dm->AddListEntries(8, pointers), std::vector<std::int32_t>(5, 0));
  ExpectError("数据处理失败！！！");
  EXPECT_EQ(raw.Count("MusicListDetail", "ParentId = 8"), 0);
  // An empty input gives an empty result.
  EXPECT_TRUE(dm->AddListEntries(8, {}).empty());
}

TEST_F(DatabaseTest, BatchCommitsOnceAtItsEndAndKeepsGoodOperations) {
  auto dm = OpenDm();
  RawDb raw(DbPath());
  // Only inserts of "/bad" are aborted; inside one Batch the other two inserts survive and are
  // committed when the batch ends.
  raw.Exec(
      "CREATE TRIGGER block BEFORE INSERT ON MusicListDetail WHEN NEW.FilePath = '/bad' "
      "BEGIN SELECT RAISE(ABORT, 'blocked'); END");
  {
    // The Batch holds a transaction until it leaves scope, which is why RawDb sees no rows inside
    // the block.
    TDm::Batch batch(*dm);
    EXPECT_EQ(dm->AddListEntry(0, Song(0, "/a")), 1);
    EXPECT_EQ(dm->AddListEntry(0, Song(0, "/bad")), 0);
    EXPECT_EQ(dm->AddListEntry(0, Song(0, "/b")), 2);
    EXPECT_EQ(dm->LoadListSongs(0).rows.size(), 2u);  // the module sees its own work
    EXPECT_EQ(raw.Count("MusicListDetail"), 0);       // nothing committed yet
  }
  // One box for the one failed insert, checked once the batch has ended.
  ExpectError("数据处理失败！！！");
  EXPECT_EQ(raw.Count("MusicListDetail"), 2);
}

TEST_F(DatabaseTest, NestedTransactionInsideABatchRollsBackAlone) {
  auto dm = OpenDm();
  const int list = dm->CreateList("l");
  dm->AddListEntry(list, Song(0, "http://1"));
  RawDb raw(DbPath());
  // Inside a Batch, DeleteList's failure undoes only the delete; the batch's earlier insert still
  // commits.
  raw.Exec(
      "CREATE TRIGGER block BEFORE DELETE ON MusicList BEGIN SELECT RAISE(ABORT, 'blocked'); END");
  {
    TDm::Batch batch(*dm);
    dm->AddListEntry(0, Song(0, "http://2"));
    EXPECT_FALSE(dm->DeleteList(list));
    // Commit can be called before the end of scope and reports success despite the failed delete
    // inside.
    EXPECT_TRUE(batch.Commit());
  }
  ExpectError("数据删除失败！");
  EXPECT_EQ(raw.Count("MusicListDetail"), 2);
  EXPECT_EQ(raw.Count("MusicList"), 1);
}

TEST_F(DatabaseTest, ListSongsComeBackByIdAndForTheSyncWindow) {
  auto dm = OpenDm();
  RawDb raw(DbPath());
  // Rows go in out of id order and across two lists; LoadListSongs(0) returns only ParentId 0
  // sorted by id, while LoadSyncListSongs(2) reads list 2.
  raw.Exec(
      "INSERT INTO MusicListDetail (Id, ParentId, FilePath, MusicName) VALUES "
      "(8, 0, 'http://8', 'eight'), (3, 0, 'http://3', 'three'), (5, 2, 'http://5', 'five')");
  // A NULL FilePath and an absent length read back as empty and 0.
  raw.Exec("INSERT INTO MusicListDetail (Id, ParentId, FilePath) VALUES (4, 0, NULL)");
  const auto list = dm->LoadListSongs(0);
  ASSERT_TRUE(list.ok);
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.rows[0].Id, 3);
  EXPECT_EQ(list.rows[0].MusicName.view(), "three");
  EXPECT_EQ(list.rows[1].Id, 4);
  EXPECT_TRUE(list.rows[1].FilePath.empty());  // a missing value reads as empty
  EXPECT_EQ(list.rows[1].MusicLength, 0);
  EXPECT_EQ(list.rows[2].Id, 8);
  const auto sync = dm->LoadSyncListSongs(2);
  ASSERT_EQ(sync.rows.size(), 1u);
  EXPECT_EQ(sync.rows[0].MusicName.view(), "five");
}

TEST_F(DatabaseTest, LongTextsReadBackCutToTheRecordWidths) {
  auto dm = OpenDm();
  std::string han;
  // Each character here is three bytes in UTF-8, so 120 of them make 360 bytes; MusicName returns
  // 255 = 85 × 3 bytes and MusicType 21 = 7 × 3, both cut on character boundaries, so the text
  // stays valid UTF-8.
  for (int i = 0; i < 120; ++i)
    han += "歌";
  RawDb raw(DbPath());
  raw.Exec(
      "INSERT INTO MusicListDetail (Id, ParentId, MusicType, MusicName, FilePath) VALUES (1, 0, '" +
      han + "', '" + han + "', 'http://x')");
  const auto songs = dm->LoadListSongs(0);
  ASSERT_EQ(songs.rows.size(), 1u);
  EXPECT_EQ(songs.rows[0].MusicName.size(), 255u);
  EXPECT_EQ(songs.rows[0].MusicType.size(), 21u);
  EXPECT_TRUE(IsValidUtf8(songs.rows[0].MusicName.view()));
}

TEST_F(DatabaseTest, CopySongToListCopiesOrMovesAndHoldsAFileOnce) {
  auto dm = OpenDm();
  const int user = dm->CreateList("user");
  // The favourites row whose id is reused below as the source row.
  const int fav_id = dm->AddListEntry(kFavouritesListId, Song(0, "http://fav"));
  // A folder song (no row of its own) is added once; adding it again adds nothing.
  TSongRecord folder_song = Song(-1, "http://folder");
  EXPECT_EQ(dm->CopySongToList(folder_song, kFavouritesListId), TDm::CopyResult::kAdded);
  EXPECT_EQ(dm->CopySongToList(folder_song, kFavouritesListId), TDm::CopyResult::kAlreadyInList);
  // A row already in the target stays.
  TSongRecord fav = Song(fav_id, "http://fav");
  EXPECT_EQ(dm->CopySongToList(fav, kFavouritesListId), TDm::CopyResult::kAlreadyInList);
  // The add-to menu copies: a new row in the target, the source row untouched.
  EXPECT_EQ(dm->CopySongToList(fav, user), TDm::CopyResult::kAdded);
  RawDb raw(DbPath());
  EXPECT_EQ(raw.One("SELECT ParentId FROM MusicListDetail WHERE Id = " + std::to_string(fav_id)),
            std::to_string(kFavouritesListId));
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = 'http://fav'"), 2);
  // A drag onto a list moves the row, unless the target holds the file already.
  const int user2 = dm->CreateList("user2");
  // user already holds the file from the copy above, so kMove leaves the row where it is.
  EXPECT_EQ(dm->CopySongToList(fav, user, TDm::PutMode::kMove), TDm::CopyResult::kAlreadyInList);
  EXPECT_EQ(dm->CopySongToList(fav, user2, TDm::PutMode::kMove), TDm::CopyResult::kMoved);
  ExpectNoMessage();
  EXPECT_EQ(raw.One("SELECT ParentId FROM MusicListDetail WHERE Id = " + std::to_string(fav_id)),
            std::to_string(user2));
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = 'http://fav'"), 2);
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = 'http://folder' AND ParentId = 0"), 1);

  // Adding files a list already holds, or the same file twice at once, stores no second row.
  const int first = dm->AddListEntry(user2, Song(0, "http://one"));
  // Adding the same path to the same list returns the existing row's id instead of storing a new
  // row.
  EXPECT_EQ(dm->AddListEntry(user2, Song(0, "http://one")), first);
  const TSongRecord one = Song(0, "http://one"), two = Song(0, "http://two");
  // Duplicates within one call collapse too: the second "two" gets the first one's id.
  const std::vector<std::int32_t> ids = dm->AddListEntries(user2, {&one, &two, &two});
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], first);
  EXPECT_NE(ids[1], 0);
  EXPECT_EQ(ids[2], ids[1]);
  EXPECT_EQ(raw.Count("MusicListDetail", "ParentId = " + std::to_string(user2) +
                                             " AND FilePath IN ('http://one', 'http://two')"),
            2);
  ExpectNoMessage();

  // A now-playing record carrying an id that is some other song's row: a new row is made and
  // the other song stays where it was.
  const int other_id = dm->AddListEntry(kDownloadedListId, Song(0, "http://other"));
  TSongRecord impostor = Song(other_id, "http://playing");
  EXPECT_EQ(dm->CopySongToList(impostor, user), TDm::CopyResult::kAdded);
  EXPECT_EQ(raw.One("SELECT ParentId FROM MusicListDetail WHERE Id = " + std::to_string(other_id)),
            "2");
  const auto found = dm->FindSongRow(other_id, "http://other");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->ParentId, kDownloadedListId);
  // FindSongRow needs id and exact path: the same path in upper case finds nothing.
  EXPECT_FALSE(dm->FindSongRow(other_id, "HTTP://OTHER").has_value());
}

TEST_F(DatabaseTest, DeleteSongRowRemovesOneRow) {
  auto dm = OpenDm();
  // Deleting an id no row has, such as -5, still returns true; only the named row goes.
  const int a = dm->AddListEntry(0, Song(0, "http://a"));
  dm->AddListEntry(0, Song(0, "http://b"));
  EXPECT_TRUE(dm->DeleteSongRow(a));
  EXPECT_TRUE(dm->DeleteSongRow(-5));
  const auto left = dm->LoadListSongs(0);
  ASSERT_EQ(left.rows.size(), 1u);
  EXPECT_EQ(left.rows[0].FilePath.view(), "http://b");
}

// --- History ---

TEST_F(DatabaseTest, HistoryRowsAreAddedLoadedAndDeletedBySongOnly) {
  // History ids are allocated from 1 whatever negative id the record carries, and every row sits
  // under ParentId 0.
  auto dm = OpenDm();
  EXPECT_TRUE(dm->OpenHistory());
  EXPECT_EQ(dm->AddHistoryEntry(Song(-1, "http://one", "one")), 1);
  EXPECT_EQ(dm->AddHistoryEntry(Song(-2, "http://two", "two")), 2);
  EXPECT_EQ(dm->AddHistoryEntry(Song(-3, "http://three", "three")), 3);
  auto history = dm->LoadHistory();
  ASSERT_TRUE(history.ok);
  ASSERT_EQ(history.rows.size(), 3u);
  EXPECT_EQ(history.rows[0].Id, 1);
  EXPECT_EQ(history.rows[2].MusicName.view(), "three");
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Count("History", "ParentId = 0"), 3);

  // An id that belongs to another song's row deletes nothing.
  dm->DeleteHistoryEntry(2, "http://one");
  EXPECT_TRUE(dm->DeleteHistoryRow(2, "http://three"));
  EXPECT_EQ(raw.Count("History"), 3);
  dm->DeleteHistoryEntry(2, "http://two");
  EXPECT_TRUE(dm->DeleteHistoryRow(3, "http://three"));
  ExpectNoMessage();
  history = dm->LoadHistory();
  ASSERT_EQ(history.rows.size(), 1u);
  EXPECT_EQ(history.rows[0].FilePath.view(), "http://one");
  // After ids 2 and 3 are deleted the largest left is 1, so the next id is 2: ids above the
  // largest are handed out again.
  EXPECT_EQ(dm->AddHistoryEntry(Song(0, "http://four")), 2);  // largest id plus 1
}

TEST_F(DatabaseTest, HistoryAddFailureIsSilent) {
  auto dm = OpenDm();
  RawDb raw(DbPath());
  // History insert failures return 0 without a box, unlike list inserts.
  raw.Exec(
      "CREATE TRIGGER block BEFORE INSERT ON History BEGIN SELECT RAISE(ABORT, 'blocked'); END");
  EXPECT_EQ(dm->AddHistoryEntry(Song(0, "http://x")), 0);
  ExpectNoMessage();
}

// --- Lyrics and lengths ---

TEST_F(DatabaseTest, AttachLyricsReachesEveryListAndHistoryIgnoringCase) {
  auto dm = OpenDm();
  // Lyrics attach by path ignoring case, in list rows and in History; other paths keep the
  // "/l/a.lrc" set by Song.
  dm->AddListEntry(0, Song(0, "http://Song"));
  dm->AddListEntry(6, Song(0, "HTTP://SONG"));
  dm->AddListEntry(6, Song(0, "http://other"));
  dm->AddHistoryEntry(Song(0, "http://song"));
  EXPECT_TRUE(dm->AttachLyrics("http://song", "/lrc/It's.lrc"));
  RawDb raw(DbPath());
  // The quote in the lyrics path is doubled only in this query, showing TDm stored it as it was
  // passed.
  EXPECT_EQ(raw.Count("MusicListDetail", "LrcFile = '/lrc/It''s.lrc'"), 2);
  EXPECT_EQ(raw.Count("History", "LrcFile = '/lrc/It''s.lrc'"), 1);
  EXPECT_EQ(raw.One("SELECT LrcFile FROM MusicListDetail WHERE FilePath = 'http://other'"),
            "/l/a.lrc");
  // A 401-byte path is stored cut to 256 bytes.
  const std::string long_lrc = "/" + std::string(400, 'l');
  EXPECT_TRUE(dm->AttachLyrics("http://song", long_lrc));
  EXPECT_EQ(raw.One("SELECT length(LrcFile) FROM History"), "256");
}

TEST_F(DatabaseTest, EditedTagsReachEveryRowOfTheFileInOneTransaction) {
  auto dm = OpenDm();
  // Tag updates match the path exactly: the upper-case variant is another file, so three rows
  // change, two list rows and one history row.
  const std::string path = "/music/It's.mp3";
  dm->AddListEntry(0, Song(0, path));
  dm->AddListEntry(6, Song(0, path));
  dm->AddListEntry(6, Song(0, "/music/IT'S.mp3"));  // another file on this platform
  dm->AddListEntry(7, Song(0, "/music/other.mp3"));
  dm->AddHistoryEntry(Song(0, path));
  const TSongTags tags{"新歌 'quoted'", "歌手", "专辑", "Pop"};
  EXPECT_EQ(dm->UpdateSongTags(path, tags), 3);
  ExpectNoMessage();
  RawDb raw(DbPath());
  const std::string edited =
      "MusicName = '新歌 ''quoted''' AND Singers = '歌手' AND Disc = '专辑' AND Pop = 'Pop'";
  EXPECT_EQ(raw.Count("MusicListDetail", edited + " AND FilePath = '/music/It''s.mp3'"), 2);
  EXPECT_EQ(raw.Count("History", edited + " AND FilePath = '/music/It''s.mp3'"), 1);
  EXPECT_EQ(raw.Count("MusicListDetail", edited), 2)
      << "a path differing in case, and other songs, keep theirs";
  // Texts longer than the record holds are stored as the record holds them.
  EXPECT_EQ(
      dm->UpdateSongTags(path, TSongTags{std::string(400, 't'), std::string(300, 'a'), "", ""}), 3);
  EXPECT_EQ(raw.One("SELECT length(MusicName) FROM History"), "256");
  EXPECT_EQ(raw.One("SELECT length(Singers) FROM History"), "101");
  // A path no row holds changes 0 rows, which differs from -1 for a failure.
  EXPECT_EQ(dm->UpdateSongTags("/nowhere.mp3", tags), 0);

  // A table that cannot take the update changes nothing anywhere (all rows or none).
  raw.Exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON History BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(dm->UpdateSongTags(path, TSongTags{"再改", "", "", ""}), -1);
  ExpectError("数据处理失败！");
  EXPECT_EQ(raw.Count("MusicListDetail", "MusicName = '再改'"), 0);
}

TEST_F(DatabaseTest, SongLengthsAreStoredByPath) {
  // Lengths are set by path ignoring case; a path no row holds is skipped without failing, and an
  // empty set succeeds.
  auto dm = OpenDm();
  dm->AddListEntry(0, Song(0, "http://a"));
  dm->AddListEntry(6, Song(0, "HTTP://A"));
  dm->AddListEntry(6, Song(0, "http://b"));
  EXPECT_TRUE(dm->UpdateSongLength("http://a", 321));
  EXPECT_TRUE(dm->UpdateSongLengths({{"http://b", 7}, {"http://none", 9}}));
  EXPECT_TRUE(dm->UpdateSongLengths({}));
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Count("MusicListDetail", "MusicLength = 321"), 2);
  EXPECT_EQ(raw.One("SELECT MusicLength FROM MusicListDetail WHERE FilePath = 'http://b'"), "7");
}

// --- Downloads ---

TEST_F(DatabaseTest, DownloadTasksAreAddedAndReadBack) {
  auto dm = OpenDm();
  // FileID is parsed from its text: "123" gives 123 and " 77" with a leading blank gives 77, while
  // "abc" below fails the whole add with -1 and a box.
  EXPECT_EQ(dm->AddDownloadTask("http://h/1", "One", "123", "/l/1.lrc", "", ".mp3", "/d/1.mp3"), 1);
  EXPECT_EQ(dm->AddDownloadTask("http://h/2", "Two", " 77", "", "", ".wma", "/d/2.wma"), 2);
  const auto tasks = dm->LoadDownloadTasks();
  ASSERT_TRUE(tasks.ok);
  ASSERT_EQ(tasks.rows.size(), 2u);
  const TDownloadRow& t = tasks.rows[0];
  EXPECT_EQ(t.id, 1);
  EXPECT_EQ(t.Url, "http://h/1");
  EXPECT_EQ(t.FileID, 123);
  // New tasks start with size, progress and state 0.
  EXPECT_EQ(t.FileSize, 0);
  EXPECT_EQ(t.Download, 0);
  EXPECT_EQ(t.FileName, "One");
  EXPECT_EQ(t.FileSave, "/d/1.mp3");
  EXPECT_EQ(t.FileType, ".mp3");
  EXPECT_EQ(t.LrcFile, "/l/1.lrc");
  EXPECT_EQ(t.LrcUrl, "");
  EXPECT_EQ(t.State, 0);
  EXPECT_EQ(tasks.rows[1].FileID, 77);
  ExpectNoMessage();

  EXPECT_EQ(dm->AddDownloadTask("http://h/3", "Three", "abc", "", "", ".mp3", "/d/3.mp3"), -1);
  ExpectError("数据处理失败！");
  EXPECT_EQ(dm->LoadDownloadTasks().rows.size(), 2u);
}

TEST_F(DatabaseTest, AddDownloadTaskReplacesOnlyAFinishedTaskForTheSameTarget) {
  // A new task replaces an older one only when that one is finished and its target matches once
  // trimmed and ignoring case; a running task with the same target stays beside the new one.
  auto dm = OpenDm();
  const int finished = dm->AddDownloadTask("http://h/1", "a", "1", "", "", ".mp3", "/d/A.mp3");
  const int running = dm->AddDownloadTask("http://h/2", "b", "2", "", "", ".mp3", "/d/B.mp3");
  ASSERT_TRUE(dm->MarkDownloadState(finished, kTaskFinished));
  // The target is compared trimmed and ignoring case.
  EXPECT_EQ(dm->AddDownloadTask("http://h/3", "a", "1", "", "", ".mp3", "  /d/a.MP3 "), 3);
  EXPECT_EQ(dm->AddDownloadTask("http://h/4", "b", "2", "", "", ".mp3", "/d/B.mp3"), 4);
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Count("download", "id = " + std::to_string(finished)), 0);
  EXPECT_EQ(raw.Count("download", "id = " + std::to_string(running)), 1);
  // Three rows remain: id 2 still running, id 3 in place of the finished one, and id 4.
  EXPECT_EQ(raw.Count("download"), 3);

  // When the new row cannot be stored, the finished one stays.
  ASSERT_TRUE(dm->MarkDownloadState(4, kTaskFinished));
  raw.Exec(
      "CREATE TRIGGER block BEFORE INSERT ON download BEGIN SELECT RAISE(ABORT, 'blocked'); END");
  EXPECT_EQ(dm->AddDownloadTask("http://h/5", "b", "2", "", "", ".mp3", "/d/B.mp3"), -1);
  ExpectError("数据处理失败！");
  EXPECT_EQ(raw.Count("download", "id = 4"), 1);
}

TEST_F(DatabaseTest, UpdateDownloadTaskStoresOnlyTheStatesOfTheTable) {
  // Each pair is the state passed and the state stored: 0, 1 and -1 store 0, while 2, 3 and 4
  // store themselves; size and progress are stored every time.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {-1, 0}, {2, 2}, {3, 3}, {4, 4}};
  auto dm = OpenDm();
  const int id = dm->AddDownloadTask("http://h/1", "a", "1", "", "", ".mp3", "/d/a.mp3");
  for (const auto& [state, stored] : cases) {
    EXPECT_TRUE(dm->UpdateDownloadTask(id, 1000, 250, state));
    const auto task = dm->LoadDownloadTasks().rows.at(0);
    EXPECT_EQ(task.State, stored) << state;
    EXPECT_EQ(task.FileSize, 1000);
    EXPECT_EQ(task.Download, 250);
  }
  EXPECT_TRUE(dm->UpdateDownloadTask(id, 1, 1, 3));
  // Ids -1 and -id name no task, so the call returns false, without a box.
  EXPECT_FALSE(dm->UpdateDownloadTask(-1, 5, 5, 2));
  EXPECT_FALSE(dm->UpdateDownloadTask(-id, 5, 5, 2));
  ExpectNoMessage();
  const auto task = dm->LoadDownloadTasks().rows.at(0);
  EXPECT_EQ(task.FileSize, 1);
  EXPECT_EQ(task.State, 3);
}

TEST_F(DatabaseTest, DownloadMarksAndDeletion) {
  // MarkDownloadState sets state, size and progress at once; deleting b a second time, with no
  // such task left, still returns true.
  auto dm = OpenDm();
  const int a = dm->AddDownloadTask("http://h/1", "a", "1", "", "", ".mp3", "/d/a.mp3");
  const int b = dm->AddDownloadTask("http://h/2", "b", "2", "", "", ".mp3", "/d/b.mp3");
  EXPECT_TRUE(dm->MarkDownloadState(a, 4, 5000, 5000));
  EXPECT_TRUE(dm->DeleteDownloadTask(b));
  EXPECT_TRUE(dm->DeleteDownloadTask(b));
  const auto tasks = dm->LoadDownloadTasks().rows;
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].State, 4);
  EXPECT_EQ(tasks[0].FileSize, 5000);
  EXPECT_EQ(tasks[0].Download, 5000);
  ExpectNoMessage();
}

TEST_F(DatabaseTest, FinishedSongIsFiledOnceUnderDownloadedSongs) {
  // Filing adds one row under the downloaded list (ParentId 2) with the title cut at the file
  // name's last dot, "My.Song.mp3" giving "My.Song"; the same path in another case counts as
  // already filed.
  auto dm = OpenDm();
  TFinishedSong song{".mp3",   "My.Song.mp3", "/d/My.Song.mp3", "/l/my.lrc",
                     "Singer", "Pop",         "Disc",           245};
  EXPECT_EQ(dm->FileFinishedSong(song), TDm::FileResult::kFiled);
  EXPECT_EQ(dm->FileFinishedSong(song), TDm::FileResult::kAlreadyFiled);
  TFinishedSong upper = song;
  upper.FileName = "MY.SONG.MP3";
  upper.FileSave = "/D/MY.SONG.MP3";
  EXPECT_EQ(dm->FileFinishedSong(upper), TDm::FileResult::kAlreadyFiled);
  EXPECT_EQ(dm->CountDownloadedSongs(), 1);
  ExpectNoMessage();
  RawDb raw(DbPath());
  const auto rows = raw.Rows(
      "SELECT Id, ParentId, MusicType, MusicName, MusicLength, Speed, Singers, Pop, Disc, "
      "FileName, FilePath, LrcFile FROM MusicListDetail");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"1", "2", ".mp3", "My.Song", "245", "0", "Singer", "Pop",
                                      "Disc", "My.Song.mp3", "/d/My.Song.mp3", "/l/my.lrc"}));

  // A name without a "." gives an empty title; a row in any list counts as filed.
  TFinishedSong plain{".mp3", "NoDot", "/d/NoDot", "", "", "", "", 0};
  EXPECT_EQ(dm->FileFinishedSong(plain), TDm::FileResult::kFiled);
  EXPECT_EQ(raw.One("SELECT MusicName FROM MusicListDetail WHERE FileName = 'NoDot'"), "");
  // A row under list 7 for /d/x.mp3 makes that file count as filed without a new downloaded-list
  // row, so the count stays 2.
  raw.Exec(
      "INSERT INTO MusicListDetail (Id, ParentId, FileName, FilePath) VALUES (50, 7, 'x.mp3', "
      "'/d/x.mp3')");
  TFinishedSong elsewhere{".mp3", "x.mp3", "/d/x.mp3", "", "", "", "", 0};
  EXPECT_EQ(dm->FileFinishedSong(elsewhere), TDm::FileResult::kAlreadyFiled);
  EXPECT_EQ(dm->CountDownloadedSongs(), 2);
}

// --- The statement runner ---

TEST_F(DatabaseTest, ExecSqlRunsExactlyOneStatement) {
  // Blank text fails without a box; a single statement of any kind runs; an unknown table or two
  // statements joined by ';' fail with a box and run nothing, so the task row and MusicList
  // survive.
  auto dm = OpenDm();
  dm->AddDownloadTask("http://h/1", "a", "1", "", "", ".mp3", "/d/a.mp3");
  EXPECT_FALSE(dm->ExecSql(""));
  EXPECT_FALSE(dm->ExecSql("   "));
  ExpectNoMessage();
  EXPECT_TRUE(dm->ExecSql("Update download set state = 4 where id = 1"));
  // A SELECT counts as success; ExecSql gives back only whether it ran.
  EXPECT_TRUE(dm->ExecSql("select * from download"));
  ExpectNoMessage();
  EXPECT_FALSE(dm->ExecSql("update nowhere set x = 1"));
  ExpectError("无法执行SQL！");
  EXPECT_FALSE(dm->ExecSql("delete from download; drop table MusicList"));
  ExpectError("无法执行SQL！");
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Count("download"), 1);
  EXPECT_EQ(raw.Count("sqlite_master", "name = 'MusicList'"), 1);
  EXPECT_EQ(raw.One("SELECT State FROM download"), "4");
}

// --- Texts that would break a statement built by joining texts ---

TEST_F(DatabaseTest, AnyTextIsStoredAsItIs) {
  // Texts with quotes, comment markers, semicolons, wildcards, blanks and bytes that are not UTF-8
  // must be stored and read back unchanged; the binary one is given its length, 14, so all its
  // escaped bytes are taken.
  const std::string texts[] = {
      "Rock'n'Roll",       "'; DROP TABLE MusicList; --",
      "' OR 1=1 --",       "a \"quoted\" name",
      "semi;colon",        "--",
      "中文歌名 (现场版)", std::string("\x01\x02\x7f\xfe\xff binary \x80", 14),
      "%_*?[]\\",          "  surrounding blanks  ",
  };
  auto dm = OpenDm();
  int n = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(n);
    // The running number keeps each round's path unique, so earlier rows never match.
    const std::string path = "http://host/" + std::to_string(n++) + text;
    const int list = dm->CreateList(text);
    // Ids are at least 4, the first user list id.
    ASSERT_GE(list, 4);
    const auto lists = dm->LoadUserLists().rows;
    EXPECT_EQ(lists.back().ListText, text);
    // -1 excludes no list, so the name just created must count as taken.
    EXPECT_EQ(dm->IsListNameTaken(text, -1), std::optional<bool>(true));
    EXPECT_TRUE(dm->RenameList(list, text + "!"));
    EXPECT_EQ(dm->IsListNameTaken(text + "!", -1), std::optional<bool>(true));

    const TSongRecord song =
        MakeSongRecord(0, text, text, path, "MP3", text, text, text, text, 1, 0);
    const int row = dm->AddListEntry(list, song);
    ASSERT_GT(row, 0);
    const auto songs = dm->LoadListSongs(list).rows;
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].MusicName.view(), text);
    EXPECT_EQ(songs[0].Singers.view(), text);
    EXPECT_EQ(songs[0].FilePath.view(), path);
    EXPECT_TRUE(dm->AttachLyrics(path, text + ".lrc"));
    EXPECT_EQ(dm->LoadListSongs(list).rows.at(0).LrcFile.view(), text + ".lrc");
    EXPECT_TRUE(dm->FindSongRow(row, path).has_value());

    const int task = dm->AddDownloadTask(path, text, "5", text, "", ".mp3", text);
    ASSERT_GT(task, 0);
    EXPECT_EQ(dm->LoadDownloadTasks().rows.back().FileName, text);
    // Deleting each list leaves MusicList empty at the end; four tables show no text created or
    // dropped a table.
    EXPECT_TRUE(dm->DeleteList(list));
  }
  ExpectNoMessage();
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Count("sqlite_master", "type = 'table'"), 4);
  EXPECT_EQ(raw.Count("MusicList"), 0);
}

// --- The start-up purge ---

TEST_F(DatabaseTest, PurgeRemovesSongsWhoseFilesAreGoneFromEveryListAndHistory) {
  // The files exist while the first module stores the rows; gone.mp3 is deleted afterwards, and
  // the next open purges rows that point at it.
  const std::string kept = MakeFile("kept.mp3");
  const std::string gone = MakeFile("gone.mp3");
  const std::string cased = MakeFile("Cased.mp3");
  const std::string history_only = dir_ / "history-only.mp3";
  {
    auto dm = OpenDm();
    const int user = dm->CreateList("user");
    for (int list : {kFavouritesListId, kDownloadedListId, user}) {
      dm->AddListEntry(list, Song(0, kept));
      dm->AddListEntry(list, Song(0, gone));
    }
    // URLs in any case and with leading blanks are not checked as files and stay.
    dm->AddListEntry(user, Song(0, "HTTP://host/a.mp3"));
    dm->AddListEntry(user, Song(0, "  http://host/b.mp3"));
    dm->AddListEntry(user, Song(0, "https://host/c.mp3"));
    dm->AddListEntry(user, Song(0, "  " + kept + " "));  // the file exists once trimmed
    dm->AddListEntry(user, Song(0, cased));
    dm->AddListEntry(user, Song(0, dir_ / "CASED.MP3"));  // differs in case: no such file
    // A row with an empty path is purged.
    dm->AddListEntry(user, Song(0, ""));
    dm->AddHistoryEntry(Song(0, gone));
    dm->AddHistoryEntry(Song(0, kept));
    dm->AddHistoryEntry(Song(0, history_only));
    ExpectNoMessage();
  }
  // Deleted after the first module has closed, so only the second open's purge finds it missing.
  std::filesystem::remove(gone);

  auto dm = OpenDm();
  ExpectNoMessage();
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = '" + gone + "'"), 0);
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = '" + kept + "'"), 3);
  // LIKE ignores case for ASCII, so this counts the HTTP, http and https rows.
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath LIKE '%http%'"), 3);
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = '  " + kept + " '"), 1);
  // COLLATE BINARY overrides the column's case-ignoring collation so only the exact path is
  // counted.
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = '" + cased + "' COLLATE BINARY"), 1);
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = '" + dir_ / "CASED.MP3" + "' COLLATE BINARY"),
            0);
  EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = ''"), 0);
  EXPECT_EQ(raw.Count("History", "FilePath = '" + gone + "'"), 0);
  EXPECT_EQ(raw.Count("History", "FilePath = '" + kept + "'"), 1);
  EXPECT_EQ(raw.Count("History", "FilePath = '" + history_only + "'"), 1);  // not checked
  // The now-playing rows read at start come after the purge.
  EXPECT_EQ(dm->LoadHistory().rows.size(), 2u);
  // A second purge in the same run finds nothing left to remove.
  EXPECT_EQ(dm->PurgeMissingFiles(), 0);
}

// A song on a drive that is not plugged in (or a share that is not mounted) has lost its folder
// as well as its file: it stays listed, while a song deleted from a folder that is there goes.
TEST_F(DatabaseTest, PurgeKeepsSongsWhoseFolderIsGone) {
  struct Case {
    const char* what;
    std::string path;
    bool purged;
  };
  // dir_/usb plays a removable drive; removing the whole tree below takes its songs' folders away
  // too.
  std::filesystem::create_directories(dir_ / "album");
  std::filesystem::create_directories(dir_ / "usb/album");
  // A path ending in /03 after a file name is a track of that file, so its presence follows the
  // album file; a file at the root of the file system whose root folder is there is purged.
  const std::vector<Case> cases = {
      {"file deleted, folder present", MakeFile("album/deleted.mp3"), true},
      {"file present", MakeFile("album/present.mp3"), false},
      {"drive unplugged", MakeFile("usb/album/unplugged.mp3"), false},
      {"share never mounted", dir_ / "share/music/song.mp3", false},
      {"in a file system's root", "/miravon-no-such-song.mp3", true},
      // A track of a CUE sheet is no file of its own: it is there while its album file is.
      {"track of an album file present", MakeFile("album/disc.flac") + "/03", false},
      {"track of an album file deleted", MakeFile("album/gone.flac") + "/02", true},
  };
  {
    auto dm = OpenDm();
    for (const Case& c : cases) {
      dm->AddListEntry(kFavouritesListId, Song(0, c.path));
      // The same paths go into History, where the purged paths' rows must go too.
      dm->AddHistoryEntry(Song(0, c.path));
    }
    ExpectNoMessage();
  }
  // Deletes the first case's file, the deleted album file and the whole usb tree; the share path
  // never existed.
  std::filesystem::remove(cases[0].path);
  std::filesystem::remove(dir_ / "album/gone.flac");
  std::filesystem::remove_all(dir_ / "usb");  // the drive with its folders

  auto dm = OpenDm();
  ExpectNoMessage();
  RawDb raw(DbPath());
  // Each case is checked in both tables: purged means 0 rows, kept means 1.
  for (const Case& c : cases) {
    const int expected = c.purged ? 0 : 1;
    EXPECT_EQ(raw.Count("MusicListDetail", "FilePath = '" + c.path + "'"), expected) << c.what;
    EXPECT_EQ(raw.Count("History", "FilePath = '" + c.path + "'"), expected) << c.what;
  }
}

}  // namespace
}  // namespace miravon
