// SQLite backend: opens the database file, adapts each Oracle statement, binds by name,
// fetches typed rows.
#include "platform/db/sqlite/sqlite_backend.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/db/sql_lexer.h"

namespace r08::db::sqlite {
namespace {

constexpr int kLockWaitMs = 5000;

// An engine error as the server reports one: an ORA code, what failed and, for faults of the
// file itself, which database file. SQLite's own texts carry neither ("database is locked",
// "file is not a database"). A text that already carries a server code (the suite's routines
// raise those) passes unchanged. Echoed texts are cut short, so no message grows with its input.
DbError EngineError(int rc, const std::string& text, const std::string& file) {
  const std::string detail = Abbreviated(text, 300);
  if (text.rfind("ORA-", 0) == 0 || text.rfind("PLS-", 0) == 0) {
    // The server's own error text; a table of the server that read a file damaged or changed
    // under the session passes the engine's code on, and the session is lost as below.
    const int code = rc & 0xFF;
    return DbError(detail, std::atoi(text.c_str() + 4),
                   code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_SCHEMA);
  }
  const std::string in_file = "the database file " + Abbreviated(file, 120);
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DbError("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired (" + in_file +
                         " is locked by another session; gave up after " + std::to_string(kLockWaitMs / 1000) + " s)",
                     54);
    // The file damaged or changed under the session: the session is lost (the connection
    // reopens it at the next command).
    case SQLITE_NOTADB:
      return DbError("ORA-12154: TNS:could not resolve the connect identifier specified (" + in_file +
                         ": " + detail + ")",
                     12154, true);
    case SQLITE_CORRUPT:
      return DbError("ORA-01578: ORACLE data block corrupted (" + in_file + ": " + detail + ")", 1578, true);
    case SQLITE_SCHEMA:
      return DbError("ORA-04068: existing state of packages has been discarded (" + in_file +
                         " changed under the session: " + detail + ")",
                     4068, true);
    case SQLITE_READONLY:
      return DbError("ORA-16000: database open for read-only access (" + in_file + ": " + detail + ")", 16000);
    case SQLITE_FULL:
      return DbError("ORA-01653: unable to extend table (" + in_file + ": " + detail + ")", 1653);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      return DbError("ORA-01115: IO error reading block from file (" + in_file + ": " + detail + ")", 1115, true);
    case SQLITE_AUTH:
      return DbError("ORA-01031: insufficient privileges (" + detail + ")", 1031);
    case SQLITE_CONSTRAINT:
      switch (rc) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
          return DbError("ORA-00001: unique constraint violated (" + detail + ")", 1);
        case SQLITE_CONSTRAINT_FOREIGNKEY:
          return DbError("ORA-02291: integrity constraint violated - parent key not found (" + detail + ")", 2291);
        case SQLITE_CONSTRAINT_NOTNULL:
          return DbError("ORA-01400: cannot insert NULL (" + detail + ")", 1400);
        default:
          return DbError("ORA-02290: check constraint violated (" + detail + ")", 2290);
      }
    default:
      break;
  }
  if ((rc & 0xFF) != SQLITE_ERROR) {
    return DbError("ORA-00600: internal error code, arguments: [embedded engine " + std::to_string(rc) + "], [" +
                       detail + "] (" + in_file + ")",
                   600);
  }
  if (Contains(text, "no such table")) return DbError("ORA-00942: table or view does not exist (" + detail + ")", 942);
  if (Contains(text, "no such column") || Contains(text, "no such function")) {
    return DbError("ORA-00904: invalid identifier (" + detail + ")", 904);
  }
  return DbError("ORA-00900: invalid SQL statement (" + detail + ")", 900);
}

// The statement without the ORDER BY clauses of its subqueries (a parenthesis that starts with
// SELECT): the server keeps no such order through the query around it, while SQLite does. The
// ORDER BY of an analytic or aggregate call (OVER (...), WITHIN GROUP (...)) stays.
std::string WithoutSubqueryOrder(const std::string& sql) {
  const std::vector<Token> tokens = Tokenize(sql);
  auto significant = [&](std::size_t i) {
    while (i < tokens.size() && (tokens[i].kind == TokenKind::Space || tokens[i].kind == TokenKind::Comment)) ++i;
    return i;
  };
  std::vector<bool> subquery;  // per open parenthesis
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.text == "(") {
      const std::size_t next = significant(i + 1);
      subquery.push_back(next < tokens.size() && SameName(tokens[next].text, "SELECT"));
    } else if (t.text == ")" && !subquery.empty()) {
      subquery.pop_back();
    } else if (!subquery.empty() && subquery.back() && SameName(t.text, "ORDER")) {
      const std::size_t by = significant(i + 1);
      if (by < tokens.size() && SameName(tokens[by].text, "BY")) {
        // Skip to the parenthesis that closes this subquery.
        int depth = 0;
        std::size_t j = by + 1;
        for (; j < tokens.size(); ++j) {
          if (tokens[j].text == "(") ++depth;
          if (tokens[j].text == ")" && depth-- == 0) break;
        }
        i = j - 1;
        out += " ";
        continue;
      }
    }
    out += t.text;
  }
  return out;
}

