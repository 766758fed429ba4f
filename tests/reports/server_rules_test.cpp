// What the server does and the embedded engine would hide: the kind of the filter-value table,
// one snapshot for the run's reads while others write, orders only an ORDER BY promises, and
// comma-separated lists cut at a whole item.
#include <sqlite3.h>

#include <functional>
#include <set>

#include "data/shared_routines.h"
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "reports/camara_resfriamento/statements.h"
#include "tests/reports/fixture.h"

namespace r08::reports {
namespace {

class RecordingTrace : public db::StatementTrace {
 public:
  std::function<void(const std::string&)> on_record;
  void Record(const std::string& text) override {
    entries.push_back(text);
    if (on_record) on_record(text);
  }
  // Index of the first entry holding `text` at or after `from`; entries.size() when none.
  std::size_t Find(const std::string& text, std::size_t from = 0) const {
    for (std::size_t i = from; i < entries.size(); ++i) {
      if (Contains(entries[i], text)) return i;
    }
    return entries.size();
  }
  std::vector<std::string> entries;
};

sqlite3* Handle(data::TGlobal_Library& library) {
  return static_cast<db::sqlite::SqliteBackend*>(library.DBXConnection.backend())->handle();
}

// Runs SQL on the file through a connection of its own that waits for no lock.
int ExecElsewhere(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

class ServerRules : public ReportData {
 protected:
  // Reconnects after the file was changed, with a new window, as a new session of the host.
  void Reconnect(const char* sql_on_file = nullptr) {
    window_.reset();
    library_.DBXConnection.Close();
    if (sql_on_file) Exec(sql_on_file);
    library_.DBXConnection.Open();
    window_ = std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(library_.DBXConnection, messages_);
    window_->FormShow();
    window_->cxDateEditDataAbate_Date = kDay;
  }
  // Per chamber of the main data set, its summary total against its side rows.
  void ExpectTotalsEqualSideRows(int sides) {
    int total = 0;
    for (window_->cds_Resumo.First(); !window_->cds_Resumo.Eof(); window_->cds_Resumo.Next()) {
      total += window_->cds_Resumo.FieldByName("TOTAL_CAMARA").AsInteger();
    }
    std::set<std::int64_t> chambers;
    for (window_->cds_Relatorio.First(); !window_->cds_Relatorio.Eof(); window_->cds_Relatorio.Next()) {
      chambers.insert(window_->cds_Relatorio.FieldByName("ID_CAMARA").value().AsInt64());
    }
    int rows = 0;
    db::ClientDataSet& c = window_->cds_classificado;
    for (c.First(); !c.Eof(); c.Next()) rows += chambers.count(c.FieldByName("ID_CAMARA").value().AsInt64()) ? 1 : 0;
    EXPECT_EQ(total, rows) << "the summary's totals disagree with the side rows";
    EXPECT_EQ(rows, sides);
  }
};

constexpr const char* kOrdinaryTable =
    "CREATE TABLE \"TARVO.CLAUSULA_IN\" (CHAVE NUMBER(9) NOT NULL, NUMERO NUMBER, DATA DATE, "
    "CARACTER VARCHAR2(4000));";
constexpr const char* kDeletedOnCommit =
    "CREATE TABLE \"SYS.TEMPORARY_TABLES\" (TABLE_NAME VARCHAR2(128) PRIMARY KEY, DURATION VARCHAR2(30));"
    "INSERT INTO \"SYS.TEMPORARY_TABLES\" VALUES ('TARVO.CLAUSULA_IN', 'SYS$TRANSACTION');";

TEST_F(ServerRules, AFilterTableThatIsNotPrivateToTheSessionRefusesTheReport) {
  struct Case {
    const char* kind;
    const char* file;     // what the schema makes of the table
    const char* refusal;  // part of the message; nullptr: the report runs
  } cases[] = {
      {"global temporary, rows per session", nullptr, nullptr},
      {"ordinary table", kOrdinaryTable, "é uma tabela comum (TEMPORARY = 'N')"},
      {"global temporary, rows per transaction", kDeletedOnCommit, "(DURATION = 'SYS$TRANSACTION')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Reconnect(c.file);
    if (!c.refusal) {
      EXPECT_EQ(data::FilterTableProblem(), "");
      EXPECT_TRUE(Run(10, {}, {}, {"101"}));
      continue;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {  // the report and then a look-up
      try {
        if (attempt == 0) {
          Run(10, {}, {}, {"101"});
        } else {
          window_->btnCamaraClick();
        }
        ADD_FAILURE() << "the report ran on a filter table of that kind";
      } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_TRUE(Contains(text, "A tabela de filtros TARVO.CLAUSULA_IN")) << text;
        EXPECT_TRUE(Contains(text, c.refusal)) << text;
        EXPECT_TRUE(Contains(text, "ON COMMIT PRESERVE ROWS")) << text;
        EXPECT_TRUE(Contains(text, "DURATION = 'SYS$SESSION'")) << text;
      }
    }
    // Refused before anything was written.
    EXPECT_TRUE(Key(1, "NUMERO").empty());
    EXPECT_FALSE(window_->cds_Relatorio.Active());
    // Undo the schema for the next case.
    window_.reset();
    library_.DBXConnection.Close();
    Exec("DROP TABLE IF EXISTS \"TARVO.CLAUSULA_IN\"; DROP TABLE IF EXISTS \"SYS.TEMPORARY_TABLES\";");
  }
}

// The embedded engine behaves as the kind it reports: an ordinary table is shared by the
// sessions, rows deleted on commit are gone after the statement that wrote them (autocommit).
TEST_F(ServerRules, TheEmbeddedEngineKeepsTheFilterTableAsItsKindSays) {
  data::TGlobal_Library other;
  auto count = [](data::TGlobal_Library& library) {
    return library.DBXConnection.Execute({"SELECT COUNT(*) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 9"}, {}).rows[0][0].AsInt64();
  };
  // One row alone and two in one batch (the embedded engine may give a batch one transaction).
  auto insert = [](data::TGlobal_Library& library) {
    library.DBXConnection.Execute({"INSERT INTO TARVO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 9 , 1 )"}, {});
    library.DBXConnection.ExecuteBatch({"INSERT INTO TARVO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :C , :N )"},
                                       {{{"C", db::Value::Int32(9)}, {"N", db::Value::Int32(2)}},
                                        {{"C", db::Value::Int32(9)}, {"N", db::Value::Int32(3)}}});
  };
  // Per session.
  ConnectTo(other, suite_);
  insert(library_);
  EXPECT_EQ(count(library_), 3);
  EXPECT_EQ(count(other), 0);
  other.DBXConnection.Close();
  // Ordinary.
  Reconnect(kOrdinaryTable);
  ConnectTo(other, suite_);
  insert(library_);
  EXPECT_EQ(count(other), 3);
  other.DBXConnection.Close();
  library_.DBXConnection.Close();
  Exec("DROP TABLE \"TARVO.CLAUSULA_IN\";");
  // Rows deleted on commit.
  Reconnect(kDeletedOnCommit);
  insert(library_);
  EXPECT_EQ(count(library_), 0);
}

constexpr const char* kMoreSides = R"SQL(
BEGIN;
INSERT INTO "TARVO_PEC.TIPIFICACAO_GADO" (ID_TIPIFICACAO_GADO, GRAXARIA, MOTIVO_DESCLASSIFICACAO) VALUES (11, 0, NULL), (12, 0, NULL);
INSERT INTO "TARVO_PEC.REGISTRO_ABATE" (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE,
    NUMERO_BRINCO, ID_DIA, RESULTADO_CLASSIFICACAO, ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_ENDERECO_ALMOXARIFADO,
    ID_ENDERECO_ALMOXARIFADO_B) VALUES (7, 1, 1, 45356, 7, 'B7', NULL, 'EX', 11, 12, 102, 202);
COMMIT;
)SQL";

// The slaughter floor hangs two more sides while the report runs, between its detail and its
// summary statements. In WAL mode the writer is not held up and the run keeps its snapshot.
TEST_F(ServerRules, TheRunReadsOneSnapshotWhileTheFloorWrites) {
  library_.DBXConnection.Close();
  Exec("PRAGMA journal_mode = WAL;");
  Reconnect();
  auto trace = std::make_shared<RecordingTrace>();
  int written = -1;
  trace->on_record = [&](const std::string& text) {
    if (written == -1 && Contains(text, "SUM(X.CLASSIFICADOS)")) written = ExecElsewhere(suite_.path, kMoreSides);
  };
  library_.DBXConnection.SetTrace(trace);
  ASSERT_TRUE(Run(10));
  ASSERT_EQ(written, SQLITE_OK);
  ExpectTotalsEqualSideRows(5);

  // What the server is sent: the four slaughter statements between SET TRANSACTION READ ONLY
  // and COMMIT, the legend keys written after it.
  const std::size_t begin = trace->Find("\nSET TRANSACTION READ ONLY\n");
  const std::size_t main = trace->Find("X.DESCRICAOFILTROCAMARA", begin);
  const std::size_t summary = trace->Find("SUM(X.CLASSIFICADOS)", main);
  const std::size_t commit = trace->Find("\nCOMMIT\n", summary);
  const std::size_t key5 = trace->Find(":Chave = 5", commit);
  EXPECT_LT(trace->Find("CHAVE = :Chave"), begin);  // the filter keys first
  EXPECT_LT(key5, trace->entries.size()) << "the transaction does not end before the legend keys";
  EXPECT_EQ(sqlite3_get_autocommit(Handle(library_)), 1);

  // The next run sees the new sides, again one snapshot.
  trace->on_record = nullptr;
  ASSERT_TRUE(Run(10));
  ExpectTotalsEqualSideRows(7);
}

// In the file's usual rollback-journal mode the run's reads keep other writers out until it
// ends, and it ends whatever happens: after a run, after an empty one and after a failed one.
TEST_F(ServerRules, TheReadTransactionEndsWhateverHappens) {
  auto trace = std::make_shared<RecordingTrace>();
  int during = -1;
  trace->on_record = [&](const std::string& text) {
    if (during == -1 && Contains(text, "SUM(X.CLASSIFICADOS)")) during = ExecElsewhere(suite_.path, kMoreSides);
  };
  library_.DBXConnection.SetTrace(trace);
  ASSERT_TRUE(Run(10));
  EXPECT_EQ(during, SQLITE_BUSY);  // held up, not mixed in
  ExpectTotalsEqualSideRows(5);
  EXPECT_EQ(sqlite3_get_autocommit(Handle(library_)), 1);

  EXPECT_FALSE(Run(10, {}, {}, {"999"}));
  EXPECT_EQ(sqlite3_get_autocommit(Handle(library_)), 1);

  window_->Q_Lotes.SetSQL({"SELECT NO_SUCH_COLUMN FROM DUAL"});
  EXPECT_THROW(Run(10), db::DbError);
  EXPECT_EQ(sqlite3_get_autocommit(Handle(library_)), 1);
  EXPECT_LT(trace->Find("\nROLLBACK\n"), trace->entries.size());
  EXPECT_EQ(ExecElsewhere(suite_.path, kMoreSides), SQLITE_OK);  // no lock left behind
  window_->Q_Lotes.SetSQL(SqlLotes());
  ASSERT_TRUE(Run(10));  // and the session writes again
  ExpectTotalsEqualSideRows(7);
}

TEST_F(ServerRules, LegendsComeInTheOrderTheirStatementsState) {
  ASSERT_TRUE(Run(10));
  EXPECT_EQ(Rows(window_->cds_Legenda, {"CLASSIFICACAO_RASTREABILIDADE"}),
            (std::vector<std::string>{"UE", "CHN", "EUA", "CHL"}));  // by priority
  EXPECT_EQ(Rows(window_->cds_LegendaAnomalias, {"CODIGO"}), (std::vector<std::string>{"102", "1234"}));
  EXPECT_EQ(Rows(window_->cds_ConformePara, {"CLASSIFICACAO_RASTREABILIDADE"}),
            (std::vector<std::string>{"CHL", "CHN", "EUA", "LST", "UE", "GRAX"}));  // by code, rendering last
}

TEST_F(ServerRules, ListsAreCutAtTheirLastWholeItem) {
  struct Case {
    const char* text;  // nullptr: NULL
    int budget;
    const char* cut;   // nullptr: NULL
  } cases[] = {
      {"1234,5678,101,102,103,104,105,106,107,108", 40, "1234,5678,101,102,103,104,105,106,107,…"},
      {"1234,5678,101,102,103,104,105,106,107,10", 40, "1234,5678,101,102,103,104,105,106,107,10"},  // fits
      {"1234,5678,101,102,103,104,105,106,1071,108", 40, "1234,5678,101,102,103,104,105,106,1071,…"},
      {"1234,5678,101,102,103,104,105,106,10712,18", 40, "1234,5678,101,102,103,104,105,106,…"},
      {"12345678901234567890123456789012345678901", 40, "123456789012345678901234567890123456789…"},
      {nullptr, 40, nullptr},
      {"UE,CHN,EUA,CHL,LST,UE,CHN,EUA,CHL,LST,UE,CHN,EUA,CHL,LST,UE,CHN,EUA,CHL,LST,UE,CHN,EUA,CHL,LST,UE,CHN,EUA", 100,
       "UE,CHN,EUA,CHL,LST,UE,CHN,EUA,CHL,LST,UE,CHN,EUA,CHL,LST,UE,CHN,EUA,CHL,LST,UE,CHN,EUA,CHL,LST,UE,…"},
      {"Ação,Ação,Ação,Ação,Ação,Ação,Ação,Ação,Ação", 40, "Ação,Ação,Ação,Ação,Ação,Ação,Ação,…"},  // characters, not bytes
  };
  for (const Case& c : cases) {
    const std::string literal = c.text ? "'" + std::string(c.text) + "'" : "NULL";
    db::RowSet rs = library_.DBXConnection.Execute(
        {"SELECT " + SqlCutList("X.V", c.budget) + " V FROM ( SELECT " + literal + " V FROM DUAL ) X"}, {});
    const db::Value& v = rs.rows.at(0).at(0);
    if (!c.cut) {
      EXPECT_TRUE(v.IsNull()) << v.AsString();
      continue;
    }
    EXPECT_EQ(v.AsString(), c.cut) << c.text;
    std::size_t characters = 0;
    for (unsigned char ch : v.AsString()) characters += (ch & 0xC0) != 0x80;
    EXPECT_LE(characters, static_cast<std::size_t>(c.budget)) << c.text;
  }
}

// The demo day's side with all ten reasons at the chamber: the codes up to 107 and the mark, in
// the side row and the summary alike; no anomaly "10" reaches key 6 or the legend.
TEST_F(ServerRules, ASideWithTenAnomaliesShowsWholeCodes) {
  Exec(R"SQL(
INSERT INTO "TARVO_PEC.HISTORICO_ANOMALIA" (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, PONTO_CONTROLE,
    ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO) VALUES
  (7, 1, 'A', 'CAM', 10, 'OK'), (8, 1, 'A', 'CAM', 1, 'OK'), (9, 1, 'A', 'CAM', 2, 'OK'), (10, 1, 'A', 'CAM', 3, 'OK'),
  (11, 1, 'A', 'CAM', 4, 'OK'), (12, 1, 'A', 'CAM', 5, 'OK'), (13, 1, 'A', 'CAM', 6, 'OK'), (14, 1, 'A', 'CAM', 7, 'OK'),
  (15, 1, 'A', 'CAM', 8, 'OK');
)SQL");
  ASSERT_TRUE(Run(10));
  const std::string cut = "1234,5678,101,102,103,104,105,106,107,…";
  window_->cds_classificado.First();
  EXPECT_EQ(window_->cds_classificado.FieldByName("ANOMALIAS").AsString(), cut);
  std::vector<std::string> anomalias = Rows(window_->cds_Resumo, {"ANOMALIAS"});
  EXPECT_NE(std::find(anomalias.begin(), anomalias.end(), cut), anomalias.end());
  EXPECT_EQ(Key(6, "NUMERO"),
            (std::vector<std::string>{"101", "102", "102", "103", "104", "105", "106", "107", "1234", "5678"}));
  EXPECT_EQ(Rows(window_->cds_LegendaAnomalias, {"CODIGO"}),
            (std::vector<std::string>{"101", "102", "103", "104", "105", "106", "107", "1234", "5678"}));
}

}  // namespace
}  // namespace r08::reports
