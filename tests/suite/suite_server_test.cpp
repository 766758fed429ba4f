// The server routines the report calls, answered from lookups kept while the data stays the
// same: each result equals what a query per call gives, over days, sides, control points and
// flags, and a change to the data (here, by another connection, or rolled back) is seen by the
// next statement.
#include "suite/suite_server.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "suite/demo_data.h"
#include "tests/support/temp_suite.h"

namespace r08 {
namespace {

// The routines' results as plain SQL gives them, one query per call, on its own handle.
class Reference {
 public:
  explicit Reference(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr); }
  ~Reference() { sqlite3_close(db_); }

  // The first column of the rows joined with commas, NULLs left out; "<null>" when empty.
  std::string Joined(const std::string& sql, const std::vector<std::string>& texts, long long id) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_);
      return "";
    }
    sqlite3_bind_int64(stmt, 1, id);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      sqlite3_bind_text(stmt, static_cast<int>(i) + 2, texts[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    std::string text;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) continue;
      if (!text.empty()) text += ",";
      text += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return text.empty() ? "<null>" : text;
  }

  std::string Destinations(long long registration, const std::string& side) {
    return Joined(
        "SELECT DA.SIGLA FROM \"TARVO_PEC.DESTINO_ABATE\" DA WHERE DA.TIPO_DESTINO = 'P' AND DA.ATIVO = 1 "
        "AND NOT EXISTS (SELECT 1 FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H "
        "JOIN \"TARVO_PEC.DESTINO_RESTRICAO_ANOMALIA\" X ON X.ID_MOTIVO_DESCLASSIFICACAO = "
        "H.ID_MOTIVO_DESCLASSIFICACAO "
        "WHERE H.ID_REGISTRO_ABATE = ?1 AND H.BANDA = ?2 AND H.RESULTADO_CLASSIFICACAO IN ('NR', 'NE') "
        "AND X.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE) ORDER BY DA.PRIORIDADE, DA.SIGLA",
        {side}, registration);
  }

  std::string Anomalies(long long registration, const std::string& point, bool only_non_conforming,
                        bool with_description, const std::string& side) {
    return Joined(std::string("SELECT ") + (with_description ? "M.CODIGO || '-' || M.DESCRICAO" : "M.CODIGO") +
                      " FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" H JOIN \"TARVO_PEC.MOTIVO_DESCLASSIFICACAO\" M "
                      "ON M.ID_MOTIVO_DESCLASSIFICACAO = H.ID_MOTIVO_DESCLASSIFICACAO "
                      "WHERE H.ID_REGISTRO_ABATE = ?1 AND H.PONTO_CONTROLE = ?2 AND H.BANDA = ?3 " +
                      (only_non_conforming ? "AND H.RESULTADO_CLASSIFICACAO IN ('NR', 'NE') " : "") +
                      "GROUP BY M.CODIGO ORDER BY MIN(H.ID_HISTORICO_ANOMALIA)",
                  {point, side}, registration);
  }

  std::string LotName(long long lot, bool owner) {
    return Joined(owner ? "SELECT P.NOME FROM \"TARVO_PEC.LOTE_ABATE\" L JOIN \"TARVO_PEC.PROPRIEDADE_RURAL\" PR "
                          "ON PR.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL JOIN \"TARVO_PEC.PECUARISTA\" P "
                          "ON P.ID_PECUARISTA = PR.ID_PECUARISTA WHERE L.ID_LOTE_ABATE = ?1"
                        : "SELECT PR.NOME FROM \"TARVO_PEC.LOTE_ABATE\" L JOIN \"TARVO_PEC.PROPRIEDADE_RURAL\" PR "
                          "ON PR.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL WHERE L.ID_LOTE_ABATE = ?1",
                  {}, lot);
  }

 private:
  sqlite3* db_ = nullptr;
};