DbError EngineError(sqlite3* db, const std::string& file) {
  return EngineError(sqlite3_extended_errcode(db), sqlite3_errmsg(db), file);
}

sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql, const std::string& file) {
  const char* tail = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail) !=
      SQLITE_OK) {
    throw EngineError(db, file);
  }
  if (!stmt) throw DbError("ORA-00900: invalid SQL statement (empty statement)");
  for (; tail && *tail; ++tail) {
    if (*tail != ' ' && *tail != '\n' && *tail != '\r' && *tail != '\t' && *tail != ';') {
      sqlite3_finalize(stmt);
      throw DbError("ORA-00933: SQL command not properly ended (one statement at a time)");
    }
  }
  return stmt;
}

void BindValue(sqlite3_stmt* stmt, int index, const Value& v, const std::string& file) {
  int rc;
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
      rc = sqlite3_bind_null(stmt, index);
      break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
      rc = sqlite3_bind_double(stmt, index, v.AsFloat());
      break;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
      rc = sqlite3_bind_text(stmt, index, v.Bytes().data(), static_cast<int>(v.Bytes().size()),
                             SQLITE_TRANSIENT);
      break;
    case VarType::ByteArray:
      rc = sqlite3_bind_blob(stmt, index, v.Bytes().data(), static_cast<int>(v.Bytes().size()),
                             SQLITE_TRANSIENT);
      break;
    default:
      rc = sqlite3_bind_int64(stmt, index, v.AsInt64());
      break;
  }
  if (rc != SQLITE_OK) throw EngineError(rc, sqlite3_errstr(rc), file);
}

// A text that the server's implicit TO_NUMBER reads: blanks around an optional sign, digits
// with at most one decimal point (at least one digit), an optional exponent.
bool IsOracleNumberText(const std::string& text) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < n; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == exponent) return false;
  }
  return i == n;
}

bool IsTextType(VarType t) { return t == VarType::String || t == VarType::UString || t == VarType::OleStr; }

// Stored text dates ("yyyy-mm-dd[ hh:mm:ss]") read as day numbers.
double TextToDays(const std::string& text) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%*[ T]%d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
    return EncodeDateTime(CivilTime{y, mo, d, h, mi, s});
  }
  throw DbError("ORA-01861: literal does not match format string ('" + Abbreviated(text) + "')", 1861);
}

Value Convert(const Value& raw, FieldType type) {
  if (raw.IsNull()) return raw;
  switch (type) {
    case FieldType::Integer:
      return Value::Int32(raw.AsInteger());
    case FieldType::Largeint:
      return Value::Int64(raw.AsInt64());
    case FieldType::Float:
      return Value::Double(raw.AsFloat());
    case FieldType::DateTime:
      return Value::DateTime(raw.IsText() ? TextToDays(raw.AsString()) : raw.AsFloat());
    case FieldType::String:
      return raw.IsText() ? raw : Value::Text(raw.AsString());
    case FieldType::Blob:
      return raw.type() == VarType::ByteArray ? raw : Value::Blob(raw.AsString());
    case FieldType::Unknown:
      break;
  }
  return raw;
}

}  // namespace

