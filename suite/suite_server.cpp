// Server behaviour of the embedded suite, installed on each connection: the login, the role
// that guards every table, the session package and the filter-value table.
#include "suite/suite_server.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string_view>
#include <vector>

#include "platform/base/sha256.h"
#include "platform/base/text.h"
#include "platform/db/error.h"

namespace r08::suite {
namespace {

using db::DbError;
using db::Value;

// What the routines read, loaded in one pass and kept until the data changes: a write on this
// connection (its change count), a commit of another (the file's data version), or, when it was
// read while this connection had writes to the suite's tables pending, the next statement (a
// rollback undoes writes without counting) start afresh. Read outside a transaction or inside one
// that has only read (a run's read snapshot), it serves the run's next statements. A statement
// of the report calls the routines once or twice per carcass side, and the next statements of
// the run ask for the same day; each asks here instead of querying.
class RoutineLookups {
 public:
  struct Anomaly {
    std::string side, control_point;
    bool non_conforming = false;        // result NR or NE
    std::optional<long long> reason;    // ID_MOTIVO_DESCLASSIFICACAO
    const std::string* code = nullptr;  // NULL when the reason is unknown
    const std::string* code_with_description = nullptr;
  };
  using Anomalies = std::vector<Anomaly>;  // in recording order
  struct Qualification {
    const std::string* code;
    std::set<long long> barred_by;  // reasons that bar it
  };
  struct Lot {
    const std::string* owner = nullptr;
    const std::string* property = nullptr;
  };

  // Forgets everything when the data may have changed since the last call.
  void Refresh(db::sqlite::SqliteBackend& backend);
  const Anomalies& AnomaliesOf(db::sqlite::SqliteBackend& backend, long long registration);
  // The same for a registration of the day (a whole day number) whose number is its id: the
  // day's anomalies are read without listing its registrations that have none.
  const Anomalies& AnomaliesOfDay(db::sqlite::SqliteBackend& backend, long long registration, double day);
  // The active export qualifications, by priority.
  const std::vector<Qualification>& Qualifications(db::sqlite::SqliteBackend& backend);
  // Whether an anomaly at the control point counts against a side's conformity: the point's
  // order in TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE below 7, a point missing there counting as 0.
  bool CountsForConformity(db::sqlite::SqliteBackend& backend, const std::string& control_point);
  const Lot& LotOf(db::sqlite::SqliteBackend& backend, long long lot);
  // The routines' answers (see the functions below), a joined list empty for NULL; the
  // qualifications' list stays valid until the next call.
  const std::string& DestinationList(db::sqlite::SqliteBackend& backend, const Anomalies& anomalies,
                                     std::string_view side);
  std::string AnomalyList(const Anomalies& anomalies, std::string_view control_point,
                          bool only_non_conforming, bool with_description, std::string_view side);
  bool SideNonConforming(db::sqlite::SqliteBackend& backend, const Anomalies& anomalies, std::string_view side);
  // The day tables' rows go with the snapshot they were read in (the routines' lookups, small,
  // stay while the data does not change).
  void ForgetDayTables() { sides_.clear(); }

  // The rows of one of the server's day tables (TARVO_PEC.LADOS_ABATE_DIA, CAMARAS_ABATE_DIA) for
  // a line and day, as the engine gave them: read once and shared by the statements that ask for
  // that line and day.
  struct SideRows {
    // A value as the engine kept it: its storage class, and the number or the index of its
    // bytes (texts and blobs, each kept once however many rows hold it).
    union Cell {
      long long integer;
      double real;
      std::uint32_t bytes;
    };
    int columns = 0;
    std::vector<Cell> cells;  // row after row
    std::vector<unsigned char> types;  // each cell's storage class
    std::deque<std::string> bytes;  // stays in place as it grows
    // The rows in the order `wanted` names ("column" and "a" or "d" for each term, comma-ended), each
    // order worked out once.
    const std::vector<std::uint32_t>& InOrder(const std::string& wanted) const;

   private:
    mutable std::map<std::string, std::vector<std::uint32_t>> orders_;
  };
  // The rows of `table` for the line and day (as the statement bound them); one walk of the day
  // fills both tables.
  std::shared_ptr<const SideRows> DayRows(db::sqlite::SqliteBackend& backend, const std::string& table,
                                          sqlite3_value* line, sqlite3_value* day);

 private:
  std::uint64_t statement_ = 0;
  long long changes_ = -1;
  long long version_ = -1;
  bool kept_ = false;  // read with no own write pending: may serve the next statements
  std::deque<std::string> texts_;  // the texts pointed to above
  std::map<long long, Anomalies> by_registration_;
  // The days whose anomalies were read: true when every registration of the day is listed in
  // by_registration_, false when only those with anomalies are (read for the day tables).
  std::map<double, bool> days_;
  // Reads the day's anomalies once, and lists every registration of the day when asked to.
  void ReadDay(db::sqlite::SqliteBackend& backend, double day, bool every_registration);
  // Appends the anomalies that `from` (naming R) and `condition` (after the anomalies' own) give.
  void ReadAnomalies(db::sqlite::SqliteBackend& backend, const std::string& from, const std::vector<Value>& values,
                     const std::string& condition = "");
  std::optional<std::vector<Qualification>> qualifications_;
  std::optional<std::string> all_qualifications_;  // the list of a side that nothing bars
  std::string destinations_;                       // the last list of a side with barring anomalies
  std::optional<std::map<std::string, bool>> control_points_;  // listed point -> counts
  std::map<long long, Lot> lots_;
  std::map<std::string, std::shared_ptr<const SideRows>> sides_;  // by table, line and day as bound
};

struct DayTable;

struct Session {
  db::sqlite::SqliteBackend* backend = nullptr;
  std::string user;
  bool role_enabled = false;
  bool nls_set = false;
  long long company = 0;
  int internal = 0;  // > 0 while the server runs its own statements
  RoutineLookups lookups;
  std::vector<std::shared_ptr<DayTable>> day_tables;  // the server's day tables, described for the engine
};

// One of the server's day tables (below), on one session.
struct DayTable {
  Session* session = nullptr;
  const char* name = nullptr;
  const char* columns = nullptr;  // its declaration
};

// Lets the server's own statements past the role check.
class Internal {
 public:
  explicit Internal(Session* s) : s_(s) { ++s_->internal; }
  ~Internal() { --s_->internal; }