class SuiteServer : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::DemoOptions options;
    options.animals = 150;
    options.seed = 5;
    options.date = EncodeDateTime({2024, 3, 14});
    suite::GenerateSlaughterDay(suite_.path, options);
    connection_.SetBackendFactory([](const db::ParamList&) { return suite::MakeSuiteBackend(); });
    connection_.Params().Set("Database", suite_.path);
    connection_.Params().Set("User_Name", suite_.user);
    connection_.Params().Set("Password", suite_.password);
    connection_.Open();
    Run("SET ROLE TARVO_USER IDENTIFIED BY " + suite_.role_password);
  }

  void Run(const std::string& sql) {
    db::Query q(connection_);
    q.SetSQL({sql});
    q.ExecSQL();
  }

  // Each row's columns joined with '|', NULL written "<null>".
  std::vector<std::string> Rows(const std::vector<std::string>& sql) {
    db::Query q(connection_);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> rows;
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) {
        row += (i ? "|" : "") + (q.Fields(i).IsNull() ? std::string("<null>") : q.Fields(i).AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }

  testing::TempSuite suite_;
  db::Connection connection_;
};

// One statement over every registration of both days in the file (the demo day and the few
// rows of the day before), every side and control point, all four flag combinations, and a
// registration that does not exist.
TEST_F(SuiteServer, RoutinesInOneStatementEqualAQueryPerCall) {
  const std::vector<std::string> rows = Rows(
      {"SELECT R.ID, S.BANDA, P.PONTO,", "       TARVO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(R.ID, S.BANDA),",
       "       TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID, P.PONTO, 0, 0, S.BANDA),",
       "       TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID, P.PONTO, 1, 0, S.BANDA),",
       "       TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID, P.PONTO, 0, 1, S.BANDA),",
       "       TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID, P.PONTO, 1, 1, S.BANDA)",
       "  FROM (SELECT ID_REGISTRO_ABATE ID FROM TARVO_PEC.REGISTRO_ABATE UNION ALL SELECT 999999999 FROM DUAL) R,",
       "       (SELECT 'A' BANDA FROM DUAL UNION ALL SELECT 'B' FROM DUAL UNION ALL SELECT 'AB' FROM DUAL) S,",
       "       (SELECT DISTINCT PONTO_CONTROLE PONTO FROM TARVO_PEC.HISTORICO_ANOMALIA) P",
       " ORDER BY R.ID DESC, S.BANDA, P.PONTO"});
  Reference reference(suite_.path);
  std::map<std::string, int> seen;  // how many calls gave a text, per routine: the case is not empty
  std::size_t registrations = 0;
  for (const std::string& row : rows) {
    std::vector<std::string> f;
    for (std::size_t from = 0;;) {
      std::size_t bar = row.find('|', from);
      f.push_back(row.substr(from, bar - from));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    ASSERT_EQ(f.size(), 8u) << row;
    const long long id = std::stoll(f[0]);
    registrations += f[1] == "A" && f[2] == "CAM";
    EXPECT_EQ(f[3], reference.Destinations(id, f[1])) << row;
    for (int flags = 0; flags < 4; ++flags) {
      const std::string expected = reference.Anomalies(id, f[2], flags & 1, flags & 2, f[1]);
      EXPECT_EQ(f[4 + flags], expected) << row << " flags " << flags;
      if (expected != "<null>") ++seen["anomalies " + std::to_string(flags)];
    }
    if (f[3] != "<null>") ++seen["destinations"];
  }
  EXPECT_GT(registrations, 150u);  // both days and the unknown registration
  for (const char* routine : {"destinations", "anomalies 0", "anomalies 1", "anomalies 2", "anomalies 3"}) {
    EXPECT_GT(seen[routine], 10) << routine;
  }
}

TEST_F(SuiteServer, LotOwnerAndPropertyEqualAQueryPerCall) {
  const std::vector<std::string> rows = Rows(
      {"SELECT L.ID, TARVO_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(L.ID),",
       "       TARVO_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(L.ID)",
       "  FROM (SELECT ID_LOTE_ABATE ID FROM TARVO_PEC.LOTE_ABATE UNION ALL SELECT -1 FROM DUAL) L ORDER BY L.ID"});
  Reference reference(suite_.path);
  ASSERT_GT(rows.size(), 5u);
  for (const std::string& row : rows) {
    const std::size_t bar = row.find('|');
    const long long id = std::stoll(row.substr(0, bar));
    EXPECT_EQ(row.substr(bar + 1), reference.LotName(id, true) + "|" + reference.LotName(id, false)) << row;
  }
}

// What a routine read is not used after a write on the connection: a write between two
// statements, and a lot or an anomaly added, show at once.
TEST_F(SuiteServer, AChangeToTheDataShowsInTheNextStatement) {
  const auto first_registration = [&] {
    return Rows({"SELECT MIN(ID_REGISTRO_ABATE) FROM TARVO_PEC.REGISTRO_ABATE"})[0];
  };
  const std::string id = first_registration();
  const std::vector<std::string> query = {
      "SELECT TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(" + id + ", 'ZZZ', 0, 0, 'A'),",
      "       TARVO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(" + id + ", 'A') FROM DUAL"};
  const std::vector<std::string> before = Rows(query);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].substr(0, before[0].find('|')), "<null>");

  // A new anomaly at a control point of its own, barring every qualification.
  Run("INSERT INTO TARVO_PEC.PONTO_CONTROLE (PONTO_CONTROLE, DESCRICAO, ORDEM, ATIVO) VALUES ('ZZZ', 'Teste', 1, 1)");
  Run("INSERT INTO TARVO_PEC.MOTIVO_DESCLASSIFICACAO (ID_MOTIVO_DESCLASSIFICACAO, CODIGO, DESCRICAO) "
      "VALUES (987654, 987654, 'Teste')");
  Run("INSERT INTO TARVO_PEC.DESTINO_RESTRICAO_ANOMALIA (ID_DESTINO_ABATE, ID_MOTIVO_DESCLASSIFICACAO) "
      "SELECT ID_DESTINO_ABATE, 987654 FROM TARVO_PEC.DESTINO_ABATE");
  Run("INSERT INTO TARVO_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, PONTO_CONTROLE, "
      "ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO) VALUES (987654321, " +
      id + ", 'A', 'ZZZ', 987654, 'NR')");
  EXPECT_EQ(Rows(query), (std::vector<std::string>{"987654|<null>"}));

  Run("UPDATE TARVO_PEC.HISTORICO_ANOMALIA SET RESULTADO_CLASSIFICACAO = 'OK' WHERE ID_HISTORICO_ANOMALIA = 987654321");
  const std::vector<std::string> after = Rows(query);
  EXPECT_EQ(after[0].substr(0, after[0].find('|')), "987654");
  EXPECT_EQ(after[0].substr(after[0].find('|')), before[0].substr(before[0].find('|')));
}