Value ColumnValue(sqlite3_stmt* stmt, int i) {
  // One call on the statement (each one finds the column and checks the statement again), then
  // the value's own accessors.
  sqlite3_value* v = sqlite3_column_value(stmt, i);
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return Value::Int64(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return Value::Double(sqlite3_value_double(v));
    case SQLITE_TEXT:
      // Oracle has no empty text: it is NULL there.
      if (sqlite3_value_bytes(v) == 0) return Value::Null();
      return Value::Text(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                     static_cast<std::size_t>(sqlite3_value_bytes(v))));
    case SQLITE_BLOB: {
      const void* data = sqlite3_value_blob(v);
      return Value::Blob(std::string(static_cast<const char*>(data),
                                     static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    default:
      return Value::Null();
  }
}

FieldType FieldTypeFromDeclared(const std::string& declared) {
  std::string t = UpperName(declared);
  if (t.empty()) return FieldType::Unknown;
  if (t.rfind("DATE", 0) == 0 || t.rfind("TIMESTAMP", 0) == 0) return FieldType::DateTime;
  if (Contains(t, "CHAR") || Contains(t, "TEXT") || Contains(t, "CLOB")) return FieldType::String;
  if (Contains(t, "BLOB") || t.rfind("RAW", 0) == 0) return FieldType::Blob;
  if (t.rfind("NUMBER", 0) == 0 || t.rfind("NUMERIC", 0) == 0 || t.rfind("DECIMAL", 0) == 0) {
    int precision = 0, scale = 0;
    int n = std::sscanf(t.c_str() + t.find_first_of("(") , "(%d,%d)", &precision, &scale);
    if (t.find('(') == std::string::npos || n < 1) return FieldType::Float;
    if (scale > 0) return FieldType::Float;
    if (precision <= 9) return FieldType::Integer;
    if (precision <= 18) return FieldType::Largeint;
    return FieldType::Float;
  }
  if (Contains(t, "INT")) return FieldType::Integer;
  if (Contains(t, "REAL") || Contains(t, "FLOA") || Contains(t, "DOUB")) return FieldType::Float;
  return FieldType::Unknown;
}

bool DeclaredTextLength(const std::string& declared, int* maximum, bool* in_characters) {
  const std::string t = UpperName(declared);
  const std::size_t open = t.find('(');
  if (open == std::string::npos) return false;
  std::string base = t.substr(0, open);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  const bool national = base == "NVARCHAR2" || base == "NCHAR";
  if (!national && base != "VARCHAR2" && base != "VARCHAR" && base != "CHAR") return false;
  int length = 0, used = 0;
  char unit[8] = "";
  if (std::sscanf(t.c_str() + open, "( %d %n", &length, &used) < 1 || length <= 0) return false;
  const char* rest = t.c_str() + open + used;
  if (std::sscanf(rest, "%7[A-Z]", unit) == 1) rest += std::strlen(unit);
  while (*rest == ' ') ++rest;
  if (*rest != ')') return false;
  const std::string u = unit;
  if (!u.empty() && u != "BYTE" && u != "CHAR") return false;
  *maximum = length;
  *in_characters = national || u == "CHAR";
  return true;
}
namespace {
SessionSetup& RegisteredServer() {
  static SessionSetup server;
  return server;
}
}  // namespace

void RegisterEmbeddedServer(SessionSetup setup) { RegisteredServer() = std::move(setup); }

SessionSetup EmbeddedServer() { return RegisteredServer(); }

SqliteBackend::SqliteBackend(SessionSetup setup) : setup_(std::move(setup)) {}

SqliteBackend::~SqliteBackend() { Close(); }

// A prepared statement borrowed from the backend's cache; reset and given back on release.
class SqliteBackend::Lease {
 public:
  Lease(SqliteBackend& backend, const std::string& sql) : backend_(backend), sql_(sql) {
    if (!backend_.provisional_.empty()) backend_.RecheckRolledBack();
    auto it = backend_.idle_.find(sql);
    if (it != backend_.idle_.end()) {
      stmt_ = it->second;
      backend_.idle_.erase(it);
    } else {
      stmt_ = backend_.PrepareChecked(sql, &keep_);
    }
  }
  ~Lease() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (keep_ && backend_.idle_.size() < kMaxIdle) {
      backend_.idle_.emplace(sql_, stmt_);
    } else {
      sqlite3_finalize(stmt_);
    }
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  static constexpr std::size_t kMaxIdle = 128;
  SqliteBackend& backend_;
  std::string sql_;
  sqlite3_stmt* stmt_ = nullptr;
  bool keep_ = true;  // may serve the next statement of the same text
};

void SqliteBackend::Open(const ParamList& params) {
  Close();
  const std::string path = params.Get("Database");
  if (path.empty()) throw DbError("ORA-12162: TNS:net service name is incorrectly specified");
  sqlite3* db = nullptr;
  // A connection is used by one thread at a time (the module's windows run on the host's UI
  // thread), so it takes no lock of its own on every call.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw DbError("ORA-12154: TNS:could not resolve the connect identifier specified (" + Abbreviated(path) +
                      ": " + Abbreviated(detail) + ")",
                  12154);
  }
  db_ = db;
  path_ = path;
  adapter_ = OracleAdapter();
  try {
    sqlite3_busy_timeout(db_, kLockWaitMs);
    // A name in double quotes is a name, as on the server: an unknown one fails instead of
    // being read as a text literal.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // A file that is not a database fails here rather than at the first statement.
    ExecRaw("PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_schema;");
    // For tests: rows that no ORDER BY of the statement itself puts in order come in another
    // order than usual, as the server may return them, so a statement that relies on luck shows.
    const char* reverse = std::getenv(kReverseUnorderedEnv);
    unordered_luck_ = reverse && std::string(reverse) == "1";
    if (unordered_luck_) ExecRaw("PRAGMA reverse_unordered_selects = ON;");
    schema_objects_ = QueryRaw("SELECT count(*) FROM main.sqlite_schema").rows.at(0).at(0).AsInt64();
    RegisterOracleFunctions(db_, UpperName(params.Get("User_Name")), &clock_);
    const std::string offset = params.Get(kClockOffsetParam);
    clock_ = StatementClock{};
    clock_.offset_days = offset.empty() ? 0 : std::strtod(offset.c_str(), nullptr) / 24.0;
    ExecRaw("CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY;");
    LearnColumnTypes();
    authorize_ = nullptr;
    read_only_ = false;
    authorize_data_ = nullptr;
    sqlite3_set_authorizer(db_, &SqliteBackend::Authorize, this);
    if (setup_) setup_(*this, params);
    EnforceDeclaredLengths();
  } catch (const DbError& e) {
    Close();
    throw;
  }
}

// The server types an expression by its operands (NVL of two dates is a date); the embedded
// engine cannot, so a result column without a declared type takes the type that the schema's
// columns of the same name share, when they all agree.
void SqliteBackend::LearnColumnTypes() {
  column_types_.clear();
  std::map<std::string, FieldType> seen;
  std::set<std::string> conflicting;
  // Every column of every table and view in one statement.
  RowSet columns = QueryRaw(
      "SELECT c.name, c.type FROM sqlite_schema s, pragma_table_info(s.name) c "
      "WHERE s.type IN ('table', 'view') AND s.name NOT LIKE 'sqlite_%'");
  for (const Row& column : columns.rows) {
    FieldType type = FieldTypeFromDeclared(column[1].AsString());
    if (type == FieldType::Unknown) continue;
    std::string key = UpperName(column[0].AsString());
    auto it = seen.find(key);
    if (it == seen.end()) {
      seen[key] = type;
    } else if (it->second != type) {
      conflicting.insert(key);
    }
  }
  for (const auto& [name, type] : seen) {
    if (!conflicting.count(name)) column_types_[name] = type;
  }
}

