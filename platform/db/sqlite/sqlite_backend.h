// The embedded backend: an SQLite database file that plays the suite's server. Statements in
// Oracle's dialect go through the OracleAdapter; the server's own objects (users, role, packages)
// are installed by a session set-up that the suite supplies.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/backend.h"
#include "platform/db/error.h"
#include "platform/db/sqlite/oracle_adapter.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace r08::db::sqlite {

// A column of the statement's current row as the client gets it: an empty text is NULL, as on
// the server.
Value ColumnValue(sqlite3_stmt* stmt, int column);

class SqliteBackend;

// A statement's SYSDATE: one value for the whole statement, read from the clock when the
// statement first asks for it (most statements never do), plus the connection's offset.
struct StatementClock {
  double offset_days = 0;  // kClockOffsetParam
  bool read = true;        // until the first statement: the day zero
  double time = 0;
};

// Runs once per connect, after the file is open and the Oracle functions are registered:
// checks the login, registers the server's routines, creates per-session objects. Raising
// DbError refuses the connection.
using SessionSetup = std::function<void(SqliteBackend&, const ParamList&)>;

// The server's own text for a statement it knows a faster way to answer: given the client's
// Oracle text, another Oracle text with the same result, or an empty text to run it as sent.
using StatementTranslator = std::function<std::string(const std::string& oracle_sql)>;

class SqliteBackend : public Backend {
 public:
  explicit SqliteBackend(SessionSetup setup = {});
  ~SqliteBackend() override;

  void Open(const ParamList& params) override;
  void Close() override;
  bool IsOpen() const override { return db_ != nullptr; }
  RowSet Execute(const std::string& sql, const std::vector<BoundParam>& params) override;
  // The sets one by one, each its own statement (its own clock, its own failure), on one
  // prepared statement bound again for each set. In autocommit each set commits alone, except
  // that sets writing only the session's own temporary tables share one transaction.
  void ExecuteBatch(const std::string& sql, const std::vector<std::vector<BoundParam>>& sets,
                    std::vector<std::string>* errors) override;
  // One read transaction (BEGIN ... COMMIT) with writes refused as the server refuses them
  // (query_only). In the file's rollback-journal mode, other connections' writes wait for its
  // end; in WAL mode they go on and this one keeps reading its snapshot.
  void BeginReadOnly() override;
  void EndReadOnly(bool commit) override;

  sqlite3* handle() { return db_; }
  OracleAdapter& adapter() { return adapter_; }
  // State that the session set-up keeps for its routines; freed with the session.
  void SetSessionData(std::shared_ptr<void> data) { session_data_ = std::move(data); }

  // Counts the client's statements (Execute) from the open; it changes with each statement,
  // so the server's routines can keep what they read for one statement.
  std::uint64_t statement_serial() const { return statement_serial_; }
  // Counts the queries that set-up code and the server's routines ran (QueryRaw, QueryEach).
  std::uint64_t server_queries() const { return server_queries_; }

  // Installs the server's translations (set-up code); the client's text stays what it sent.
  void SetStatementTranslator(StatementTranslator translator) {
    translator_ = std::move(translator);
    rewrites_.clear();
  }
  // Called when a read-only transaction ends (EndReadOnly), before it commits or rolls back: what
  // the server kept for the snapshot may go.
  void SetSnapshotEndHook(std::function<void()> hook) { snapshot_end_ = std::move(hook); }
  // Counts the client's statements that ran as the server's own text.
  std::uint64_t translated_statements() const { return translated_statements_; }

  // Runs SQLite SQL directly (no adapter, no parameters); for set-up code.
  void ExecRaw(const std::string& sql);
  // The session's authorizer (as sqlite3_set_authorizer takes it). The backend watches which
  // tables a statement writes through an authorizer of its own that asks this one first.
  using Authorizer = int (*)(void*, int, const char*, const char*, const char*, const char*);
  void SetAuthorizer(Authorizer authorize, void* data) {
    authorize_ = authorize;
    authorize_data_ = data;
  }
  // Runs SQLite SQL with positional values; returns the rows. For set-up code and routines.
  RowSet QueryRaw(const std::string& sql, const std::vector<Value>& values = {});
  // Runs SQLite SQL with the given values bound in order and hands each row, as the engine
  // keeps it, to `row`. For routines that keep the engine's own values.
  void QueryEach(const std::string& sql, const std::vector<sqlite3_value*>& values,
                 const std::function<void(sqlite3_stmt*)>& row);
  void QueryEach(const std::string& sql, const std::vector<Value>& values,
                 const std::function<void(sqlite3_stmt*)>& row);

