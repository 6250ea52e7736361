/*
 * Wraps one SQLite connection. SqlConnection prepares statements and caches them by their exact
 * text. Query lends a cached statement to a SqlQuery and marks it in use; the query's destructor
 * resets it, clears its bindings and frees the flag, while a one-use statement is finalized
 * instead. Every engine failure goes through Fail, which throws SqlError with the engine's
 * message. SqlSavepoint wraps a unit of work in a named savepoint and rolls it back in its
 * destructor unless Commit released it.
 */
#include "core/library/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "core/text/strings.h"

namespace miravon {

SqlQuery::SqlQuery(SqlConnection* connection, sqlite3_stmt* statement, bool* in_use) noexcept
    : connection_(connection), statement_(statement), in_use_(in_use) {}

// The moved-from query keeps its connection but loses the statement and the flag, so only one
// destructor resets or finalizes the statement.
SqlQuery::SqlQuery(SqlQuery&& other) noexcept
    : connection_(other.connection_),
      statement_(std::exchange(other.statement_, nullptr)),
      in_use_(std::exchange(other.in_use_, nullptr)) {}

SqlQuery::~SqlQuery() {
  if (statement_ == nullptr)
    return;
  // Resetting also rewinds a statement left mid-step by a thrown error, so the cached copy is
  // ready for the next Query.
  if (in_use_ != nullptr) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    *in_use_ = false;
  } else {
    sqlite3_finalize(statement_);
  }
}

SqlQuery& SqlQuery::Bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(statement_, index, value);
  if (rc != SQLITE_OK)
    connection_->Fail(rc);
  return *this;
}

SqlQuery& SqlQuery::Bind(int index, std::string_view text) {
  // An empty view may carry a null pointer, which SQLite would store as NULL: bind "" instead.
  const char* bytes = text.empty() ? "" : text.data();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
  const int rc =
      sqlite3_bind_text64(statement_, index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK)
    connection_->Fail(rc);
  return *this;
}

bool SqlQuery::Step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  // Fail is [[noreturn]], so control never falls off the end of Step.
  connection_->Fail(rc);
}

void SqlQuery::Run() {
  while (Step()) {
  }
}

std::int64_t SqlQuery::Int64(int column) const noexcept {
  return sqlite3_column_int64(statement_, column);
}

std::int32_t SqlQuery::Int32(int column) const noexcept {
  using Limits = std::numeric_limits<std::int32_t>;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(Int64(column), Limits::min(), Limits::max()));
}

std::string_view SqlQuery::Text(int column) const noexcept {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (bytes == nullptr)
    return {};
  return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

SqlConnection::SqlConnection(const std::string& path, OpenMode mode) {
  const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::kCreate ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // When the engine still returned a handle, the handle holds the message and must be closed;
    // without one, the code's generic text is used.
    const std::string text = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqlError(rc, text);
  }
  // Extended codes give SqlError finer codes, and the busy timeout retries a locked database for
  // up to 2000 ms before a step fails.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);
}

SqlConnection::~SqlConnection() {
  for (auto& [sql, cached] : cache_)
    sqlite3_finalize(cached.statement);
  sqlite3_close_v2(db_);
}

void SqlConnection::Exec(const std::string& sql) {
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    Fail(rc);
}

sqlite3_stmt* SqlConnection::Prepare(std::string_view sql, bool persistent) {
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                    persistent ? SQLITE_PREPARE_PERSISTENT : 0, &statement, &tail);
  if (rc != SQLITE_OK)
    Fail(rc);
  if (statement == nullptr)
    throw SqlError(SQLITE_MISUSE, "the statement text is empty");
  // tail points just past the first statement. "SELECT 1 ;" passes, but "SELECT 1; SELECT 2" is
  // refused, and the statement already prepared is finalized.
  const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  const std::string_view trimmed = TrimBlanks(rest);
  if (!trimmed.empty() && trimmed != ";") {
    sqlite3_finalize(statement);
    throw SqlError(SQLITE_MISUSE, "only one statement may be run at a time");
  }
  return statement;
}

SqlQuery SqlConnection::Query(std::string_view sql) {
  auto found = cache_.find(std::string(sql));
  if (found == cache_.end()) {
    found = cache_.emplace(std::string(sql), Cached{Prepare(sql, true), false}).first;
  }
  // A statement already running (a nested use of the same text) gets a fresh copy.
  if (found->second.in_use)
    return SqlQuery(this, Prepare(sql, false), nullptr);
  found->second.in_use = true;
  return SqlQuery(this, found->second.statement, &found->second.in_use);
}

SqlQuery SqlConnection::QueryOnce(std::string_view sql) {
  return SqlQuery(this, Prepare(sql, false), nullptr);
}

std::int64_t SqlConnection::Changes() const noexcept {
  return sqlite3_changes64(db_);
}

bool SqlConnection::InTransaction() const noexcept {
  return sqlite3_get_autocommit(db_) == 0;
}

std::string SqlConnection::ErrorText() const {
  return sqlite3_errmsg(db_);
}

void SqlConnection::Fail(int code) const {
  const char* text = sqlite3_errmsg(db_);
  throw SqlError(code, text != nullptr ? text : sqlite3_errstr(code));
}

// The savepoint statements are prepared once: a batch of many small operations runs them for
// each operation.
SqlSavepoint::SqlSavepoint(SqlConnection& connection)
    : connection_(connection), outermost_(!connection.InTransaction()) {
  // outermost_ records that no transaction was open. In that case SAVEPOINT itself begins the
  // transaction, and the final RELEASE commits it.
  connection_.Query("SAVEPOINT miravon_step").Run();
}

SqlSavepoint::~SqlSavepoint() {
  if (done_)
    return;
  // The engine may already have rolled the whole transaction back (a full disk, for one);
  // then there is nothing left to undo.
  if (outermost_ && !connection_.InTransaction())
    return;
  try {
    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow to remove
    // it.
    connection_.Query("ROLLBACK TO miravon_step").Run();
    connection_.Query("RELEASE miravon_step").Run();
  } catch (const SqlError&) {
    // When undoing the savepoint fails, an outermost savepoint rolls back the whole transaction it
    // began; an inner one leaves that to its enclosing batch.
    if (outermost_ && connection_.InTransaction()) {
      try {
        connection_.Exec("ROLLBACK");
      } catch (const SqlError&) {
        // Nothing more can be done; the connection reports its state on the next use.
      }
    }
  }
}

void SqlSavepoint::Commit() {
  // If RELEASE throws, done_ stays false and the destructor rolls the work back.
  connection_.Query("RELEASE miravon_step").Run();
  done_ = true;
}

}  // namespace miravon