// The server refuses a text longer than its column's declared length (ORA-12899); SQLite stores
// it. Every table of the session, the set-up's temporary ones included, gets triggers that
// check its VARCHAR2(n) and CHAR(n) columns. They are temporary: they live with the session,
// so the file stays plain SQLite for other tools. Parsing them all costs more than the rest of
// the connect, and most sessions write one table or none: a table gets its triggers just before
// the first statement that writes it is prepared.
void SqliteBackend::EnforceDeclaredLengths() {
  unchecked_.clear();
  provisional_.clear();
  length_triggers_ = 0;
  for (const char* schema : {"main", "temp"}) {
    RowSet tables = QueryRaw(std::string("SELECT name FROM ") + schema +
                             ".sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    for (const Row& table : tables.rows) unchecked_.emplace(schema, table[0].AsString());
  }
}

std::string SqliteBackend::LengthTriggers(const std::string& schema, const std::string& table_name,
                                          std::vector<std::string>* names) {
  auto literal = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  auto name = [](const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  };
  std::string when, checks;
  RowSet columns = QueryRaw("PRAGMA " + schema + ".table_info(" + name(table_name) + ")");
  for (const Row& column : columns.rows) {
    int maximum = 0;
    bool in_characters = false;
    if (!DeclaredTextLength(column[2].AsString(), &maximum, &in_characters)) continue;
    const std::string value = "NEW." + name(column[1].AsString());
    when += (when.empty() ? "" : " OR ") +
            (in_characters ? "length(" + value + ")" : "length(CAST(" + value + " AS BLOB))") + " > " +
            std::to_string(maximum);
    checks += std::string(checks.empty() ? "" : ", ") + kCheckLengthFunction + "(" + literal(table_name) + ", " +
              literal(column[1].AsString()) + ", " + std::to_string(maximum) + ", " + (in_characters ? "1" : "0") +
              ", " + value + ")";
  }
  std::string sql;
  if (when.empty()) return sql;
  for (const char* event : {"INSERT", "UPDATE"}) {
    const std::string trigger = "ora_length_" + std::to_string(++length_triggers_);
    names->push_back(trigger);
    sql += "CREATE TEMP TRIGGER " + name(trigger) + " BEFORE " + event + " ON " + name(table_name) + " WHEN " + when +
           " BEGIN SELECT " + checks + "; END;\n";
  }
  return sql;
}

int SqliteBackend::Authorize(void* data, int action, const char* a1, const char* a2, const char* a3,
                             const char* a4) {
  auto* self = static_cast<SqliteBackend*>(data);
  const int answer = self->authorize_ ? self->authorize_(self->authorize_data_, action, a1, a2, a3, a4) : SQLITE_OK;
  if (answer == SQLITE_OK && self->written_ && a1 && a3 && (action == SQLITE_INSERT || action == SQLITE_UPDATE)) {
    self->written_->emplace_back(a3, a1);
  }
  return answer;
}

sqlite3_stmt* SqliteBackend::PrepareChecked(const std::string& sql, bool* keep) {
  *keep = true;
  if (unchecked_.empty()) return Prepare(db_, sql, path_);
  std::vector<TableKey> written;
  written_ = &written;
  sqlite3_stmt* stmt = nullptr;
  try {
    stmt = Prepare(db_, sql, path_);
  } catch (...) {
    written_ = nullptr;
    throw;
  }
  written_ = nullptr;
  // In the read-only snapshot nothing can be created, and the write fails at its step anyway;
  // the statement is not kept, so that it is prepared again, with its checks, once it can write.
  if (read_only_) {
    for (const TableKey& table : written) {
      if (unchecked_.count(table)) *keep = false;
    }
    return stmt;
  }
  std::string triggers;
  std::vector<Provisional> made;
  for (const TableKey& table : written) {
    auto it = unchecked_.find(table);
    if (it == unchecked_.end()) continue;
    Provisional p{table, {}};
    triggers += LengthTriggers(table.first, table.second, &p.triggers);
    made.push_back(std::move(p));
    unchecked_.erase(it);
  }
  if (triggers.empty()) return stmt;
  sqlite3_finalize(stmt);
  const bool in_transaction = !sqlite3_get_autocommit(db_);
  try {
    ExecRaw(triggers);
  } catch (...) {
    for (const Provisional& p : made) unchecked_.insert(p.table);
    throw;
  }
  if (in_transaction) provisional_.insert(provisional_.end(), made.begin(), made.end());
  return Prepare(db_, sql, path_);
}

// Triggers made inside a transaction vanish with its rollback (or a rollback to an earlier
// savepoint); statements kept prepared would then be prepared again without them. Once the
// transaction has ended with them in place, they stay.
void SqliteBackend::RecheckRolledBack() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT 1 FROM temp.sqlite_schema WHERE type = 'trigger' AND name = ?", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return;
  }
  bool lost = false;
  for (auto it = provisional_.begin(); it != provisional_.end();) {
    bool present = true;
    for (const std::string& trigger : it->triggers) {
      sqlite3_bind_text(stmt, 1, trigger.c_str(), static_cast<int>(trigger.size()), SQLITE_TRANSIENT);
      present = present && sqlite3_step(stmt) == SQLITE_ROW;
      sqlite3_reset(stmt);
    }
    if (present) {
      ++it;
      continue;
    }
    unchecked_.insert(it->table);
    it = provisional_.erase(it);
    lost = true;
  }
  sqlite3_finalize(stmt);
  if (lost) {
    for (auto& [text, idle] : idle_) sqlite3_finalize(idle);
    idle_.clear();
  }
  if (sqlite3_get_autocommit(db_)) provisional_.clear();
}

