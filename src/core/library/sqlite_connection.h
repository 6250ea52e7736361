// A thin RAII layer over SQLite's C API for the data module: one connection, cached prepared
// statements whose values are always bound parameters, savepoints, and failures as exceptions
// that carry the engine's error text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace miravon {

class SqlError : public std::runtime_error {
 public:
  SqlError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

class SqlConnection;

// A prepared statement in use. Parameters are numbered from 1, columns from 0. Letting it go
// resets the statement and clears its parameters, so a cached statement is ready for the next
// use even after a failure.
class SqlQuery {
 public:
  SqlQuery(SqlQuery&& other) noexcept;
  SqlQuery(const SqlQuery&) = delete;
  SqlQuery& operator=(const SqlQuery&) = delete;
  SqlQuery& operator=(SqlQuery&&) = delete;
  ~SqlQuery();

  SqlQuery& Bind(int index, std::int64_t value);
  SqlQuery& Bind(int index, std::string_view text);
  // True when a row is ready; false at the end. Throws SqlError on failure.
  bool Step();
  // Steps to the end, ignoring any rows.
  void Run();

  // A missing value (NULL) reads as 0 or as an empty text. Integers outside 32 bits are
  // clamped to the 32-bit range.
  std::int64_t Int64(int column) const noexcept;
  std::int32_t Int32(int column) const noexcept;
  std::string_view Text(int column) const noexcept;

 private:
  friend class SqlConnection;
  SqlQuery(SqlConnection* connection, sqlite3_stmt* statement, bool* in_use) noexcept;

  SqlConnection* connection_;
  sqlite3_stmt* statement_;
  bool* in_use_;  // the cache's flag for a cached statement; nullptr for an owned one
};

class SqlConnection {
 public:
  enum class OpenMode {
    kExisting,  // read and write an existing file; never create one
    kCreate,    // create the file when it is missing
  };
  // Throws SqlError with the engine's text when the file cannot be opened.
  SqlConnection(const std::string& path, OpenMode mode);
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // Runs statement text without parameters (schema and settings of the connection).
  void Exec(const std::string& sql);
  // A statement prepared once and kept for the life of the connection. The text must hold
  // exactly one statement.
  SqlQuery Query(std::string_view sql);
  // A statement prepared for this use only; text after the first statement is refused.
  SqlQuery QueryOnce(std::string_view sql);

  std::int64_t Changes() const noexcept;
  bool InTransaction() const noexcept;
  std::string ErrorText() const;
  [[noreturn]] void Fail(int code) const;

 private:
  sqlite3_stmt* Prepare(std::string_view sql, bool persistent);

  struct Cached {
    sqlite3_stmt* statement = nullptr;
    bool in_use = false;
  };
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, Cached> cache_;
};

// Everything done between its creation and Commit happens together or not at all. Savepoints
// nest, so an operation that needs a transaction of its own can run inside a larger batch.
class SqlSavepoint {
 public:
  explicit SqlSavepoint(SqlConnection& connection);
  ~SqlSavepoint();
  SqlSavepoint(const SqlSavepoint&) = delete;
  SqlSavepoint& operator=(const SqlSavepoint&) = delete;
  void Commit();

 private:
  SqlConnection& connection_;
  bool outermost_;
  bool done_ = false;
};

}  // namespace miravon
