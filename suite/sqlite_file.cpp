// SQLite files written directly by the suite.
#include "suite/sqlite_file.h"

#include <sqlite3.h>

#include "platform/base/text.h"
#include "platform/db/error.h"

namespace r08::suite {

using db::DbError;

// Existing mode omits SQLITE_OPEN_CREATE, so opening fails when the file is absent. A failed open
// can still leave a handle, which is closed here. A null handle means SQLite could not allocate
// one. The busy timeout lets a locked database retry for up to five seconds before SQLITE_BUSY.
SqliteFile::SqliteFile(const std::string& path, Mode mode, std::string prefix, const std::string& open_failure)
    : prefix_(std::move(prefix)) {
  const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(open_failure + Abbreviated(path) + ": " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
}

// This undoes a Begin that never reached Commit, for example while an exception unwinds.
SqliteFile::~SqliteFile() {
  if (in_transaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
}

void SqliteFile::Exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw DbError(prefix_ + text);
  }
}

// IMMEDIATE takes the write lock at once, so a competing writer fails here rather than partway
// through. The flag is set only after success.
void SqliteFile::Begin() {
  Exec("BEGIN IMMEDIATE");
  in_transaction_ = true;
}

// A failed COMMIT throws first and leaves the flag set, so the destructor rolls back.
void SqliteFile::Commit() {
  Exec("COMMIT");
  in_transaction_ = false;
}

SqliteStatement::SqliteStatement(SqliteFile& file, const std::string& sql) : file_(file) {
  if (sqlite3_prepare_v2(file.handle(), sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
    throw DbError(file.prefix() + sqlite3_errmsg(file.handle()));
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::Int(int i, long long v) {
  sqlite3_bind_int64(stmt_, i, v);
  return *this;
}

// An id of 0 stands for no reference and is stored as NULL.
SqliteStatement& SqliteStatement::OptionalId(int i, long long v) {
  if (v == 0) {
    sqlite3_bind_null(stmt_, i);
  } else {
    sqlite3_bind_int64(stmt_, i, v);
  }
  return *this;
}

SqliteStatement& SqliteStatement::Real(int i, double v) {
  sqlite3_bind_double(stmt_, i, v);
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as "Q" + std::to_string(n) may
// die after the call.
SqliteStatement& SqliteStatement::Text(int i, const char* v) {
  if (v) {
    sqlite3_bind_text(stmt_, i, v, -1, SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(stmt_, i);
  }
  return *this;
}

SqliteStatement& SqliteStatement::Blob(int i, const std::string& v) {
  sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  return *this;
}

// The statement is reset and its bindings cleared before the result is checked, so it stays
// reusable for the next row even after a failure. SQLITE_ROW is accepted, and only the first row
// is stepped.
void SqliteStatement::Run() {
  const int rc = sqlite3_step(stmt_);
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw DbError(file_.prefix() + sqlite3_errmsg(file_.handle()));
}

// This returns column 0 of the first row. An empty result (SQLITE_DONE) also throws. The message
// is read before the reset.
long long SqliteStatement::Single() {
  const int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_ROW) {
    std::string message = sqlite3_errmsg(file_.handle());
    sqlite3_reset(stmt_);
    throw DbError(file_.prefix() + message);
  }
  const long long v = sqlite3_column_int64(stmt_, 0);
  sqlite3_reset(stmt_);
  return v;
}

}  // namespace r08::suite