// Where SQLite turns a value into a number, the server would too: a text that is not a number
// raises ORA-01722 there, where SQLite compares it as text (a number column "= 'ab'" is merely
// false). The statement's program tells where: registers given numeric affinity (Affinity and
// MakeRecord with C, D or E; comparisons whose affinity is numeric; rowid seeks), traced back to
// the bound parameters (Variable) and text literals (String8) loaded into them. SQLite's
// comparisons between a number and an expression without affinity (n + 0 > 'ab') convert
// nothing and are not seen here.
SqliteBackend::NumericUses SqliteBackend::AnalyseNumericUses(sqlite3_stmt* prepared) {
  NumericUses uses;
#if SQLITE_VERSION_NUMBER >= 3043000
  // The statement's own program listed as EXPLAIN would list it, without preparing it again.
  if (sqlite3_stmt_explain(prepared, 1) != SQLITE_OK) return uses;
  struct BackToNormal {
    sqlite3_stmt* stmt;
    ~BackToNormal() {
      sqlite3_reset(stmt);
      sqlite3_stmt_explain(stmt, 0);
    }
    sqlite3_stmt* get() const { return stmt; }
  } stmt{prepared};
#else
  // An SQLite without sqlite3_stmt_explain (the system's, in the fuzz build): the program of the
  // statement prepared again under EXPLAIN.
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, (std::string("EXPLAIN ") + sqlite3_sql(prepared)).c_str(), -1, &raw, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(raw);
    return uses;  // the statement itself fails with its own error
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
#endif
  std::map<int, int> parameter_of;          // register -> parameter index
  std::map<int, std::string> literal_of;    // register -> text literal
  std::vector<std::pair<int, int>> copies;  // source, destination
  std::vector<int> numeric;                 // registers given numeric affinity
  const auto numeric_affinity = [](char a) { return a == 'C' || a == 'D' || a == 'E'; };
  bool first = true;
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    // Trigger programs follow the statement's own, numbered from 0 again with registers of their
    // own: they are the schema's, not the statement's.
    if (!first && sqlite3_column_int(stmt.get(), 0) == 0) break;
    first = false;
    // The opcode and P4 as the engine keeps them: most opcodes are none of those looked at.
    const unsigned char* op_text = sqlite3_column_text(stmt.get(), 1);
    const std::string_view op = op_text ? reinterpret_cast<const char*>(op_text) : "";
    const int p1 = sqlite3_column_int(stmt.get(), 2), p2 = sqlite3_column_int(stmt.get(), 3),
              p3 = sqlite3_column_int(stmt.get(), 4), p5 = sqlite3_column_int(stmt.get(), 6);
    const unsigned char* p4_text = sqlite3_column_text(stmt.get(), 5);
    const std::string_view p4 = p4_text ? reinterpret_cast<const char*>(p4_text) : "";
    if (op == "Variable") {
      parameter_of[p2] = p1;
    } else if (op == "String8") {
      literal_of[p2] = std::string(p4);
    } else if (op == "SCopy") {
      copies.emplace_back(p1, p2);
    } else if (op == "Copy") {
      for (int k = 0; k <= p3; ++k) copies.emplace_back(p1 + k, p2 + k);
    } else if (op == "Affinity" || op == "MakeRecord") {
      for (int k = 0; k < p2 && k < static_cast<int>(p4.size()); ++k) {
        if (numeric_affinity(p4[k])) numeric.push_back(p1 + k);
      }
    } else if (op == "Eq" || op == "Ne" || op == "Lt" || op == "Le" || op == "Gt" || op == "Ge") {
      const int affinity = p5 & 0x47;  // SQLITE_AFF_MASK: 0x43 numeric, 0x44 integer, 0x45 real
      if (affinity >= 0x43 && affinity <= 0x45) {
        numeric.push_back(p1);
        numeric.push_back(p3);
      }
    } else if (op == "SeekRowid") {
      numeric.push_back(p3);
    } else if (op == "MustBeInt") {
      numeric.push_back(p1);
    }
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& [from, to] : copies) {
      if (parameter_of.count(from)) parameter_of[to] = parameter_of[from];
      if (literal_of.count(from)) literal_of[to] = literal_of[from];
    }
  }
  for (int r : numeric) {
    if (auto p = parameter_of.find(r); p != parameter_of.end()) uses.parameters.insert(p->second);
    if (auto l = literal_of.find(r); l != literal_of.end() && !l->second.empty() && !IsOracleNumberText(l->second)) {
      uses.text_literal = true;
    }
  }
  return uses;
}