 private:
  class Lease;
  // Where a statement makes SQLite convert a value to a number.
  struct NumericUses {
    std::set<int> parameters;   // indexes of bound parameters
    bool text_literal = false;  // a literal text that is no number
  };
  // From the bytecode of `stmt`, prepared and reset, listed in EXPLAIN mode.
  NumericUses AnalyseNumericUses(sqlite3_stmt* stmt);
  RowSet Run(const std::string& sql, const std::vector<BoundParam>& params);
  // Binds `params` to `stmt` (prepared from `sql`, reset) and steps it to its end.
  RowSet Step(sqlite3_stmt* stmt, const std::string& sql, const std::vector<BoundParam>& params);
  void LearnColumnTypes();
  void EnforceDeclaredLengths();
  static int Authorize(void* self, int action, const char* a1, const char* a2, const char* a3, const char* a4);
  // Prepares `sql`; when it writes a table whose length checks are not made yet, makes them first.
  // *keep is false for a statement that must not be kept for later (its checks could not be made).
  sqlite3_stmt* PrepareChecked(const std::string& sql, bool* keep);
  // The CREATE TEMP TRIGGER statements that check the declared lengths of one table.
  std::string LengthTriggers(const std::string& schema, const std::string& table, std::vector<std::string>* names);
  // Checks made inside a transaction go with its rollback: puts their tables back to be checked.
  void RecheckRolledBack();
  // Whether the SQLite statement writes only the session's temporary tables, none of them with a
  // trigger other than the length checks or with a foreign key.
  bool WritesOnlyOwnTables(const std::string& statement);
  bool FileEmptied();

  SessionSetup setup_;
  sqlite3* db_ = nullptr;
  std::string path_;  // the database file, named in errors
  OracleAdapter adapter_;
  std::shared_ptr<void> session_data_;
  StatementClock clock_;
  std::uint64_t statement_serial_ = 0;
  std::uint64_t server_queries_ = 0;
  std::uint64_t translated_statements_ = 0;
  StatementTranslator translator_;
  std::function<void()> snapshot_end_;
  bool unordered_luck_ = false;  // kReverseUnorderedEnv
  long long schema_objects_ = 0;  // in the file when the session opened
  std::map<std::string, FieldType> column_types_;
  Authorizer authorize_ = nullptr;
  void* authorize_data_ = nullptr;
  using TableKey = std::pair<std::string, std::string>;  // schema, table
  std::set<TableKey> unchecked_;                          // tables of the connect without their checks yet
  std::vector<TableKey>* written_ = nullptr;              // while preparing: the tables written
  struct Provisional {
    TableKey table;
    std::vector<std::string> triggers;
  };
  std::vector<Provisional> provisional_;  // checks made inside a transaction still open or unverified
  int length_triggers_ = 0;
  bool read_only_ = false;  // in BeginReadOnly's transaction
  std::multimap<std::string, sqlite3_stmt*> idle_;              // prepared statements not in use
  std::map<std::string, NumericUses> numeric_uses_;           // SQLite statement -> its numeric uses
  struct Rewritten {
    std::vector<std::string> statements;  // SQLite statements
    bool translated = false;              // from the server's own text
  };
  const Rewritten& RewrittenFor(const std::string& sql);
  // A failure, told as the file emptied under the session when that is what happened.
  DbError Explained(const DbError& e);
  std::map<std::string, Rewritten> rewrites_;  // Oracle text -> SQLite statements  // upper-case column name -> shared type
};

// Environment switch for test runs: with "1", every connection reverses the order of rows that
// no ORDER BY orders (SQLite's reverse_unordered_selects) and ignores the ORDER BY of subqueries,
// whose order the server does not keep either.
inline constexpr const char* kReverseUnorderedEnv = "R08_SQLITE_REVERSE_UNORDERED";

// Connection parameter: hours added to the clock of the server the engine plays (SYSDATE).
inline constexpr const char* kClockOffsetParam = "SERVER CLOCK OFFSET HOURS";

// The server that the embedded engine plays for the module's own connections. The data module
// does not know it: the program that composes the module (its start-up, the r08 command, the
// tests, the benchmarks) registers it once, before the first connect. Empty until then.
void RegisterEmbeddedServer(SessionSetup setup);
SessionSetup EmbeddedServer();

// Registers NVL, DECODE, LPAD, RPAD, TRUNC, TO_CHAR, TO_NUMBER, TO_DATE, ORA_LISTAGG,
// ORA_SYSDATE, ORA_USER (the connection's user) and ORA_CHECK_LENGTH on a database handle,
// and replaces LIKE, UPPER and LOWER with the server's (case-sensitive LIKE; UPPER and LOWER
// change accented letters too). SYSDATE reads *clock, which the caller marks unread at the start
// of each statement.
void RegisterOracleFunctions(sqlite3* db, const std::string& user, StatementClock* clock);
// ORA_CHECK_LENGTH(table, column, maximum, in_characters, value) raises ORA-12899 when the
// value is longer than its column allows.
constexpr const char* kCheckLengthFunction = "ORA_CHECK_LENGTH";
// The local date and time to whole seconds, as a statement's SYSDATE.
double StatementTimeNow();

// The declared column type ("NUMBER(8)", "DATE", "VARCHAR2(40)", ...) as a field type.
FieldType FieldTypeFromDeclared(const std::string& declared);
// The length of a declared text type: VARCHAR2(n [BYTE|CHAR]), VARCHAR(n), CHAR(n) count bytes
// unless CHAR is given; NVARCHAR2(n) and NCHAR(n) count characters. False for other types.
bool DeclaredTextLength(const std::string& declared, int* maximum, bool* in_characters);

// Frees what SQLite keeps for the whole process (its static mutexes, whose critical sections
// live inside the module's image, the page cache, the memory statistics). For a module that is
// being unloaded, after its connections closed; a later connection starts SQLite again.
void ShutdownEngine();

}  // namespace r08::db::sqlite
