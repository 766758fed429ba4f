// Server behaviour of the embedded suite, installed on each connection: the login, the role
// that guards every table, the session package and the filter-value table.
#include "suite/suite_server.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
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
  // The active export qualifications, by priority.
  const std::vector<Qualification>& Qualifications(db::sqlite::SqliteBackend& backend);
  const Lot& LotOf(db::sqlite::SqliteBackend& backend, long long lot);

 private:
  std::uint64_t statement_ = 0;
  long long changes_ = -1;
  long long version_ = -1;
  bool kept_ = false;  // read with no own write pending: may serve the next statements
  std::deque<std::string> texts_;  // the texts pointed to above
  std::map<long long, Anomalies> by_registration_;
  std::optional<std::vector<Qualification>> qualifications_;
  std::map<long long, Lot> lots_;
};

struct Session {
  db::sqlite::SqliteBackend* backend = nullptr;
  std::string user;
  bool role_enabled = false;
  bool nls_set = false;
  long long company = 0;
  int internal = 0;  // > 0 while the server runs its own statements
  RoutineLookups lookups;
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

// Joins the texts with commas, leaving out NULLs; NULL (no text) when none is left.
void ResultJoined(sqlite3_context* ctx, const std::vector<const std::string*>& items) {
  std::string text;
  for (const std::string* item : items) {
    if (!item) continue;
    if (!text.empty()) text += ",";
    text += *item;
  }
  if (text.empty()) {
    sqlite3_result_null(ctx);
  } else {
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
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
  // read alone. The anomalies come in recording order, put so here: sorting the rows in the
  // engine costs more than the join.
  const std::string select =
      "SELECT H.ID_HISTORICO_ANOMALIA, H.ID_REGISTRO_ABATE, H.BANDA, H.PONTO_CONTROLE, H.RESULTADO_CLASSIFICACAO, "
      "H.ID_MOTIVO_DESCLASSIFICACAO, M.CODIGO, M.CODIGO || '-' || M.DESCRICAO ";
  const std::string joins =
      "JOIN \"TARVO_PEC.HISTORICO_ANOMALIA\" H ON H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
      "LEFT JOIN \"TARVO_PEC.MOTIVO_DESCLASSIFICACAO\" M "
      "  ON M.ID_MOTIVO_DESCLASSIFICACAO = H.ID_MOTIVO_DESCLASSIFICACAO "
      "WHERE H.BANDA IS NOT NULL AND H.PONTO_CONTROLE IS NOT NULL ";
  by_registration_[registration];  // known, even without anomalies
  db::RowSet rows;
  std::optional<double> day =
      DayOf(backend, "SELECT DATA_ABATE FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE ID_REGISTRO_ABATE = ?", registration);
  if (day) {
    const std::vector<Value> range = {Value::Double(*day), Value::Double(*day + 1)};
    db::RowSet registrations = backend.QueryRaw(
        "SELECT ID_REGISTRO_ABATE FROM \"TARVO_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE >= ? AND DATA_ABATE < ?", range);
    for (const db::Row& row : registrations.rows) by_registration_[row[0].AsInt64()];
    rows = backend.QueryRaw(select + "FROM \"TARVO_PEC.REGISTRO_ABATE\" R " + joins +
                                "AND R.DATA_ABATE >= ? AND R.DATA_ABATE < ?",
                            range);
  } else {
    rows = backend.QueryRaw(select + "FROM (SELECT ? ID_REGISTRO_ABATE) R " + joins, {Value::Int64(registration)});
  }
  std::vector<const db::Row*> recorded;
  recorded.reserve(rows.rows.size());
  for (const db::Row& row : rows.rows) recorded.push_back(&row);
  std::stable_sort(recorded.begin(), recorded.end(), [](const db::Row* a, const db::Row* b) {
    return (*a)[0].AsFloat() < (*b)[0].AsFloat();
  });
  for (const db::Row* at : recorded) {
    const db::Row& row = *at;
    Anomaly a;
    a.side = row[2].AsString();
    a.control_point = row[3].AsString();
    a.non_conforming = !row[4].IsNull() && (row[4].AsString() == "NR" || row[4].AsString() == "NE");
    a.reason = row[5].IsNull() ? std::nullopt : std::optional<long long>(row[5].AsInt64());
    a.code = TextOrNull(row[6], texts_);
    a.code_with_description = TextOrNull(row[7], texts_);
    by_registration_[row[1].AsInt64()].push_back(a);
  }
  return by_registration_[registration];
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

// PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(registration, side): the active export
// qualifications (TIPO_DESTINO 'P', by PRIORIDADE) that none of the side's non-conforming
// anomalies (result NR or NE, any control point) bars.
void ConcatenaDestinoCamara(sqlite3_context* ctx, int, sqlite3_value** argv) {
  RunRoutine(ctx, [&](Session* s) {
    const std::string_view side = TextView(argv[1]);
    const auto& anomalies = s->lookups.AnomaliesOf(*s->backend, sqlite3_value_int64(argv[0]));
    const auto& qualifications = s->lookups.Qualifications(*s->backend);
    std::vector<const std::string*> items;
    items.reserve(qualifications.size());
    for (const RoutineLookups::Qualification& q : qualifications) {
      bool barred = false;
      for (const RoutineLookups::Anomaly& a : anomalies) {
        if (a.non_conforming && a.reason && a.side == side && q.barred_by.count(*a.reason) > 0) {
          barred = true;
          break;
        }
      }
      if (!barred) items.push_back(q.code);
    }
    ResultJoined(ctx, items);
  });
}

// PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(registration, control point,
// only_non_conforming, with_description, side): the anomaly codes of the side at the control
// point, each once, in the order they were recorded. With only_non_conforming = 1 only
// results NR and NE count; with with_description = 1 each item is "code-description".
void ConcatenaAnomaliasPontoCtrl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  RunRoutine(ctx, [&](Session* s) {
    const std::string_view control_point = TextView(argv[1]);
    const bool only_non_conforming = sqlite3_value_int(argv[2]) == 1;
    const bool with_description = sqlite3_value_int(argv[3]) == 1;
    const std::string_view side = TextView(argv[4]);
    std::vector<const std::string*> items;
    std::vector<const std::string*> seen;  // codes already listed; the anomalies come in recording order
    for (const RoutineLookups::Anomaly& a : s->lookups.AnomaliesOf(*s->backend, sqlite3_value_int64(argv[0]))) {
      if (a.side != side || a.control_point != control_point || !a.code) continue;
      if (only_non_conforming && !a.non_conforming) continue;
      if (std::any_of(seen.begin(), seen.end(), [&](const std::string* code) { return *code == *a.code; })) continue;
      seen.push_back(a.code);
      items.push_back(with_description ? a.code_with_description : a.code);
    }
    ResultJoined(ctx, items);
  });
}

// PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(lot) and PROPRIEDADE_RURAL_LOTE(lot): the owner and
// the farm of the lot's rural property; NULL for a lot without one.
void NomePecuaristaLote(sqlite3_context* ctx, int, sqlite3_value** argv) {
  RunRoutine(
      ctx, [&](Session* s) { ResultJoined(ctx, {s->lookups.LotOf(*s->backend, sqlite3_value_int64(argv[0])).owner}); });
}

void PropriedadeRuralLote(sqlite3_context* ctx, int, sqlite3_value** argv) {
  RunRoutine(ctx, [&](Session* s) {
    ResultJoined(ctx, {s->lookups.LotOf(*s->backend, sqlite3_value_int64(argv[0])).property});
  });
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
  sqlite3_set_authorizer(backend.handle(), Authorize, s);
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