void SqliteBackend::Close() {
  path_.clear();
  numeric_uses_.clear();
  unchecked_.clear();
  provisional_.clear();
  for (auto& [sql, stmt] : idle_) sqlite3_finalize(stmt);
  idle_.clear();
  rewrites_.clear();
  // The server's hooks belong to the session that installed them.
  translator_ = {};
  snapshot_end_ = {};
  session_data_.reset();
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void SqliteBackend::ExecRaw(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw EngineError(sqlite3_extended_errcode(db_), text, path_);
  }
}

void SqliteBackend::QueryEach(const std::string& sql, const std::vector<sqlite3_value*>& values,
                              const std::function<void(sqlite3_stmt*)>& row) {
  if (!db_) throw DbError("ORA-03114: not connected to ORACLE");
  ++server_queries_;
  Lease stmt(*this, sql);
  for (std::size_t i = 0; i < values.size(); ++i) sqlite3_bind_value(stmt.get(), static_cast<int>(i) + 1, values[i]);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) row(stmt.get());
  if (rc != SQLITE_DONE) throw EngineError(db_, path_);
}

void SqliteBackend::QueryEach(const std::string& sql, const std::vector<Value>& values,
                              const std::function<void(sqlite3_stmt*)>& row) {
  if (!db_) throw DbError("ORA-03114: not connected to ORACLE");
  ++server_queries_;
  Lease stmt(*this, sql);
  for (std::size_t i = 0; i < values.size(); ++i) BindValue(stmt.get(), static_cast<int>(i) + 1, values[i], path_);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) row(stmt.get());
  if (rc != SQLITE_DONE) throw EngineError(db_, path_);
}

RowSet SqliteBackend::QueryRaw(const std::string& sql, const std::vector<Value>& values) {
  if (!db_) throw DbError("ORA-03114: not connected to ORACLE");
  ++server_queries_;
  Lease stmt(*this, sql);
  for (std::size_t i = 0; i < values.size(); ++i) BindValue(stmt.get(), static_cast<int>(i) + 1, values[i], path_);
  RowSet out;
  int columns = sqlite3_column_count(stmt.get());
  for (int i = 0; i < columns; ++i) out.fields.push_back(FieldDef{sqlite3_column_name(stmt.get(), i), FieldType::Unknown});
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    Row row;
    for (int i = 0; i < columns; ++i) row.push_back(ColumnValue(stmt.get(), i));
    out.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw EngineError(db_, path_);
  return out;
}

const SqliteBackend::Rewritten& SqliteBackend::RewrittenFor(const std::string& sql) {
  auto cached = rewrites_.find(sql);
  if (cached == rewrites_.end()) {
    if (rewrites_.size() > 256) rewrites_.clear();
    const std::string translated = translator_ ? translator_(sql) : std::string();
    const std::string& text = translated.empty() ? sql : translated;
    cached = rewrites_
                 .emplace(sql, Rewritten{adapter_.Rewrite(unordered_luck_ ? WithoutSubqueryOrder(text) : text),
                                         !translated.empty()})
                 .first;
  }
  return cached->second;
}

DbError SqliteBackend::Explained(const DbError& e) {
  if (!e.session_lost() && FileEmptied()) {
    return DbError(std::string(e.what()) + " (the database file " + Abbreviated(path_, 120) +
                       " lost its tables under the session)",
                   e.native_code(), true);
  }
  return e;
}

RowSet SqliteBackend::Execute(const std::string& sql, const std::vector<BoundParam>& params) {
  if (!db_) throw DbError("ORA-03114: not connected to ORACLE");
  RowSet result;
  clock_.read = false;
  ++statement_serial_;
  const Rewritten& rewritten = RewrittenFor(sql);
  if (rewritten.translated) ++translated_statements_;
  const std::vector<std::string> statements = rewritten.statements;
  try {
    for (const std::string& statement : statements) result = Run(statement, params);
  } catch (const DbError& e) {
    throw Explained(e);
  }
  return result;
}

