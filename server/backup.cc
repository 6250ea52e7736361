/*
 * Copies the data folder while the service may still be writing to it. BackupDatabase uses
 * SQLite's online backup into a ".part" file, which is renamed to its final name only after a
 * complete copy. BackupDataFolder calls it for service.db first, then walks the folder tree
 * creating directories and copying regular files. Handle owns one sqlite3 connection for the span
 * of a scope.
 */
#include "backup.h"

#include <sqlite3.h>

#include <filesystem>

#include "core/base/files.h"
#include "store.h"

namespace miravon::service {

namespace {

namespace fs = std::filesystem;

class Handle {
 public:
  // Opens the database with the given flags and a 30 s busy timeout. A failed open still closes
  // any partly opened handle and throws StoreError.
  Handle(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 30000);
  }
  ~Handle() { sqlite3_close(db_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

void BackupDatabase(const std::string& from, const std::string& to) {
  // A leftover .part from an earlier failed run is removed first, so the copy always starts from
  // an empty file.
  const std::string part = to + ".part";
  std::error_code ec;
  fs::remove(part, ec);
  {
    Handle source(from, SQLITE_OPEN_READONLY);
    Handle copy(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    if (!backup)
      throw StoreError("cannot back up " + from + ": " + sqlite3_errmsg(copy.get()));
    // All pages in one step: the copy is of one moment, with a read lock held only while it is
    // taken. A busy database is waited for (the busy timeout), then tried again.
    int result = SQLITE_OK;
    // Up to 100 attempts 100 ms apart, on top of each step's own busy timeout, while the source
    // stays busy or locked.
    for (int attempt = 0; attempt < 100; ++attempt) {
      result = sqlite3_backup_step(backup, -1);
      if (result != SQLITE_BUSY && result != SQLITE_LOCKED)
        break;
      sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    // Any result other than SQLITE_DONE deletes the partial copy, so a file named to never holds
    // half a database.
    if (result != SQLITE_DONE) {
      fs::remove(part, ec);
      throw StoreError("the backup of " + from + " failed: " + sqlite3_errstr(result));
    }
  }
  fs::rename(part, to, ec);
  if (ec)
    throw StoreError("cannot rename " + part + ": " + ec.message());
}

void BackupDataFolder(const std::string& data_dir, const std::string& destination) {
  std::error_code ec;
  // A destination that exists and holds anything is refused before a single file is written.
  if (fs::exists(destination, ec) && !fs::is_empty(destination, ec))
    throw StoreError(destination + " exists and is not empty");
  if (!CreateFolderPath(WithTrailingSlash(destination)))
    throw StoreError("cannot create " + destination);
  const fs::path from(data_dir);
  const fs::path to(destination);
  BackupDatabase((from / "service.db").string(), (to / "service.db").string());
  // An iteration error ends the walk and is reported after the loop.
  for (auto it = fs::recursive_directory_iterator(from, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(from);
    const std::string name = relative.generic_string();
    // The live database files at the top of the folder are skipped, since the backup above already
    // copied the database consistently.
    if (name == "service.db" || name == "service.db-wal" || name == "service.db-shm" ||
        name == "service.db-journal") {
      continue;
    }
    std::error_code copy_ec;
    if (it->is_directory(copy_ec)) {
      fs::create_directories(to / relative, copy_ec);
    } else if (it->is_regular_file(copy_ec)) {
      fs::copy_file(it->path(), to / relative, fs::copy_options::overwrite_existing, copy_ec);
    }
    if (copy_ec)
      throw StoreError("cannot copy " + it->path().string() + ": " + copy_ec.message());
  }
  if (ec)
    throw StoreError("cannot read " + data_dir + ": " + ec.message());
}

}  // namespace miravon::service