 private:
  Session* s_;
};

Session* SessionOf(sqlite3_context* ctx) { return static_cast<Session*>(sqlite3_user_data(ctx)); }

bool RequireRole(sqlite3_context* ctx, Session* s) {
  if (s->role_enabled) return true;
  sqlite3_result_error(ctx, "ORA-01031: insufficient privileges", -1);
  return false;
}

// Every table and view of the suite needs the role; the engine's own tables and DUAL do not.
int Authorize(void* data, int action, const char* a1, const char*, const char*, const char*) {
  auto* s = static_cast<Session*>(data);
  if (s->role_enabled || s->internal > 0) return SQLITE_OK;
  switch (action) {
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (a1 && (std::string(a1).rfind("sqlite_", 0) == 0 || SameName(a1, "DUAL"))) return SQLITE_OK;
      return SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

std::string Text(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : std::string();
}

// The value's text without a copy; valid until the value changes.
std::string_view TextView(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

void SetRole(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Session* s = SessionOf(ctx);
  std::string role = UpperName(Text(argv[0]));
  std::string password = Text(argv[1]);
  try {
    Internal guard(s);
    db::RowSet rows = s->backend->QueryRaw(
        "SELECT SALT, PASSWORD_HASH FROM \"SYS.ROLES\" WHERE NAME = ?", {Value::Text(role)});
    if (rows.rows.empty()) {
      sqlite3_result_error(ctx, ("ORA-01924: role '" + role + "' not granted or does not exist").c_str(), -1);
      return;
    }
    if (PasswordHash(rows.rows[0][0].AsString(), password) != rows.rows[0][1].AsString()) {
      sqlite3_result_error(ctx, ("ORA-01979: missing or invalid password for role '" + role + "'").c_str(), -1);
      return;
    }
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
    return;
  }
  s->role_enabled = true;
  sqlite3_result_null(ctx);
}

void SetNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
  Session* s = SessionOf(ctx);
  if (!RequireRole(ctx, s)) return;
  // The embedded engine keeps dates as day numbers and numbers with a '.' separator;
  // the call marks the session as set up the way the suite expects.
  s->nls_set = true;
  sqlite3_result_null(ctx);
}

void SetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Session* s = SessionOf(ctx);
  if (!RequireRole(ctx, s)) return;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_error(ctx, "ORA-20001: PKG_TARVO.SET_EMPRESA: codigo da empresa nulo", -1);
    return;
  }
  double code = sqlite3_value_double(argv[0]);
  if (code != static_cast<double>(static_cast<long long>(code))) {
    sqlite3_result_error(ctx, "ORA-20002: PKG_TARVO.SET_EMPRESA: codigo da empresa invalido", -1);
    return;
  }
  long long company = static_cast<long long>(code);
  // Company 0 means "no company"; any other code must exist.
  if (company != 0) {
    try {
      Internal guard(s);
      db::RowSet rows = s->backend->QueryRaw(
          "SELECT 1 FROM \"TARVO_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = ?", {Value::Int64(company)});
      if (rows.rows.empty()) {
        std::string message = "ORA-20003: PKG_TARVO.SET_EMPRESA: empresa " + std::to_string(company) +
                              " nao cadastrada";
        sqlite3_result_error(ctx, message.c_str(), -1);
        return;
      }
    } catch (const std::exception& e) {
      sqlite3_result_error(ctx, e.what(), -1);
      return;
    }
  }
  s->company = company;
  sqlite3_result_null(ctx);
}

void GetEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
  Session* s = SessionOf(ctx);
  if (!RequireRole(ctx, s)) return;
  sqlite3_result_int64(ctx, s->company);
}

void PermissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Session* s = SessionOf(ctx);
  if (!RequireRole(ctx, s)) return;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  try {
    Internal guard(s);
    db::RowSet rows = s->backend->QueryRaw(
        "SELECT 1 FROM \"TARVO.USUARIO_EMPRESA\" WHERE USUARIO = ? AND CODIGO_EMPRESA = ?",
        {Value::Text(s->user), Value::Int64(sqlite3_value_int64(argv[0]))});
    sqlite3_result_int(ctx, rows.rows.empty() ? 0 : 1);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// Runs a routine with the role checked and errors passed to the caller's statement.
template <class Body>
void RunRoutine(sqlite3_context* ctx, Body&& body) {
  Session* s = SessionOf(ctx);
  if (!RequireRole(ctx, s)) return;
  try {
    Internal guard(s);
    s->lookups.Refresh(*s->backend);
    body(s);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

const std::string* TextOrNull(const Value& v, std::deque<std::string>& store) {
  if (v.IsNull()) return nullptr;
  store.push_back(v.AsString());
  return &store.back();
}

// A column of the current row as the client would get it (an empty text is NULL).
Value ValueOf(sqlite3_stmt* stmt, int i) { return db::sqlite::ColumnValue(stmt, i); }

// The slaughter day (whole day number) of a registration; none when it does not exist.
std::optional<double> DayOf(db::sqlite::SqliteBackend& backend, const char* sql, long long id) {
  db::RowSet rows = backend.QueryRaw(sql, {Value::Int64(id)});
  if (rows.rows.empty() || rows.rows[0][0].IsNull()) return std::nullopt;
  return std::floor(rows.rows[0][0].AsFloat());
}

void RoutineLookups::Refresh(db::sqlite::SqliteBackend& backend) {
  sqlite3* db = backend.handle();
  const std::uint64_t statement = backend.statement_serial();
  const long long changes = sqlite3_total_changes64(db);
  if (statement == statement_ && changes == changes_) return;
  // A new statement: other connections' commits since the last one change the data version.
  const long long version = backend.QueryRaw("PRAGMA data_version").rows.at(0).at(0).AsInt64();
  const bool writing = sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE;
  if (kept_ && !writing && changes == changes_ && version == version_) {
    statement_ = statement;
    return;
  }
  *this = RoutineLookups();
  statement_ = statement;
  changes_ = changes;
  version_ = version;
  kept_ = !writing;
}

const RoutineLookups::Anomalies& RoutineLookups::AnomaliesOf(db::sqlite::SqliteBackend& backend,
                                                             long long registration) {
  auto found = by_registration_.find(registration);
  if (found != by_registration_.end()) return found->second;
  // The whole slaughter day of the registration in one pass: every side asked for in the same
  // statement is most likely of that day. A registration that does not exist (or has no day) is
  // read alone.
  by_registration_[registration];  // known, even without anomalies
  std::optional<double> day =
      DayOf(backend, "SELECT DATA_ABATE FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE ID_REGISTRO_ABATE = ?", registration);
  if (day) {
    ReadDay(backend, *day, true);
  } else {
    ReadAnomalies(backend, "FROM (SELECT ? ID_REGISTRO_ABATE) R ", {Value::Int64(registration)});
  }
  return by_registration_[registration];
}

const RoutineLookups::Anomalies& RoutineLookups::AnomaliesOfDay(db::sqlite::SqliteBackend& backend,
                                                                long long registration, double day) {
  auto found = by_registration_.find(registration);
  if (found != by_registration_.end()) return found->second;
  ReadDay(backend, day, false);
  found = by_registration_.find(registration);
  static const Anomalies kNone;
  return found != by_registration_.end() ? found->second : kNone;
}

void RoutineLookups::ReadDay(db::sqlite::SqliteBackend& backend, double day, bool every_registration) {
  auto known = days_.find(day);
  const bool read = known != days_.end();
  if (read && (known->second || !every_registration)) return;
  const std::vector<Value> range = {Value::Double(day), Value::Double(day + 1)};
  if (every_registration) {
    backend.QueryEach(
        "SELECT ID_REGISTRO_ABATE FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE >= ? AND DATA_ABATE < ?", range,
        [&](sqlite3_stmt* stmt) { by_registration_[ValueOf(stmt, 0).AsInt64()]; });
  }
  if (!read) {
    ReadAnomalies(backend, "FROM \"TARVO_PEC.REGISTRO_ABATE\" R ", range,
                  "AND R.DATA_ABATE >= ? AND R.DATA_ABATE < ?");
  }
  days_[day] = every_registration;
}

void RoutineLookups::ReadAnomalies(db::sqlite::SqliteBackend& backend, const std::string& from,
                                   const std::vector<Value>& values, const std::string& condition) {
  // The anomalies come in recording order, put so here: sorting the rows in the engine costs
  // more than the join.
  const std::string sql =
      "SELECT H.ID_HISTORICO_ANOMALIA, H.ID_REGISTRO_ABATE, H.BANDA, H.PONTO_CONTROLE, H.RESULTADO_CLASSIFICACAO, "
      "H.ID_MOTIVO_DESCLASSIFICACAO, M.CODIGO, M.CODIGO || '-' || M.DESCRICAO " +
      from +
      "JOIN \"TARVO_PEC.HISTORICO_ANOMALIA\" H ON H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
      "LEFT JOIN \"TARVO_PEC.MOTIVO_DESCLASSIFICACAO\" M "
      "  ON M.ID_MOTIVO_DESCLASSIFICACAO = H.ID_MOTIVO_DESCLASSIFICACAO "
      "WHERE H.BANDA IS NOT NULL AND H.PONTO_CONTROLE IS NOT NULL " +
      condition;
  // The rows as read, with the engine's values taken as the client's values would be.
  struct Recorded {
    double order;
    long long registration;
    Anomaly anomaly;
  };
  std::vector<Recorded> recorded;
  backend.QueryEach(sql, values, [&](sqlite3_stmt* stmt) {
    Recorded r{sqlite3_column_double(stmt, 0), ValueOf(stmt, 1).AsInt64(), {}};
    Anomaly& a = r.anomaly;
    a.side = ValueOf(stmt, 2).AsString();
    a.control_point = ValueOf(stmt, 3).AsString();
    const Value result = ValueOf(stmt, 4);
    a.non_conforming = !result.IsNull() && (result.AsString() == "NR" || result.AsString() == "NE");
    const Value reason = ValueOf(stmt, 5);
    a.reason = reason.IsNull() ? std::nullopt : std::optional<long long>(reason.AsInt64());
    a.code = TextOrNull(ValueOf(stmt, 6), texts_);
    a.code_with_description = TextOrNull(ValueOf(stmt, 7), texts_);
    recorded.push_back(std::move(r));
  });
  std::stable_sort(recorded.begin(), recorded.end(),
                   [](const Recorded& a, const Recorded& b) { return a.order < b.order; });
  for (Recorded& r : recorded) by_registration_[r.registration].push_back(std::move(r.anomaly));
}

bool RoutineLookups::CountsForConformity(db::sqlite::SqliteBackend& backend, const std::string& control_point) {
  if (!control_points_) {
    control_points_.emplace();
    backend.QueryEach("SELECT PONTO_CONTROLE, CASE WHEN NVL(ORDEM, 0) < 7 THEN 1 ELSE 0 END "
                      "FROM \"TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE\" WHERE PONTO_CONTROLE IS NOT NULL",
                      std::vector<Value>{}, [&](sqlite3_stmt* stmt) {
                        (*control_points_)[ValueOf(stmt, 0).AsString()] = sqlite3_column_int(stmt, 1) != 0;
                      });
  }
  auto found = control_points_->find(control_point);
  return found == control_points_->end() || found->second;
}

const std::vector<RoutineLookups::Qualification>& RoutineLookups::Qualifications(db::sqlite::SqliteBackend& backend) {
  if (qualifications_) return *qualifications_;
  qualifications_.emplace();
  db::RowSet list = backend.QueryRaw(
      "SELECT ID_DESTINO_ABATE, SIGLA FROM \"TARVO_PEC.DESTINO_ABATE\" "
      "WHERE TIPO_DESTINO = 'P' AND ATIVO = 1 ORDER BY PRIORIDADE, SIGLA");
  std::map<long long, std::size_t> index;
  for (const db::Row& row : list.rows) {
    index[row[0].AsInt64()] = qualifications_->size();
    qualifications_->push_back({TextOrNull(row[1], texts_), {}});
  }
  db::RowSet barred = backend.QueryRaw(
      "SELECT ID_DESTINO_ABATE, ID_MOTIVO_DESCLASSIFICACAO FROM \"TARVO_PEC.DESTINO_RESTRICAO_ANOMALIA\"");
  for (const db::Row& row : barred.rows) {
    auto at = index.find(row[0].AsInt64());
    if (at != index.end()) (*qualifications_)[at->second].barred_by.insert(row[1].AsInt64());
  }
  return *qualifications_;
}

const RoutineLookups::Lot& RoutineLookups::LotOf(db::sqlite::SqliteBackend& backend, long long lot) {
  auto found = lots_.find(lot);
  if (found != lots_.end()) return found->second;
  // The lots of the same day in one pass, as with the registrations.
  const std::string select =
      "SELECT L.ID_LOTE_ABATE, P.NOME, PR.NOME FROM \"TARVO_PEC.LOTE_ABATE\" L "
      "LEFT JOIN \"TARVO_PEC.PROPRIEDADE_RURAL\" PR ON PR.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL "
      "LEFT JOIN \"TARVO_PEC.PECUARISTA\" P ON P.ID_PECUARISTA = PR.ID_PECUARISTA ";
  db::RowSet rows;
  std::optional<double> day = DayOf(backend, "SELECT DATA FROM \"TARVO_PEC.LOTE_ABATE\" WHERE ID_LOTE_ABATE = ?", lot);
  if (day) {
    rows =
        backend.QueryRaw(select + "WHERE L.DATA >= ? AND L.DATA < ?", {Value::Double(*day), Value::Double(*day + 1)});
  }
  lots_[lot];  // known, even when it does not exist
  for (const db::Row& row : rows.rows) {
    Lot& l = lots_[row[0].AsInt64()];
    l.owner = TextOrNull(row[1], texts_);
    l.property = TextOrNull(row[2], texts_);
  }
  return lots_[lot];
}

// TARVO_PEC.LADOS_ABATE_DIA: the carcass sides of a line's slaughter day, each with what the
// report's slaughter statements read of it: the registration's lot, its chamber, its two
// qualifications (by the chamber's destination and by the final classification, with whether
// that destination exists), the status and anomaly lists the routines give and whether the side
// is non-conforming. Side B is listed only for companies that classify it apart. A statement
// must name the line and the day (ID_LINHA_PRODUCAO = ... AND DATA_ABATE = ...).
constexpr const char* kSidesTable = "TARVO_PEC.LADOS_ABATE_DIA";
constexpr const char* kSidesColumns =
    "CREATE TABLE x (ID_LINHA_PRODUCAO NUMBER(8), DATA_ABATE DATE, BANDA, SEQUENCIA_ABATE NUMBER(6), "
    "SEQ_LOTE NUMBER(6), NUMERO_DIA, CLASSIFICACAO VARCHAR2(10), CLASSIFICACAO_FINAL VARCHAR2(10), DESTINO_CAMARA, "
    "DESTINO_FINAL, STATUS, ANOMALIAS, GRAXARIA NUMBER(1), ID_CAMARA NUMBER(8), RESULTADO_CLASSIFICACAO VARCHAR2(5), "
    "NAO_CONFORME)";
constexpr int kSidesWidth = 16;

// TARVO_PEC.CAMARAS_ABATE_DIA: where the carcass sides of a line's slaughter day hang, for the
// report's main statement: each different lot date and sequence, qualification (by the chamber's
// destination) and chamber reached by a side's address (side B: its own or else side A's) of a
// registration whose order is of the line's company. A statement must name the line and the day.
constexpr const char* kChambersTable = "TARVO_PEC.CAMARAS_ABATE_DIA";
constexpr const char* kChambersColumns =
    "CREATE TABLE x (ID_LINHA_PRODUCAO NUMBER(8), DATA_ABATE DATE, DATA_LOTE DATE, SEQ_LOTE NUMBER(6), "
    "CLASSIFICACAO VARCHAR2(10), ID_CAMARA NUMBER(8))";
constexpr int kChambersWidth = 6;

// A bound value as a key: its kind and its text, so 10 and 10.0 stay apart as the engine keeps them.
std::string ValueKey(sqlite3_value* v) {
  return std::to_string(sqlite3_value_type(v)) + ":" + std::string(TextView(v));
}

// A table's value kept after its statement moved on (a copy the engine made).
using HeldValue = std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)>;

HeldValue Hold(sqlite3_value* v) {
  HeldValue held(sqlite3_value_dup(v), sqlite3_value_free);
  if (!held) throw DbError("ORA-04030: out of process memory");
  return held;
}

// A value as the engine compares two columns of numeric affinity for equality (every key the day
// walk joins on): numbers by their value, an integer kept as real equal to that integer; texts
// and blobs by their bytes; NULL equal to nothing.
struct Key {
  int kind = SQLITE_NULL;
  long long integer = 0;
  double real = 0;
  std::string bytes;

  bool operator<(const Key& o) const {
    if (kind != o.kind) return kind < o.kind;
    if (integer != o.integer) return integer < o.integer;
    if (real != o.real) return real < o.real;
    return bytes < o.bytes;
  }
  bool Matches(const Key& o) const { return kind != SQLITE_NULL && !(*this < o) && !(o < *this); }
};

Key KeyOf(sqlite3_value* v) {
  Key k;
  k.kind = sqlite3_value_type(v);
  switch (k.kind) {
    case SQLITE_INTEGER:
      k.integer = sqlite3_value_int64(v);
      break;
    case SQLITE_FLOAT: {
      const double r = sqlite3_value_double(v);
      if (r >= -9223372036854775808.0 && r < 9223372036854775808.0 && r == std::floor(r)) {
        k.kind = SQLITE_INTEGER;
        k.integer = static_cast<long long>(r);
      } else {
        k.real = r;
      }
      break;
    }
    case SQLITE_TEXT:
      k.bytes.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                     static_cast<std::size_t>(sqlite3_value_bytes(v)));
      break;
    case SQLITE_BLOB:
      k.bytes.assign(static_cast<const char*>(sqlite3_value_blob(v)), static_cast<std::size_t>(sqlite3_value_bytes(v)));
      break;
    default:
      break;
  }
  return k;
}

// Joins the texts with commas, leaving out NULLs; empty (NULL) when none is left.
std::string Joined(const std::vector<const std::string*>& items) {
  std::string text;
  for (const std::string* item : items) {
    if (!item) continue;
    if (!text.empty()) text += ",";
    text += *item;
  }
  return text;
}

const std::string& RoutineLookups::DestinationList(db::sqlite::SqliteBackend& backend, const Anomalies& anomalies,
                                                   std::string_view side) {
  const std::vector<Qualification>& qualifications = Qualifications(backend);
  // Most sides have no anomaly that could bar anything: every qualification, joined once.
  const bool may_bar = std::any_of(anomalies.begin(), anomalies.end(), [&](const Anomaly& a) {
    return a.non_conforming && a.reason && a.side == side;
  });
  if (!may_bar) {
    if (!all_qualifications_) {
      std::vector<const std::string*> codes;
      for (const Qualification& q : qualifications) codes.push_back(q.code);
      all_qualifications_ = Joined(codes);
    }
    return *all_qualifications_;
  }
  std::vector<const std::string*> items;
  items.reserve(qualifications.size());
  for (const Qualification& q : qualifications) {
    bool barred = false;
    for (const Anomaly& a : anomalies) {
      if (a.non_conforming && a.reason && a.side == side && q.barred_by.count(*a.reason) > 0) {
        barred = true;
        break;
      }
    }
    if (!barred) items.push_back(q.code);
  }
  destinations_ = Joined(items);
  return destinations_;
}

std::string RoutineLookups::AnomalyList(const Anomalies& anomalies, std::string_view control_point, bool only_non_conforming,
                                        bool with_description, std::string_view side) {
  std::vector<const std::string*> items;
  std::vector<const std::string*> seen;  // codes already listed; the anomalies come in recording order
  for (const Anomaly& a : anomalies) {
    if (a.side != side || a.control_point != control_point || !a.code) continue;
    if (only_non_conforming && !a.non_conforming) continue;
    if (std::any_of(seen.begin(), seen.end(), [&](const std::string* code) { return *code == *a.code; })) continue;
    seen.push_back(a.code);
    items.push_back(with_description ? a.code_with_description : a.code);
  }
  return Joined(items);
}

bool RoutineLookups::SideNonConforming(db::sqlite::SqliteBackend& backend, const Anomalies& anomalies,
                                       std::string_view side) {
  for (const Anomaly& a : anomalies) {
    if (a.non_conforming && a.side == side && CountsForConformity(backend, a.control_point)) return true;
  }
  return false;
}

std::shared_ptr<const RoutineLookups::SideRows> RoutineLookups::DayRows(db::sqlite::SqliteBackend& backend,
                                                                        const std::string& table, sqlite3_value* line,
                                                                        sqlite3_value* day) {
  const std::string key = ValueKey(line) + "|" + ValueKey(day);
  auto found = sides_.find(table + "|" + key);
  if (found != sides_.end()) return found->second;

  // One table's rows as they are listed, part after part, each value as the engine kept it.
  struct Part {
    std::vector<SideRows::Cell> cells;
    std::vector<unsigned char> types;
  };
  struct Filling {
    std::shared_ptr<SideRows> rows = std::make_shared<SideRows>();
    std::unordered_map<std::string_view, std::uint32_t> kept;  // bytes -> index (views of rows->bytes)
    std::unordered_set<std::string> listed;                    // rows already listed (a distinct table)

    void Bytes(Part& to, int type, std::string_view bytes) {
      auto at = kept.find(bytes);
      if (at == kept.end()) {
        rows->bytes.emplace_back(bytes);
        at = kept.emplace(rows->bytes.back(), static_cast<std::uint32_t>(rows->bytes.size() - 1)).first;
      }
      SideRows::Cell cell{};
      cell.bytes = at->second;
      to.cells.push_back(cell);
      to.types.push_back(static_cast<unsigned char>(type));
    }
    void Integer(Part& to, long long value) {
      SideRows::Cell cell{};
      cell.integer = value;
      to.cells.push_back(cell);
      to.types.push_back(SQLITE_INTEGER);
    }
    void Null(Part& to) {
      to.cells.push_back(SideRows::Cell{});
      to.types.push_back(SQLITE_NULL);
    }
    // A list a routine gave (empty: NULL).
    void List(Part& to, const std::string& text) {
      if (text.empty()) {
        Null(to);
      } else {
        Bytes(to, SQLITE_TEXT, text);
      }
    }
    void Put(Part& to, sqlite3_value* value) {
      const int type = sqlite3_value_type(value);
      switch (type) {
        case SQLITE_INTEGER:
          Integer(to, sqlite3_value_int64(value));
          break;
        case SQLITE_FLOAT: {
          SideRows::Cell cell{};
          cell.real = sqlite3_value_double(value);
          to.cells.push_back(cell);
          to.types.push_back(SQLITE_FLOAT);
          break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                                 : sqlite3_value_blob(value);
          Bytes(to, type,
                std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_value_bytes(value))));
          break;
        }
        default:
          Null(to);
      }
    }
    // Leaves out the row begun at `start` when an equal one was listed (equal texts share their
    // index, so the row's cells and kinds tell it).
    void Distinct(Part& to, std::size_t start) {
      std::string row(reinterpret_cast<const char*>(to.cells.data() + start),
                      (to.cells.size() - start) * sizeof(SideRows::Cell));
      row.append(reinterpret_cast<const char*>(to.types.data() + start), to.types.size() - start);
      if (!listed.insert(std::move(row)).second) {
        to.cells.resize(start);
        to.types.resize(start);
      }
    }
  };
  Filling sides, chambers;
  sides.rows->columns = kSidesWidth;
  chambers.rows->columns = kChambersWidth;
  // The sides by band (A, B), conforming ones first; the chambers by band.
  Part side_parts[4], chamber_parts[2];