void SqliteBackend::ExecuteBatch(const std::string& sql, const std::vector<std::vector<BoundParam>>& sets,
                                 std::vector<std::string>* errors) {
  if (!db_ || sets.size() < 2) return Backend::ExecuteBatch(sql, sets, errors);
  std::string statement;
  try {
    const Rewritten& rewritten = RewrittenFor(sql);
    if (rewritten.translated || rewritten.statements.size() != 1) return Backend::ExecuteBatch(sql, sets, errors);
    statement = rewritten.statements[0];
  } catch (const DbError&) {
    return Backend::ExecuteBatch(sql, sets, errors);  // each set fails as it would alone
  }
  // Sets that write only the session's own temporary tables, with no trigger of their own that
  // could see the transaction and no foreign key, go in one transaction: nothing outside the
  // session sees those tables, so only the commits per set are saved. Should that transaction
  // be lost (the engine rolls it back on a failure of the file or of memory) or fail to commit,
  // it is rolled back and the sets run again one by one. The transaction starts before the
  // statement is taken, so that nothing changes the schema between its preparation and its run.
  bool together = sqlite3_get_autocommit(db_) && !read_only_ && WritesOnlyOwnTables(statement);
  if (together) {
    try {
      ExecRaw("SAVEPOINT ora_batch;");
    } catch (const DbError&) {
      together = false;
    }
  }
  std::optional<Lease> stmt;
  const auto take = [&] {
    try {
      stmt.emplace(*this, statement);
      return true;
    } catch (const DbError&) {
      return false;
    }
  };
  const auto run_sets = [&](bool in_transaction) {
    if (errors) errors->assign(sets.size(), std::string());
    std::optional<DbError> first;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      clock_.read = false;
      ++statement_serial_;
      try {
        Step(stmt->get(), statement, sets[i]);
      } catch (const DbError& e) {
        if (in_transaction && sqlite3_get_autocommit(db_)) return false;
        const DbError told = Explained(e);
        if (errors) (*errors)[i] = told.what();
        if (!first) first = told;
      }
      sqlite3_reset(stmt->get());
      sqlite3_clear_bindings(stmt->get());
    }
    if (in_transaction) {
      try {
        ExecRaw("RELEASE ora_batch;");
      } catch (const DbError&) {
        return false;
      }
    }
    if (first && !errors) throw *first;
    return true;
  };
  if (together) {
    if (take() && run_sets(true)) return;
    // Whatever the transaction did goes, checks made in it included: the statement is taken
    // again, after the rollback.
    stmt.reset();
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
  }
  if (!take()) return Backend::ExecuteBatch(sql, sets, errors);
  run_sets(false);
}

bool SqliteBackend::WritesOnlyOwnTables(const std::string& statement) {
  std::vector<TableKey> written;
  written_ = &written;
  sqlite3_stmt* prepared = nullptr;
  const int rc = sqlite3_prepare_v2(db_, statement.c_str(), static_cast<int>(statement.size()), &prepared, nullptr);
  written_ = nullptr;
  sqlite3_finalize(prepared);
  if (rc != SQLITE_OK || written.empty()) return false;
  try {
    for (const TableKey& table : written) {
      if (table.first != "temp") return false;
      const RowSet others = QueryRaw(
          "SELECT 1 FROM temp.sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 AND name NOT LIKE "
          "'ora\\_length\\_%' ESCAPE '\\' UNION ALL SELECT 1 FROM pragma_foreign_key_list(?1, 'temp')",
          {Value::Text(table.second)});
      if (!others.rows.empty()) return false;
    }
  } catch (const DbError&) {
    return false;
  }
  return true;
}

// A file emptied or replaced by an empty one under the open session reads as a database without
// tables: every statement then fails as if its tables did not exist.
bool SqliteBackend::FileEmptied() {
  if (!db_ || schema_objects_ == 0) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM main.sqlite_schema", -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return false;  // a locked file, for instance: nothing is known about its tables
  }
  const bool empty = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int64(stmt, 0) == 0;
  sqlite3_finalize(stmt);
  return empty;
}

RowSet SqliteBackend::Run(const std::string& sql, const std::vector<BoundParam>& params) {
  Lease stmt(*this, sql);
  return Step(stmt.get(), sql, params);
}

