// A copy of the service's data folder taken while the service runs ("admin backup"): the
// database through SQLite's online backup (a consistent copy, whatever the request threads
// write meanwhile), then the song, picture and skin files, which are never changed once written.
#pragma once

#include <string>

namespace miravon::service {

// Copies the database at from into to (a new file, written beside it and renamed when complete).
// Throws StoreError on failure.
void BackupDatabase(const std::string& from, const std::string& to);

// Copies the data folder into destination, which must not exist yet or be empty: service.db by
// BackupDatabase, every other file as it is (SQLite's own -wal and -shm files left out). Throws
// StoreError on failure; what was copied so far stays.
void BackupDataFolder(const std::string& data_dir, const std::string& destination);

}  // namespace miravon::service