  // The walk joins the line to its orders, their lots and the lots' registrations of the day,
  // each registration to its typification and address of each side, the qualifications its
  // destinations name (a side's own, else the lot's), its company's parameters, its day number
  // and the chambers its addresses reach; a missing row of an outer join leaves its columns NULL.
  // Each join compares as the engine does (Key); the registrations come in the order of the day
  // index (lot, then row), as the engine walks it.
  HeldValue line_id(nullptr, sqlite3_value_free), company(nullptr, sqlite3_value_free);
  backend.QueryEach(
      "SELECT ID_LINHA_PRODUCAO, CODIGO_EMPRESA FROM \"TARVO_PCP.LINHA_PRODUCAO\" WHERE ID_LINHA_PRODUCAO = ?",
      std::vector<sqlite3_value*>{line}, [&](sqlite3_stmt* stmt) {
        line_id = Hold(sqlite3_column_value(stmt, 0));
        company = Hold(sqlite3_column_value(stmt, 1));
      });
  if (line_id) {
    const Key company_key = KeyOf(company.get());
    // The small reference tables, whole.
    struct Qualifier {
      HeldValue code;  // SIGLA
    };
    std::map<Key, Qualifier> destinations;
    backend.QueryEach("SELECT ID_DESTINO_ABATE, SIGLA FROM \"TARVO_PEC.DESTINO_ABATE\"", std::vector<sqlite3_value*>{},
                      [&](sqlite3_stmt* stmt) {
                        destinations.emplace(KeyOf(sqlite3_column_value(stmt, 0)),
                                             Qualifier{Hold(sqlite3_column_value(stmt, 1))});
                      });
    std::map<Key, HeldValue> chamber_ids;
    backend.QueryEach("SELECT ID_CAMARA FROM \"TARVO_MAT.CAMARA\"", std::vector<sqlite3_value*>{},
                      [&](sqlite3_stmt* stmt) {
                        chamber_ids.emplace(KeyOf(sqlite3_column_value(stmt, 0)), Hold(sqlite3_column_value(stmt, 0)));
                      });
    // A company's band code for side A and whether it classifies side B apart, as the report
    // writes them; a company without parameters has NVL's 0: band "AB", no side B.
    struct Bands {
      std::string side_a = "AB";
      bool side_b = false;
    };
    std::map<Key, Bands> bands;
    backend.QueryEach(
        "SELECT CODIGO_EMPRESA, DECODE(NVL(UTILIZA_DESCLASSIFICACAO_BANDA, 0), 1, 'A', 'AB'), "
        "CASE WHEN NVL(UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 THEN 1 ELSE 0 END FROM \"TARVO_PEC.PARAMETROS\"",
        std::vector<sqlite3_value*>{}, [&](sqlite3_stmt* stmt) {
          bands[KeyOf(sqlite3_column_value(stmt, 0))] = {std::string(TextView(sqlite3_column_value(stmt, 1))),
                                                         sqlite3_column_int(stmt, 2) != 0};
        });
    // The addresses, read as registrations name them.
    struct Address {
      bool found = false;
      HeldValue chamber{nullptr, sqlite3_value_free};  // ID_CAMARA
      Key chamber_key;
    };
    const Address no_address;
    std::map<Key, Address> addresses;
    auto address_of = [&](sqlite3_value* id) -> const Address& {
      if (sqlite3_value_type(id) == SQLITE_NULL) return no_address;
      Key k = KeyOf(id);
      auto at = addresses.find(k);
      if (at != addresses.end()) return at->second;
      Address a;
      backend.QueryEach(
          "SELECT ID_CAMARA FROM \"TARVO_MAT.ENDERECO_ALMOXARIFADO\" WHERE ID_ENDERECO_ALMOXARIFADO = ?",
          std::vector<sqlite3_value*>{id}, [&](sqlite3_stmt* stmt) {
            a.found = true;
            a.chamber = Hold(sqlite3_column_value(stmt, 0));
            a.chamber_key = KeyOf(a.chamber.get());
          });
      return addresses.emplace(std::move(k), std::move(a)).first->second;
    };

    // The day's lots in the order of the day index; backwards when the connection reverses the
    // order of rows that nothing orders (reverse_unordered_selects), as the engine would walk it.
    bool reverse = false;
    backend.QueryEach("PRAGMA reverse_unordered_selects", std::vector<sqlite3_value*>{},
                      [&](sqlite3_stmt* stmt) { reverse = sqlite3_column_int(stmt, 0) != 0; });
    const std::string order = reverse ? " DESC" : "";
    std::vector<HeldValue> day_lots;
    backend.QueryEach("SELECT DISTINCT ID_LOTE_ABATE FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = ? "
                      "ORDER BY ID_LOTE_ABATE" + order,
                      std::vector<sqlite3_value*>{day},
                      [&](sqlite3_stmt* stmt) { day_lots.push_back(Hold(sqlite3_column_value(stmt, 0))); });
    // Per registration: the registration's columns, its day number, its typifications.
    enum {
      kRegistration,
      kCompany,
      kDate,
      kSequence,
      kDayNumber,
      kResult,
      kAddressA,
      kAddressB,
      kChamberDestinationA,  // the side's own destinations, before the lot's
      kFinalDestinationA,
      kChamberDestinationB,
      kFinalDestinationB,
      kTypifiedA,
      kGreaseA,
      kGreaseIsOneA,
      kReasonA,
      kTypifiedB,
      kGreaseB,
      kGreaseIsOneB,
      kReasonB,
      kRegistrationColumns
    };
    const std::string registrations =
        "SELECT R.ID_REGISTRO_ABATE, R.CODIGO_EMPRESA, R.DATA_ABATE, R.SEQUENCIA_ABATE, "
        "NVL(D.NUMERO_DIA, R.NUMERO_BRINCO), R.RESULTADO_CLASSIFICACAO, "
        "R.ID_ENDERECO_ALMOXARIFADO, R.ID_ENDERECO_ALMOXARIFADO_B, "
        "COALESCE(R.PROCEDENCIA_CAMARA, R.PROCEDENCIA_CLASSFINAL), R.PROCEDENCIA_CLASSFINAL, "
        "COALESCE(R.PROCEDENCIA_CAMARA_B, R.PROCEDENCIA_CLASSFINAL_B), R.PROCEDENCIA_CLASSFINAL_B, "
        "CASE WHEN TA.ID_TIPIFICACAO_GADO IS NULL THEN 0 ELSE 1 END, TA.GRAXARIA, "
        "CASE WHEN TA.GRAXARIA = 1 THEN 1 ELSE 0 END, TA.MOTIVO_DESCLASSIFICACAO, "
        "CASE WHEN TB.ID_TIPIFICACAO_GADO IS NULL THEN 0 ELSE 1 END, TB.GRAXARIA, "
        "CASE WHEN TB.GRAXARIA = 1 THEN 1 ELSE 0 END, TB.MOTIVO_DESCLASSIFICACAO "
        "FROM \"TARVO_PEC.REGISTRO_ABATE\" R "
        "LEFT JOIN \"TARVO_PEC.TIPIFICACAO_GADO\" TA ON TA.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO "
        "LEFT JOIN \"TARVO_PEC.TIPIFICACAO_GADO\" TB ON TB.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO_B "
        "LEFT JOIN \"TARVO_PEC.DIA\" D ON D.ID_DIA = R.ID_DIA "
        "WHERE R.DATA_ABATE = ? AND R.ID_LOTE_ABATE = ? ORDER BY R.rowid" + order;
    for (const HeldValue& lot_id : day_lots) {
      // The lot, when its order is of the line.
      HeldValue sequence(nullptr, sqlite3_value_free), lot_date(nullptr, sqlite3_value_free);
      Key lot_destination, order_company;
      bool of_line = false;
      backend.QueryEach(
          "SELECT L.SEQUENCIA, L.DATA, L.ID_DESTINO_ABATE, OC.CODIGO_EMPRESA FROM \"TARVO_PEC.LOTE_ABATE\" L "
          "JOIN \"TARVO_PEC.ORDEM_COMPRA_GADO\" OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO "
          "WHERE L.ID_LOTE_ABATE = ? AND OC.ID_LINHA_PRODUCAO = ?",
          std::vector<sqlite3_value*>{lot_id.get(), line_id.get()}, [&](sqlite3_stmt* stmt) {
            of_line = true;
            sequence = Hold(sqlite3_column_value(stmt, 0));
            lot_date = Hold(sqlite3_column_value(stmt, 1));
            lot_destination = KeyOf(sqlite3_column_value(stmt, 2));
            order_company = KeyOf(sqlite3_column_value(stmt, 3));
          });
      if (!of_line) continue;
      const bool order_of_company = order_company.Matches(company_key);
      auto band_at = bands.find(order_company);
      const Bands& band = band_at != bands.end() && order_company.kind != SQLITE_NULL ? band_at->second : Bands();
      // The qualification that a side's own destination names, else the lot's (COALESCE).
      auto qualifier = [&](sqlite3_value* own) -> const Qualifier* {
        auto at = sqlite3_value_type(own) == SQLITE_NULL ? destinations.find(lot_destination)
                                                         : destinations.find(KeyOf(own));
        return at == destinations.end() || at->first.kind == SQLITE_NULL ? nullptr : &at->second;
      };
      backend.QueryEach(registrations, std::vector<sqlite3_value*>{day, lot_id.get()}, [&](sqlite3_stmt* stmt) {
        sqlite3_value* c[kRegistrationColumns];
        for (int i = 0; i < kRegistrationColumns; ++i) c[i] = sqlite3_column_value(stmt, i);
        const bool registration_of_company = KeyOf(c[kCompany]).Matches(company_key);
        if (!registration_of_company && !order_of_company) return;
        const long long registration = sqlite3_value_int64(c[kRegistration]);
        // The registration's anomalies, asked for when it has a side; a registration whose id and
        // date are plain numbers is known by them without reading more.
        const Anomalies* anomalies_read = nullptr;
        auto anomalies_of = [&]() -> const Anomalies& {
          if (!anomalies_read) {
            const int date_type = sqlite3_value_type(c[kDate]);
            anomalies_read = sqlite3_value_type(c[kRegistration]) == SQLITE_INTEGER &&
                                     (date_type == SQLITE_INTEGER || date_type == SQLITE_FLOAT)
                                 ? &AnomaliesOfDay(backend, registration, std::floor(sqlite3_value_double(c[kDate])))
                                 : &AnomaliesOf(backend, registration);
          }
          return *anomalies_read;
        };
        const Address& address_a = address_of(c[kAddressA]);
        const Address& address_b = address_of(c[kAddressB]);
        const Qualifier* chamber_qualification[2] = {qualifier(c[kChamberDestinationA]),
                                                     qualifier(c[kChamberDestinationB])};
        const Qualifier* final_qualification[2] = {qualifier(c[kFinalDestinationA]), qualifier(c[kFinalDestinationB])};
        for (int b = 0; b < 2; ++b) {
          const int t = b == 0 ? kTypifiedA : kTypifiedB;
          const Address& address = b == 0 ? address_a : address_b;
          // The side exists for a registration of the line's company with its typification and
          // address (side B: for a company that classifies it apart).
          if (!registration_of_company || sqlite3_value_int(c[t]) == 0 || !address.found || (b == 1 && !band.side_b)) {
            continue;
          }
          const std::string side = b == 0 ? band.side_a : std::string("B");
          const Anomalies& anomalies = anomalies_of();
          const bool non_conforming = SideNonConforming(backend, anomalies, side);
          Part& to = side_parts[b * 2 + (non_conforming ? 1 : 0)];
          const Qualifier* chamber = chamber_qualification[b];
          const Qualifier* final = final_qualification[b];
          sides.Put(to, line_id.get());
          sides.Put(to, c[kDate]);
          sides.Bytes(to, SQLITE_TEXT, side);
          sides.Put(to, c[kSequence]);
          sides.Put(to, sequence.get());
          sides.Put(to, c[kDayNumber]);
          chamber ? sides.Put(to, chamber->code.get()) : sides.Null(to);
          final ? sides.Put(to, final->code.get()) : sides.Null(to);
          sides.Integer(to, chamber ? 1 : 0);
          sides.Integer(to, final ? 1 : 0);
          // The status (a grease side's reason, else the qualifications left) and the anomalies
          // at the chamber, for a side whose chamber's qualification exists.
          if (!chamber) {
            sides.Null(to);
            sides.Null(to);
          } else {
            if (sqlite3_value_int(c[t + 2]) != 0) {
              sides.Put(to, c[t + 3]);
            } else {
              sides.List(to, DestinationList(backend, anomalies, side));
            }
            sides.List(to, AnomalyList(anomalies, "CAM", false, false, side));
          }
          sides.Put(to, c[t + 1]);
          address.chamber ? sides.Put(to, address.chamber.get()) : sides.Null(to);
          sides.Put(to, c[kResult]);
          sides.Integer(to, non_conforming ? 1 : 0);
        }
        // The chambers: side B's own address when it has one, else side A's.
        const Address* reached[2] = {&address_a,
                                     sqlite3_value_type(c[kAddressB]) == SQLITE_NULL ? &address_a : &address_b};
        for (int b = 0; b < 2; ++b) {
          const Address& address = *reached[b];
          const Qualifier* qualification = chamber_qualification[b];
          if (!order_of_company || !address.found || !qualification) continue;
          auto chamber = address.chamber_key.kind == SQLITE_NULL ? chamber_ids.end()
                                                                 : chamber_ids.find(address.chamber_key);
          if (chamber == chamber_ids.end()) continue;
          Part& to = chamber_parts[b];
          const std::size_t start = to.cells.size();
          chambers.Put(to, line_id.get());
          chambers.Put(to, c[kDate]);
          chambers.Put(to, lot_date.get());
          chambers.Put(to, sequence.get());
          chambers.Put(to, qualification->code.get());
          chambers.Put(to, chamber->second.get());
          chambers.Distinct(to, start);
        }
      });
    }
  }
  for (const Part& part : side_parts) {
    sides.rows->cells.insert(sides.rows->cells.end(), part.cells.begin(), part.cells.end());
    sides.rows->types.insert(sides.rows->types.end(), part.types.begin(), part.types.end());
  }
  for (const Part& part : chamber_parts) {
    chambers.rows->cells.insert(chambers.rows->cells.end(), part.cells.begin(), part.cells.end());
    chambers.rows->types.insert(chambers.rows->types.end(), part.types.begin(), part.types.end());
  }
  for (Filling* filling : {&sides, &chambers}) {
    filling->rows->cells.shrink_to_fit();
    filling->rows->types.shrink_to_fit();
  }
  sides_[std::string(kSidesTable) + "|" + key] = sides.rows;
  sides_[std::string(kChambersTable) + "|" + key] = chambers.rows;
  return sides_.at(table + "|" + key);
}

