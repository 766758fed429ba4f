// The suite's direct access to its SQLite file, for the writers that need no session (the new
// database's schema and catalog, the demo day): an open file with its transaction, and prepared
// statements bound by position and reused.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace r08::suite {

// Every failure raises db::DbError with its text after `prefix` (e.g. "Demo data: ").
class SqliteFile {
 public:
  enum class Mode { Existing, Create };
  // A file that cannot be opened raises "<open_failure><path>: <reason>".
  SqliteFile(const std::string& path, Mode mode, std::string prefix, const std::string& open_failure);
  ~SqliteFile();  // rolls back a transaction still open
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  sqlite3* handle() const { return db_; }
  const std::string& prefix() const { return prefix_; }
  // Runs one or more statements without parameters.
  void Exec(const std::string& sql);
  void Begin();  // BEGIN IMMEDIATE
  void Commit();

 private:
  sqlite3* db_ = nullptr;
  std::string prefix_;
  bool in_transaction_ = false;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteFile& file, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& Int(int i, long long v);
  // 0 stands for NULL in optional references.
  SqliteStatement& OptionalId(int i, long long v);
  SqliteStatement& Real(int i, double v);
  // nullptr binds NULL.
  SqliteStatement& Text(int i, const char* v);
  SqliteStatement& Text(int i, const std::string& v) { return Text(i, v.c_str()); }
  SqliteStatement& Blob(int i, const std::string& v);
  // Runs the statement and clears its values for the next run.
  void Run();
  // The first column of the first row as an integer; no row is an error.
  long long Single();

 private:
  SqliteFile& file_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace r08::suite