// What a routine read outlives its statement only while nothing may have changed: a commit of
// another connection, and a write of this one rolled back, show in the next statement.
TEST_F(SuiteServer, OtherConnectionsAndRollbacksShowInTheNextStatement) {
  const std::string id = Rows({"SELECT MIN(ID_REGISTRO_ABATE) FROM TARVO_PEC.REGISTRO_ABATE"})[0];
  const std::vector<std::string> query = {
      "SELECT TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(" + id + ", 'ZZZ', 0, 0, 'A'),",
      "       TARVO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(" + id + ", 'A') FROM DUAL"};
  const std::vector<std::string> before = Rows(query);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(before[0].substr(0, before[0].find('|')), "<null>");

  // Another connection commits an anomaly of its own that bars every qualification.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(suite_.path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  const char* anomaly =
      "INSERT INTO \"TARVO_PEC.PONTO_CONTROLE\" VALUES ('ZZZ', 'Teste', 1, 1);"
      "INSERT INTO \"TARVO_PEC.MOTIVO_DESCLASSIFICACAO\" VALUES (987654, 987654, 'Teste');"
      "INSERT INTO \"TARVO_PEC.DESTINO_RESTRICAO_ANOMALIA\" SELECT ID_DESTINO_ABATE, 987654 "
      "FROM \"TARVO_PEC.DESTINO_ABATE\";";
  EXPECT_EQ(sqlite3_exec(other, anomaly, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
  const std::string history =
      "INSERT INTO \"TARVO_PEC.HISTORICO_ANOMALIA\" (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, "
      "PONTO_CONTROLE, ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO) VALUES (987654321, " + id +
      ", 'A', 'ZZZ', 987654, 'NR');";
  EXPECT_EQ(sqlite3_exec(other, history.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
  EXPECT_EQ(Rows(query), (std::vector<std::string>{"987654|<null>"}));
  EXPECT_EQ(sqlite3_exec(other, "DELETE FROM \"TARVO_PEC.HISTORICO_ANOMALIA\" WHERE ID_HISTORICO_ANOMALIA = 987654321",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(Rows(query), before);

  // This connection writes it in a transaction, reads it, and rolls back.
  auto* backend = dynamic_cast<db::sqlite::SqliteBackend*>(connection_.backend());
  ASSERT_NE(backend, nullptr);
  backend->ExecRaw("BEGIN");
  Run("INSERT INTO TARVO_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, PONTO_CONTROLE, "
      "ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO) VALUES (987654321, " +
      id + ", 'A', 'ZZZ', 987654, 'NR')");
  EXPECT_EQ(Rows(query), (std::vector<std::string>{"987654|<null>"}));
  backend->ExecRaw("ROLLBACK");
  EXPECT_EQ(Rows(query), before);
}

// Inside a run's read snapshot (a transaction that only reads), what the routines read serves the
// next statements too: the second statement asks the engine only whether the data changed. With a
// write of this connection pending, a rollback to a savepoint still shows in the next statement.
TEST_F(SuiteServer, AReadSnapshotServesItsNextStatementsAndPendingWritesDoNot) {
  const std::string id = Rows({"SELECT MIN(ID_REGISTRO_ABATE) FROM TARVO_PEC.REGISTRO_ABATE"})[0];
  const std::vector<std::string> query = {
      "SELECT TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(" + id + ", 'ZZZ', 0, 0, 'A'),",
      "       TARVO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(" + id + ", 'A') FROM DUAL"};
  auto* backend = dynamic_cast<db::sqlite::SqliteBackend*>(connection_.backend());
  ASSERT_NE(backend, nullptr);

  backend->ExecRaw("BEGIN");
  const std::vector<std::string> before = Rows(query);
  const std::uint64_t queries = backend->server_queries();
  EXPECT_EQ(Rows(query), before);
  EXPECT_LE(backend->server_queries() - queries, 1u) << "the second statement of the snapshot read the day again";
  backend->ExecRaw("COMMIT");

  backend->ExecRaw("BEGIN");
  backend->ExecRaw("SAVEPOINT anomaly");
  Run("INSERT INTO TARVO_PEC.PONTO_CONTROLE (PONTO_CONTROLE, DESCRICAO, ORDEM, ATIVO) VALUES ('ZZZ', 'Teste', 1, 1)");
  Run("INSERT INTO TARVO_PEC.MOTIVO_DESCLASSIFICACAO (ID_MOTIVO_DESCLASSIFICACAO, CODIGO, DESCRICAO) "
      "VALUES (987654, 987654, 'Teste')");
  Run("INSERT INTO TARVO_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, PONTO_CONTROLE, "
      "ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO) VALUES (987654321, " +
      id + ", 'A', 'ZZZ', 987654, 'NR')");
  EXPECT_EQ(Rows(query)[0].substr(0, 6), "987654");
  backend->ExecRaw("ROLLBACK TO anomaly");
  EXPECT_EQ(Rows(query), before);
  backend->ExecRaw("ROLLBACK");
  EXPECT_EQ(Rows(query), before);
}

}  // namespace
}  // namespace r08