// Sets a routine's list as its result: NULL when empty.
void ResultList(sqlite3_context* ctx, const std::string& text) {
  if (text.empty()) {
    sqlite3_result_null(ctx);
  } else {
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

// PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(registration, side): the active export
// qualifications (TIPO_DESTINO 'P', by PRIORIDADE) that none of the side's non-conforming
// anomalies (result NR or NE, any control point) bars.
void ConcatenaDestinoCamara(sqlite3_context* ctx, int, sqlite3_value** argv) {
  RunRoutine(ctx, [&](Session* s) {
    RoutineLookups& lookups = s->lookups;
    ResultList(ctx, lookups.DestinationList(*s->backend, lookups.AnomaliesOf(*s->backend, sqlite3_value_int64(argv[0])),
                                            TextView(argv[1])));
  });
}

// PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(registration, control point,
// only_non_conforming, with_description, side): the anomaly codes of the side at the control
// point, each once, in the order they were recorded. With only_non_conforming = 1 only
// results NR and NE count; with with_description = 1 each item is "code-description".
void ConcatenaAnomaliasPontoCtrl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  RunRoutine(ctx, [&](Session* s) {
    ResultList(ctx, s->lookups.AnomalyList(s->lookups.AnomaliesOf(*s->backend, sqlite3_value_int64(argv[0])), TextView(argv[1]),
                                           sqlite3_value_int(argv[2]) == 1, sqlite3_value_int(argv[3]) == 1,
                                           TextView(argv[4])));
  });
}

// PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(lot) and PROPRIEDADE_RURAL_LOTE(lot): the owner and
// the farm of the lot's rural property; NULL for a lot without one.
void NomePecuaristaLote(sqlite3_context* ctx, int, sqlite3_value** argv) {
  RunRoutine(ctx, [&](Session* s) {
    ResultList(ctx, Joined({s->lookups.LotOf(*s->backend, sqlite3_value_int64(argv[0])).owner}));
  });
}

void PropriedadeRuralLote(sqlite3_context* ctx, int, sqlite3_value** argv) {
  RunRoutine(ctx, [&](Session* s) {
    ResultList(ctx, Joined({s->lookups.LotOf(*s->backend, sqlite3_value_int64(argv[0])).property}));
  });
}

struct SidesTable {
  sqlite3_vtab base{};
  const DayTable* day = nullptr;
};

struct SidesCursor {
  sqlite3_vtab_cursor base{};
  std::shared_ptr<const RoutineLookups::SideRows> rows;
  const std::vector<std::uint32_t>* order = nullptr;  // the rows in the statement's order; none: as kept
  std::size_t row = 0;
  std::size_t count = 0;
};

// Two values as the engine orders them (BINARY collation): NULL, then numbers by value (an
// integer against a real compared exactly), then texts, then blobs, each by its bytes.
int CompareCells(const RoutineLookups::SideRows& rows, std::size_t x, std::size_t y) {
  auto rank = [](int type) {
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 1 : type == SQLITE_TEXT ? 2 : type == SQLITE_BLOB ? 3 : 0;
  };
  const int tx = rows.types[x], ty = rows.types[y];
  if (rank(tx) != rank(ty)) return rank(tx) < rank(ty) ? -1 : 1;
  const RoutineLookups::SideRows::Cell& a = rows.cells[x];
  const RoutineLookups::SideRows::Cell& b = rows.cells[y];
  switch (rank(tx)) {
    case 1: {
      if (tx == SQLITE_INTEGER && ty == SQLITE_INTEGER) return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
      if (tx == SQLITE_FLOAT && ty == SQLITE_FLOAT) return a.real < b.real ? -1 : a.real > b.real ? 1 : 0;
      // An integer against a real, as the engine does it without long doubles.
      const bool integer_first = tx == SQLITE_INTEGER;
      const long long i = integer_first ? a.integer : b.integer;
      const double r = integer_first ? b.real : a.real;
      int c;
      if (r < -9223372036854775808.0) {
        c = 1;
      } else if (r >= 9223372036854775808.0) {
        c = -1;
      } else {
        const long long y_int = static_cast<long long>(r);
        const double s = static_cast<double>(i);
        c = i < y_int ? -1 : i > y_int ? 1 : s < r ? -1 : s > r ? 1 : 0;
      }
      return integer_first ? c : -c;
    }
    case 2:
    case 3: {
      if (a.bytes == b.bytes) return 0;
      const std::string& p = rows.bytes[a.bytes];
      const std::string& q = rows.bytes[b.bytes];
      const int c = std::memcmp(p.data(), q.data(), std::min(p.size(), q.size()));
      if (c != 0) return c < 0 ? -1 : 1;
      return p.size() < q.size() ? -1 : p.size() > q.size() ? 1 : 0;
    }
    default:
      return 0;
  }
}

// An order the engine asked the table for: "column" and "a" or "d" for each term, comma-ended.
const std::vector<std::uint32_t>& RoutineLookups::SideRows::InOrder(const std::string& wanted) const {
  auto found = orders_.find(wanted);
  if (found != orders_.end()) return found->second;
  std::vector<std::pair<int, bool>> terms;  // column, descending
  for (std::size_t at = 0; at < wanted.size();) {
    const std::size_t end = wanted.find(',', at);
    terms.emplace_back(std::atoi(wanted.c_str() + at), wanted[end - 1] == 'd');
    at = end + 1;
  }
  const std::size_t count = columns > 0 ? cells.size() / columns : 0;
  const std::size_t width = terms.size();
  // Each row's value in each term as its rank among the column's different values (values the
  // engine finds equal share one), so that rows compare by numbers: the different values are few.
  struct Hash {
    std::size_t operator()(const std::pair<int, std::uint64_t>& k) const {
      return std::hash<std::uint64_t>()(k.second * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(k.first));
    }
  };
  std::vector<std::uint32_t> ranks(count * width);
  for (std::size_t t = 0; t < width; ++t) {
    const std::size_t column = static_cast<std::size_t>(terms[t].first);
    auto identity = [&](std::size_t at) {
      const Cell& cell = cells[at];
      const int type = types[at];
      std::uint64_t bits = 0;  // the number's bits, or the bytes' index (equal bytes share one)
      if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        std::memcpy(&bits, &cell, sizeof bits);
      } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        bits = cell.bytes;
      }
      return std::pair<int, std::uint64_t>(type, bits);
    };
    std::unordered_map<std::pair<int, std::uint64_t>, std::uint32_t, Hash> distinct;  // -> index in `values`
    std::vector<std::uint32_t> value_of(count);  // row -> index in `values`
    std::vector<std::size_t> values;             // a cell of each different value
    for (std::size_t row = 0; row < count; ++row) {
      const std::size_t at = row * columns + column;
      auto found = distinct.emplace(identity(at), static_cast<std::uint32_t>(values.size())).first;
      if (found->second == values.size()) values.push_back(at);
      value_of[row] = found->second;
    }
    std::vector<std::uint32_t> by_value(values.size());
    for (std::size_t i = 0; i < by_value.size(); ++i) by_value[i] = static_cast<std::uint32_t>(i);
    std::sort(by_value.begin(), by_value.end(),
              [&](std::uint32_t x, std::uint32_t y) { return CompareCells(*this, values[x], values[y]) < 0; });
    std::vector<std::uint32_t> rank_of(values.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < by_value.size(); ++i) {
      if (i > 0 && CompareCells(*this, values[by_value[i - 1]], values[by_value[i]]) != 0) ++rank;
      rank_of[by_value[i]] = terms[t].second ? ~rank : rank;  // descending: the ranks reversed
    }
    for (std::size_t row = 0; row < count; ++row) ranks[row * width + t] = rank_of[value_of[row]];
  }
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  // Rows that tie keep the order they were listed in.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t* a = &ranks[std::size_t(x) * width];
    const std::uint32_t* b = &ranks[std::size_t(y) * width];
    for (std::size_t t = 0; t < width; ++t) {
      if (a[t] != b[t]) return a[t] < b[t];
    }
    return false;
  });
  return orders_.emplace(wanted, std::move(order)).first->second;
}

int SidesConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  const auto* day = static_cast<const DayTable*>(aux);
  const int rc = sqlite3_declare_vtab(db, day->columns);
  if (rc != SQLITE_OK) return rc;
  auto* table = new SidesTable();
  table->day = day;
  *out = &table->base;
  return SQLITE_OK;
}

int SidesDisconnect(sqlite3_vtab* vtab) {
  delete reinterpret_cast<SidesTable*>(vtab);
  return SQLITE_OK;
}

// Only the plan that names the line and the day (columns 0 and 1, by equality) can run.
int SidesBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  int line = -1, day = -1;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    if (c.iColumn == 0) line = i;
    if (c.iColumn == 1) day = i;
  }
  if (line < 0 || day < 0) return SQLITE_CONSTRAINT;
  info->aConstraintUsage[line].argvIndex = 1;
  info->aConstraintUsage[line].omit = 1;
  info->aConstraintUsage[day].argvIndex = 2;
  info->aConstraintUsage[day].omit = 1;
  info->estimatedCost = 1000;
  info->estimatedRows = 1000;
  // The rows come in the order the statement asks for when every term is a column (a column's
  // term comes only without another collation), so the engine sorts nothing; sorted rows are
  // grouped too, as a GROUP BY or DISTINCT needs them.
  std::string order;
  for (int i = 0; i < info->nOrderBy; ++i) {
    if (info->aOrderBy[i].iColumn < 0) return SQLITE_OK;
    order += std::to_string(info->aOrderBy[i].iColumn) + (info->aOrderBy[i].desc ? "d," : "a,");
  }
  if (!order.empty()) {
    info->idxStr = sqlite3_mprintf("%s", order.c_str());
    if (!info->idxStr) return SQLITE_NOMEM;
    info->needToFreeIdxStr = 1;
    info->orderByConsumed = 1;
  }
  return SQLITE_OK;
}

int SidesOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new SidesCursor())->base;
  return SQLITE_OK;
}

int SidesClose(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<SidesCursor*>(cursor);
  return SQLITE_OK;
}

int SidesFilter(sqlite3_vtab_cursor* base, int, const char* order, int argc, sqlite3_value** argv) {
  auto* cursor = reinterpret_cast<SidesCursor*>(base);
  auto* table = reinterpret_cast<SidesTable*>(base->pVtab);
  const DayTable& day = *table->day;
  Session* s = day.session;
  cursor->rows.reset();
  cursor->order = nullptr;
  cursor->row = cursor->count = 0;
  if (argc != 2) return SQLITE_CONSTRAINT;
  try {
    Internal guard(s);
    s->lookups.Refresh(*s->backend);
    cursor->rows = s->lookups.DayRows(*s->backend, day.name, argv[0], argv[1]);
    cursor->count = cursor->rows->columns > 0 ? cursor->rows->cells.size() / cursor->rows->columns : 0;
    if (order && *order) cursor->order = &cursor->rows->InOrder(order);
  } catch (const DbError& e) {
    sqlite3_free(table->base.zErrMsg);
    table->base.zErrMsg = sqlite3_mprintf("%s", e.what());
    // A file lost under the session stays a lost session for the client's statement.
    if (!e.session_lost()) return SQLITE_ERROR;
    return e.native_code() == 12154 ? SQLITE_NOTADB : e.native_code() == 4068 ? SQLITE_SCHEMA : SQLITE_CORRUPT;
  } catch (const std::exception& e) {
    sqlite3_free(table->base.zErrMsg);
    table->base.zErrMsg = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int SidesNext(sqlite3_vtab_cursor* base) {
  ++reinterpret_cast<SidesCursor*>(base)->row;
  return SQLITE_OK;
}

int SidesEof(sqlite3_vtab_cursor* base) {
  auto* cursor = reinterpret_cast<SidesCursor*>(base);
  return cursor->row >= cursor->count;
}

int SidesColumn(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column) {
  auto* cursor = reinterpret_cast<SidesCursor*>(base);
  const RoutineLookups::SideRows& rows = *cursor->rows;
  const std::size_t row = cursor->order ? (*cursor->order)[cursor->row] : cursor->row;
  const std::size_t at = row * rows.columns + column;
  const RoutineLookups::SideRows::Cell& cell = rows.cells[at];
  const int type = rows.types[at];
  switch (type) {
    case SQLITE_INTEGER:
      sqlite3_result_int64(ctx, cell.integer);
      break;
    case SQLITE_FLOAT:
      sqlite3_result_double(ctx, cell.real);
      break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // The rows outlive the statement's read of them (the cursor holds them).
      const std::string& bytes = rows.bytes[cell.bytes];
      if (type == SQLITE_TEXT) {
        sqlite3_result_text(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
      } else {
        sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
      }
      break;
    }
    default:
      sqlite3_result_null(ctx);
  }
  return SQLITE_OK;
}

int SidesRowid(sqlite3_vtab_cursor* base, sqlite_int64* rowid) {
  *rowid = static_cast<sqlite_int64>(reinterpret_cast<SidesCursor*>(base)->row);
  return SQLITE_OK;
}

sqlite3_module MakeSidesModule() {
  sqlite3_module m{};
  m.xConnect = SidesConnect;  // no xCreate: the table exists on every connection (eponymous)
  m.xBestIndex = SidesBestIndex;
  m.xDisconnect = SidesDisconnect;
  m.xOpen = SidesOpen;
  m.xClose = SidesClose;
  m.xFilter = SidesFilter;
  m.xNext = SidesNext;
  m.xEof = SidesEof;
  m.xColumn = SidesColumn;
  m.xRowid = SidesRowid;
  return m;
}

const sqlite3_module kSidesModule = MakeSidesModule();

// The server's translations of the report's slaughter statements: their UNION branches walk the
// day's registrations once per side and per conformity, each row with a dozen index seeks and a
// correlated search of its anomalies; the translation reads the day's sides of
// TARVO_PEC.LADOS_ABATE_DIA instead, which the statements of a run share. A statement is known by
// the digest of its branches (the text between the line ending in "FROM (" and the last line that
// opens with ")"), with the chamber filter that the summary puts after its chamber join taken out
// and put back into the translation; any other text, even one changed by a space, runs as sent.
constexpr const char* kChamberJoin =
    "  JOIN TARVO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'";
constexpr const char* kChamberFilterMarker = "       /*FILTRO_ID_CAMARAS*/";
constexpr const char* kChamberFilterSlot = "<chamber filter>";

// The common filter over the sides, with the qualification of the given destination.
std::vector<std::string> SidesFilter(const std::string& qualification, const std::string& destination) {
  return {
      "  FROM TARVO_PEC.LADOS_ABATE_DIA S",
      " WHERE S.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO",
      "   AND S.DATA_ABATE = :DATA_ABATE",
      "   AND S." + destination + " = 1",
      "   AND ( :FILTRARPROCEDENCIA = 0",
      "         OR S." + qualification + " IN ( SELECT CI.CARACTER FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = 3 ) )",
      "   AND ( :FILTRARLOTE = 0",
      "         OR S.SEQ_LOTE IN ( SELECT CI.NUMERO FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = 4 ) )",
  };
}

struct Translation {
  const char* digest;  // SHA-256 of the branches as sent
  std::vector<std::string> lines;
  // For a translation that keeps lines of the branches (their digest fixes them): the lines.
  std::function<std::vector<std::string>(const std::vector<std::string>& branches)> from_branches;
};

const std::vector<Translation>& Translations() {
  static const std::vector<Translation> translations = [] {
    std::vector<Translation> list;
    // The side rows: both sides, conforming or not.
    std::vector<std::string> sides = {
        "SELECT S.BANDA, S.SEQUENCIA_ABATE, S.SEQ_LOTE, S.NUMERO_DIA, S.CLASSIFICACAO, S.STATUS, S.ANOMALIAS,",
        "       S.GRAXARIA, S.ID_CAMARA"};
    for (const std::string& line : SidesFilter("CLASSIFICACAO", "DESTINO_CAMARA")) sides.push_back(line);
    list.push_back({"ad8a65838d02385494c45932fb61ecad9853191ecaf37bbb094c56bcbb384092", sides, {}});
    // The lots, by the final classification's destination, of sides with a classification result.
    std::vector<std::string> lots = {"SELECT DISTINCT S.ID_CAMARA, S.SEQ_LOTE LOTE"};
    for (const std::string& line : SidesFilter("CLASSIFICACAO_FINAL", "DESTINO_FINAL")) lots.push_back(line);
    lots.push_back("   AND S.RESULTADO_CLASSIFICACAO IS NOT NULL");
    list.push_back({"7db7fff61e6bb49266aa350e9f0cce473f231c26f4d307da522e3ee2704ced2f", lots, {}});
    // The summary's sides in active cold chambers, counted by chamber, qualification and lists
    // before the chamber's texts are made: the statement adds the counts up by the cut lists.
    std::vector<std::string> summary = {
        "SELECT LPAD(TO_CHAR(C.NUMERO_CAMARA), 3, '0') NUMERO_CAMARA_ORDEM,",
        "       C.NUMERO_CAMARA || ' - ' || C.DESCRICAO CAMARA,",
        "       G.CLASSIFICACAO CLASSIFICACAO_RASTREABILIDADE,",
        "       G.STATUS STATUS,",
        "       G.ANOMALIAS ANOMALIAS,",
        "       G.CLASSIFICADOS CLASSIFICADOS,",
        "       G.DESCLASSIFICADOS DESCLASSIFICADOS",
        "  FROM ( SELECT S.ID_CAMARA, S.CLASSIFICACAO, S.STATUS, S.ANOMALIAS,",
        "                SUM(1 - S.NAO_CONFORME) CLASSIFICADOS, SUM(S.NAO_CONFORME) DESCLASSIFICADOS",
    };
    for (const std::string& line : SidesFilter("CLASSIFICACAO", "DESTINO_CAMARA")) summary.push_back(line);
    summary.push_back("          GROUP BY S.ID_CAMARA, S.CLASSIFICACAO, S.STATUS, S.ANOMALIAS ) G");
    summary.push_back("  JOIN TARVO_MAT.CAMARA C ON C.ID_CAMARA = G.ID_CAMARA AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'");
    summary.push_back(kChamberFilterSlot);
    list.push_back({"e37fc500ea7c86f465b6908dc232fecf16efd7b190811b1958cd254738e9ce71", summary, {}});
    // The main statement: its first branch's columns (the lot's date taken from the chambers of
    // the day) over the day's chambers, which both sides reach; the grouping above removes the
    // rows that repeat.
    list.push_back({"be8275659409733979fa1624136b33bdd4b30981c40832e664ada89bf7933acd", {},
                    [](const std::vector<std::string>& branches) {
                      std::vector<std::string> out;
                      for (const std::string& line : branches) {
                        if (line == "  FROM TARVO_PCP.LINHA_PRODUCAO LP") break;
                        out.push_back(line == "       L.DATA DATA_ABATE," ? "       S.DATA_LOTE DATA_ABATE," : line);
                      }
                      const std::vector<std::string> rest = {
                          "  FROM TARVO_PEC.CAMARAS_ABATE_DIA S",
                          "  JOIN TARVO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = S.ID_LINHA_PRODUCAO",
                          "  JOIN TARVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA",
                          "  JOIN TARVO_MAT.CAMARA C ON C.ID_CAMARA = S.ID_CAMARA",
                          "  LEFT JOIN TARVO_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_CAMARA = C.ID_CAMARA AND "
                          "H.DATA_ABATE = :DATA_ABATE",
                          " WHERE C.ATIVO = 1",
                          "   AND C.TIPO_CAMARA = 'C'",
                          "   AND ( C.CODIGO_CAMARA IN ( SELECT CI.NUMERO FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = 1 )",
                          "         OR NOT EXISTS ( SELECT 1 FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = 1 ) )",
                          "   AND S.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO",
                          "   AND S.DATA_ABATE = :DATA_ABATE",
                          "   AND ( :FILTRARPROCEDENCIA = 0",
                          "         OR S.CLASSIFICACAO IN ( SELECT CI.CARACTER FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = 3 ) )",
                          "   AND ( :FILTRARLOTE = 0",
                          "         OR S.SEQ_LOTE IN ( SELECT CI.NUMERO FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = 4 ) )",
                      };
                      out.insert(out.end(), rest.begin(), rest.end());
                      return out;
                    }});
    return list;
  }();
  return translations;
}

// The chamber filter as the report writes it: " AND C.CODIGO_CAMARA IN ( 1,2 ) " or, for more
// than a thousand codes, " AND ( C.CODIGO_CAMARA IN ( ... ) OR C.CODIGO_CAMARA IN ( ... ) ) ".
bool IsChamberFilter(std::string_view text) {
  auto skip = [&](std::string_view word) {
    if (text.substr(0, word.size()) != word) return false;
    text.remove_prefix(word.size());
    return true;
  };
  auto list = [&] {
    if (!skip("C.CODIGO_CAMARA IN ( ")) return false;
    std::size_t n = 0;
    while (n < text.size() && (std::isdigit(static_cast<unsigned char>(text[n])) || text[n] == ',' || text[n] == '-')) ++n;
    if (n == 0) return false;
    text.remove_prefix(n);
    return skip(" )");
  };
  if (!skip("        AND ")) return false;
  if (skip("(")) {
    do {
      if (!skip(" ") || !list()) return false;
    } while (skip(" OR"));
    return skip(" ) ") && text.empty();
  }
  return list() && skip(" ") && text.empty();
}

std::string TranslateStatement(const std::string& sql) {
  if (sql.find("FROM (\n") == std::string::npos) return "";
  std::vector<std::string> lines;
  for (std::size_t from = 0;;) {
    const std::size_t end = sql.find('\n', from);
    lines.push_back(sql.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  std::size_t first = lines.size(), last = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (first == lines.size() && line.size() >= 6 && line.compare(line.size() - 6, 6, "FROM (") == 0) first = i;
    const std::size_t at = line.find_first_not_of(' ');
    if (at != std::string::npos && line[at] == ')') last = i;
  }
  if (first == lines.size() || last == lines.size() || last <= first + 1) return "";
  std::string branches, filter;
  std::vector<std::string> branch_lines;
  for (std::size_t i = first + 1; i < last; ++i) {
    std::string line = lines[i];
    if (i > first + 1 && lines[i - 1] == kChamberJoin) {
      if (line != kChamberFilterMarker) {
        if (!IsChamberFilter(line) || (!filter.empty() && filter != line)) return "";
        filter = line;
        line = kChamberFilterMarker;
      }
    }
    branches += line;
    branches += '\n';
    branch_lines.push_back(line);
  }
  const std::string digest = Sha256Hex(branches);
  for (const Translation& t : Translations()) {
    if (digest != t.digest) continue;
    std::string out;
    for (std::size_t i = 0; i <= first; ++i) out += lines[i] + "\n";
    for (const std::string& line : t.from_branches ? t.from_branches(branch_lines) : t.lines) {
      out += line == kChamberFilterSlot ? (filter.empty() ? std::string(kChamberFilterMarker) : filter) : line;
      out += "\n";
    }
    for (std::size_t i = last; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    return out;
  }
  return "";
}

void AddRoutine(db::sqlite::SqliteBackend& backend, Session* s, const char* oracle_name,
                const char* function, int args, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
  sqlite3_create_function_v2(backend.handle(), function, args, SQLITE_UTF8, s, fn, nullptr, nullptr,
                             nullptr);
  if (oracle_name) backend.adapter().AddRoutine(oracle_name, function);
}

// The filter-value table and the dictionary view ALL_TABLES that tells its kind. As on the
// server, the schema decides: by default TARVO.CLAUSULA_IN is a global temporary table whose
// rows last for the session (a temporary table of each connection). A file that holds an
// ordinary table of that name has it shared by every session; a file whose SYS.TEMPORARY_TABLES
// gives it the duration SYS$TRANSACTION has its rows dropped at each commit, so, with
// autocommit, at the end of the statement that wrote them.
void InstallFilterTable(db::sqlite::SqliteBackend& backend) {
  const bool ordinary =
      !backend.QueryRaw("SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = 'TARVO.CLAUSULA_IN'")
           .rows.empty();
  std::string duration = "SYS$SESSION";
  if (!backend.QueryRaw("SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = 'SYS.TEMPORARY_TABLES'")
           .rows.empty()) {
    db::RowSet declared = backend.QueryRaw(
        "SELECT DURATION FROM \"SYS.TEMPORARY_TABLES\" WHERE TABLE_NAME = 'TARVO.CLAUSULA_IN'");
    if (!declared.rows.empty() && !declared.rows[0][0].IsNull()) duration = declared.rows[0][0].AsString();
  }
  if (duration != "SYS$SESSION" && duration != "SYS$TRANSACTION") {
    throw DbError("ORA-00600: internal error code, arguments: [SYS.TEMPORARY_TABLES gives TARVO.CLAUSULA_IN the "
                  "unknown duration '" + Abbreviated(duration) + "']", 600);
  }
  if (!ordinary) {
    backend.ExecRaw(
        "CREATE TEMP TABLE \"TARVO.CLAUSULA_IN\" (CHAVE NUMBER(9) NOT NULL, NUMERO NUMBER, "
        "DATA DATE, CARACTER VARCHAR2(4000));"
        "CREATE INDEX temp.CLAUSULA_IN_CHAVE ON \"TARVO.CLAUSULA_IN\" (CHAVE);");
    if (duration == "SYS$TRANSACTION") {
      sqlite3_create_function_v2(
          backend.handle(), "ORA_AUTOCOMMIT", 0, SQLITE_UTF8, backend.handle(),
          [](sqlite3_context* ctx, int, sqlite3_value**) {
            sqlite3_result_int(ctx, sqlite3_get_autocommit(static_cast<sqlite3*>(sqlite3_user_data(ctx))) != 0);
          },
          nullptr, nullptr, nullptr);
      backend.ExecRaw(
          "CREATE TEMP TRIGGER ora_clausula_in_on_commit AFTER INSERT ON \"TARVO.CLAUSULA_IN\" "
          "WHEN ORA_AUTOCOMMIT() = 1 BEGIN DELETE FROM \"TARVO.CLAUSULA_IN\" WHERE rowid = NEW.rowid; END;");
    }
  }
  // Every table of the file is an ordinary table of its owner ("OWNER.TABLE").
  backend.ExecRaw(
      "CREATE TEMP VIEW ALL_TABLES AS "
      "SELECT substr(name, 1, instr(name, '.') - 1) AS OWNER, substr(name, instr(name, '.') + 1) AS TABLE_NAME, "
      "'N' AS TEMPORARY, NULL AS DURATION FROM main.sqlite_schema WHERE type = 'table' AND instr(name, '.') > 0" +
      std::string(ordinary ? "" : " UNION ALL SELECT 'TARVO', 'CLAUSULA_IN', 'Y', '" + duration + "'") + ";");
}

void Setup(db::sqlite::SqliteBackend& backend, const db::ParamList& params) {
  auto session = std::make_shared<Session>();
  Session* s = session.get();
  s->backend = &backend;
  s->user = UpperName(params.Get("User_Name"));

  db::RowSet catalog = backend.QueryRaw(
      "SELECT count(*) FROM sqlite_schema WHERE name IN ('SYS.USERS', 'SYS.ROLES')");
  if (catalog.rows[0][0].AsInt64() != 2) {
    throw DbError("ORA-12154: TNS:could not resolve the connect identifier specified (" +
                      Abbreviated(params.Get("Database")) + " is not a suite database)",
                  12154);
  }
  db::RowSet user = backend.QueryRaw("SELECT SALT, PASSWORD_HASH FROM \"SYS.USERS\" WHERE NAME = ?",
                                     {Value::Text(s->user)});
  if (s->user.empty() || user.rows.empty() ||
      PasswordHash(user.rows[0][0].AsString(), params.Get("Password")) != user.rows[0][1].AsString()) {
    throw DbError("ORA-01017: invalid username/password; logon denied", 1017);
  }

  backend.SetSessionData(session);
  for (const char* schema : {"SYS", "TARVO", "TARVO_FIS", "TARVO_PEC", "TARVO_PCP", "TARVO_MAT"}) {
    backend.adapter().AddSchema(schema);
  }
  AddRoutine(backend, s, nullptr, db::sqlite::OracleAdapter::kSetRoleFunction, 2, SetRole);
  AddRoutine(backend, s, "TARVO.SET_NLS_PARAMETERS", "TARVO__SET_NLS_PARAMETERS", 0, SetNlsParameters);
  AddRoutine(backend, s, "TARVO.PKG_TARVO.SET_EMPRESA", "TARVO__PKG_TARVO__SET_EMPRESA", 1, SetEmpresa);
  AddRoutine(backend, s, "TARVO.PKG_TARVO.GET_EMPRESA", "TARVO__PKG_TARVO__GET_EMPRESA", 0, GetEmpresa);
  AddRoutine(backend, s, "TARVO.PERMISSAO_EMPRESA", "TARVO__PERMISSAO_EMPRESA", 1, PermissaoEmpresa);
  AddRoutine(backend, s, "TARVO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA",
             "TARVO_PEC__PKG_DESTINO_ABATE__CONCATENA_DESTINO_CAMARA", 2, ConcatenaDestinoCamara);
  AddRoutine(backend, s, "TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL",
             "TARVO_PEC__PKG_HISTORICO_ANOMALIA__CONCATENA_ANOMALIAS_PONTO_CTRL", 5, ConcatenaAnomaliasPontoCtrl);
  AddRoutine(backend, s, "TARVO_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE",
             "TARVO_PEC__PKG_LOTE_ABATE__NOME_PECUARISTA_LOTE", 1, NomePecuaristaLote);
  AddRoutine(backend, s, "TARVO_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE",
             "TARVO_PEC__PKG_LOTE_ABATE__PROPRIEDADE_RURAL_LOTE", 1, PropriedadeRuralLote);

  InstallFilterTable(backend);
  auto sides = std::make_shared<DayTable>();
  sides->name = kSidesTable;
  sides->columns = kSidesColumns;
  auto chambers = std::make_shared<DayTable>();
  chambers->name = kChambersTable;
  chambers->columns = kChambersColumns;
  for (const auto& table : {sides, chambers}) {
    table->session = s;
    s->day_tables.push_back(table);
    if (sqlite3_create_module_v2(backend.handle(), table->name, &kSidesModule, table.get(), nullptr) != SQLITE_OK) {
      throw DbError(
          std::string("ORA-00600: internal error code, arguments: [") + sqlite3_errmsg(backend.handle()) + "]", 600);
    }
  }
  backend.SetStatementTranslator(TranslateStatement);
  backend.SetSnapshotEndHook([s] { s->lookups.ForgetDayTables(); });
  backend.SetAuthorizer(Authorize, s);
}

}  // namespace

std::string PasswordHash(const std::string& salt, const std::string& password) {
  return Sha256Hex(salt + ":" + password);
}

db::sqlite::SessionSetup SuiteSessionSetup() { return Setup; }

std::unique_ptr<db::Backend> MakeSuiteBackend() {
  return std::make_unique<db::sqlite::SqliteBackend>(SuiteSessionSetup());
}

}  // namespace r08::suite