RowSet SqliteBackend::Step(sqlite3_stmt* prepared, const std::string& sql, const std::vector<BoundParam>& params) {
  auto uses = numeric_uses_.find(sql);
  if (uses == numeric_uses_.end()) {
    if (numeric_uses_.size() > 256) numeric_uses_.clear();
    uses = numeric_uses_.emplace(sql, AnalyseNumericUses(prepared)).first;
  }
  struct Borrowed {
    sqlite3_stmt* stmt;
    sqlite3_stmt* get() const { return stmt; }
  } stmt{prepared};
  if (uses->second.text_literal) throw DbError("ORA-01722: invalid number", 1722);
  const int count = sqlite3_bind_parameter_count(stmt.get());
  for (int i = 1; i <= count; ++i) {
    const char* raw_name = sqlite3_bind_parameter_name(stmt.get(), i);
    if (!raw_name || raw_name[0] != ':') {
      throw DbError("ORA-01036: illegal variable name/number (only :name markers are supported)");
    }
    std::string name = raw_name + 1;
    const BoundParam* found = nullptr;
    for (const BoundParam& p : params) {
      if (SameName(p.name, name)) {
        found = &p;
        break;
      }
    }
    if (!found) throw DbError("ORA-01008: not all variables bound (:" + Abbreviated(name) + ")", 1008);
    const Value& value = found->value;
    if (IsTextType(value.type())) {
      // The server has no empty text: bound, it is NULL ('' > x, '' = '' are not true).
      if (value.Bytes().empty()) {
        BindValue(stmt.get(), i, Value::Null(), path_);
        continue;
      }
      if (uses->second.parameters.count(i) && !IsOracleNumberText(value.Bytes())) {
        throw DbError("ORA-01722: invalid number", 1722);
      }
    }
    BindValue(stmt.get(), i, value, path_);
  }

  RowSet out;
  const int columns = sqlite3_column_count(stmt.get());
  for (int i = 0; i < columns; ++i) {
    const char* declared = sqlite3_column_decltype(stmt.get(), i);
    out.fields.push_back(FieldDef{sqlite3_column_name(stmt.get(), i),
                                  FieldTypeFromDeclared(declared ? declared : "")});
    // Columns without a declared type (expressions) take the type the schema's columns of that
    // name share, if they do.
    FieldDef& f = out.fields.back();
    if (f.type == FieldType::Unknown) {
      auto known = column_types_.find(UpperName(f.name));
      if (known != column_types_.end()) f.type = known->second;
    }
  }
  // A number in a column of a number or date type is stored in its final type as it is fetched
  // (what the conversion below would make of it); any other value is fetched as it is and
  // converted once all rows are in.
  const auto fetch = [&](int i) {
    const FieldType type = out.fields[static_cast<std::size_t>(i)].type;
    if (type == FieldType::Integer || type == FieldType::Float || type == FieldType::DateTime) {
      sqlite3_value* v = sqlite3_column_value(stmt.get(), i);
      const int storage = sqlite3_value_type(v);
      if (storage == SQLITE_INTEGER) {
        const sqlite3_int64 n = sqlite3_value_int64(v);
        if (type == FieldType::Float) return Value::Double(static_cast<double>(n));
        if (type == FieldType::DateTime) return Value::DateTime(static_cast<double>(n));
        if (n >= INT32_MIN && n <= INT32_MAX) return Value::Int32(static_cast<std::int32_t>(n));
      } else if (storage == SQLITE_FLOAT && type != FieldType::Integer) {
        const double d = sqlite3_value_double(v);
        return type == FieldType::Float ? Value::Double(d) : Value::DateTime(d);
      }
    }
    return ColumnValue(stmt.get(), i);
  };
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    Row row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i) row.push_back(fetch(i));
    out.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw EngineError(db_, path_);
  if (columns == 0) out.rows_affected = sqlite3_changes(db_);

  // Columns of no known type take the type of their values.
  for (int i = 0; i < columns; ++i) {
    FieldDef& f = out.fields[i];
    if (f.type == FieldType::Unknown) {
      bool any_real = false, any_text = false, any_blob = false, any_int = false, wide = false;
      for (const Row& row : out.rows) {
        const Value& v = row[i];
        if (v.IsNull()) continue;
        any_real |= v.type() == VarType::Double;
        any_text |= v.IsText();
        any_blob |= v.type() == VarType::ByteArray;
        if (v.type() == VarType::Int64) {
          any_int = true;
          wide |= v.AsInt64() < INT32_MIN || v.AsInt64() > INT32_MAX;
        }
      }
      f.type = any_text ? FieldType::String
               : any_blob ? FieldType::Blob
               : any_real ? FieldType::Float
               : any_int ? (wide ? FieldType::Largeint : FieldType::Integer)
                         : FieldType::String;
    } else if (f.type == FieldType::Integer) {
      for (const Row& row : out.rows) {
        const Value& v = row[i];
        if (v.type() == VarType::Integer || v.IsNull() || v.IsText()) continue;  // 32 bits, fetched so
        const std::int64_t n = v.AsInt64();
        if (n < INT32_MIN || n > INT32_MAX) {
          f.type = FieldType::Largeint;
          break;
        }
      }
    }
    // Values already in the column's type stay as they are.
    const VarType final_type = f.type == FieldType::Integer    ? VarType::Integer
                               : f.type == FieldType::Float    ? VarType::Double
                               : f.type == FieldType::DateTime ? VarType::Date
                                                               : VarType::Empty;
    if (final_type != VarType::Empty) {
      bool all_final = true;
      for (const Row& row : out.rows) {
        if (!row[i].IsNull() && row[i].type() != final_type) {
          all_final = false;
          break;
        }
      }
      if (all_final) continue;
    }
    // Text already text and blobs already blobs stay as fetched: no copy per cell.
    const bool keep_text = f.type == FieldType::String || f.type == FieldType::Unknown;
    for (Row& row : out.rows) {
      Value& v = row[i];
      if (v.IsNull() || (keep_text && v.IsText()) || (f.type == FieldType::Blob && v.type() == VarType::ByteArray)) {
        continue;
      }
      v = Convert(v, f.type);
    }
  }
  return out;
}

void SqliteBackend::BeginReadOnly() {
  if (!db_) throw DbError("ORA-03114: not connected to ORACLE");
  if (!sqlite3_get_autocommit(db_)) throw DbError("ORA-01453: SET TRANSACTION must be first statement of transaction", 1453);
  ExecRaw("BEGIN; PRAGMA query_only = ON;");
  read_only_ = true;
}

void SqliteBackend::EndReadOnly(bool commit) {
  if (!db_) throw DbError("ORA-03114: not connected to ORACLE");
  if (snapshot_end_) snapshot_end_();
  ExecRaw("PRAGMA query_only = OFF;");
  read_only_ = false;
  // A failed statement may have ended the transaction already.
  if (sqlite3_get_autocommit(db_)) return;
  try {
    ExecRaw(commit ? "COMMIT;" : "ROLLBACK;");
  } catch (const DbError&) {
    // The session goes back to autocommit whatever happened.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    throw;
  }
}

void ShutdownEngine() { sqlite3_shutdown(); }

}  // namespace r08::db::sqlite
