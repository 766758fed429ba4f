// The embedded server answers the report's four slaughter statements from the day's sides and
// chambers that it reads once per run: every data set equals, field by field and type by type,
// what the statements give run as sent, over days (hand-made, a demo day, another line, a company
// that does not classify side B apart, an empty day) and filters; and the translations are used,
// so a change to a statement's text that loses them shows here.
#include <sstream>

#include "platform/db/sqlite/sqlite_backend.h"
#include "suite/demo_data.h"
#include "tests/reports/fixture.h"

namespace r08::reports {
namespace {

struct Case {
  const char* name;
  double line;
  double day;  // 0: the fixture's day
  std::vector<std::string> destinos, lotes, camaras;
};

class DayTables : public ReportData {
 protected:
  db::sqlite::SqliteBackend& Backend() {
    auto* backend = dynamic_cast<db::sqlite::SqliteBackend*>(library_.DBXConnection.backend());
    EXPECT_NE(backend, nullptr);
    return *backend;
  }

  // Every data set the run opened, each field with its name, type and value.
  std::string Dump() {
    std::ostringstream out;
    for (db::DataSet* ds : {static_cast<db::DataSet*>(&window_->cds_Relatorio),
                            static_cast<db::DataSet*>(&window_->cds_classificado),
                            static_cast<db::DataSet*>(&window_->cds_lotes),
                            static_cast<db::DataSet*>(&window_->cds_Resumo),
                            static_cast<db::DataSet*>(&window_->cds_Legenda),
                            static_cast<db::DataSet*>(&window_->cds_LegendaAnomalias),
                            static_cast<db::DataSet*>(&window_->cds_ConformePara)}) {
      out << "--\n";
      if (!ds->Active()) continue;
      for (ds->First(); !ds->Eof(); ds->Next()) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
          db::Field f = ds->Fields(i);
          // The closing time of a chamber without one is the statement's clock.
          const bool clock = f.name() == "DATA" && ds == &window_->cds_Relatorio;
          out << f.name() << ":" << static_cast<int>(f.type()) << "="
              << (f.IsNull() ? "~" : clock ? "clock" : f.AsString()) << " ";
        }
        out << "\n";
      }
    }
    return out.str();
  }

  // The run as the window does it; "no mapping" when it found nothing.
  std::string RunCase(const Case& c) {
    window_->cxDateEditDataAbate_Date = c.day != 0 ? c.day : kDay;
    if (!Run(c.line, c.destinos, c.lotes, c.camaras)) return "no mapping";
    return Dump();
  }

  void ExpectSameAsSent(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::uint64_t before = Backend().translated_statements();
      const std::string translated = RunCase(c);
      const bool found = translated != "no mapping";
      // The main statement always; the three others when the day has a mapping.
      EXPECT_EQ(Backend().translated_statements() - before, found ? 4u : 1u);
      Backend().SetStatementTranslator({});
      const std::string sent = RunCase(c);
      EXPECT_EQ(translated, sent);
      Reconnect();
    }
  }

  // A new session: its set-up installs the server's translations again.
  void Reconnect() {
    library_.DBXConnection.Close();
    library_.DBXConnection.Open();
    window_ = std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(library_.DBXConnection, messages_);
    window_->FormShow();
  }
};

TEST_F(DayTables, TheHandMadeDayGivesWhatTheStatementsGiveAsSent) {
  ExpectSameAsSent({
      {"line 10", 10, 0, {}, {}, {}},
      {"line 20, band AB", 20, 0, {}, {}, {}},
      {"qualifications", 10, 0, {"UE", "CHN"}, {}, {}},
      {"lots", 10, 0, {}, {"2"}, {}},
      {"chambers", 10, 0, {}, {}, {"102"}},
      {"chambers, lots and qualifications", 10, 0, {"CHN", "EUA", "CHL"}, {"1", "2"}, {"101", "102"}},
      {"the day before", 10, kDay - 1, {}, {}, {}},
      {"an empty day", 10, kDay + 30, {}, {}, {}},
  });
}

// Registrations whose joins miss rows or meet NULLs, added to the hand-made day: a lot without a
// destination and one of an order of another company on the line, a registration of another
// company in the line's order, missing typifications, addresses, chambers, day numbers and
// qualifications, an empty day number and reason, a typification key that is not a whole number,
// a registration at a time of the day, grease sides with and without a reason and a grease flag
// other than 0 or 1, side B's chamber
// reached only through side A's address. Rows that other
// rows name may be gone, so the keys are not checked.
constexpr const char* kMissingRows = R"SQL(
PRAGMA foreign_keys = OFF;
INSERT INTO "TARVO_PEC.ORDEM_COMPRA_GADO" VALUES (3, 2, 10, 2, 45356);
INSERT INTO "TARVO_PEC.LOTE_ABATE" (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, ID_DESTINO_ABATE, ID_PROPRIEDADE_RURAL) VALUES
  (4, 1, 3, 45355, NULL, 1), (5, 3, 1, 45354, 3, 2);
INSERT INTO "TARVO_PEC.TIPIFICACAO_GADO" (ID_TIPIFICACAO_GADO, GRAXARIA, MOTIVO_DESCLASSIFICACAO) VALUES
  (11, 1, NULL), (12, 0, ''), (13, 1, ''), (14, 0, NULL), (15, 0, NULL), (16, 1, 'GRAX B'), (17, 2, 'G2');
INSERT INTO "TARVO_PEC.DIA" VALUES (2, ''), (3, '000000000000333');
INSERT INTO "TARVO_MAT.ENDERECO_ALMOXARIFADO" VALUES (9001, 1, NULL, 'Sem camara'), (9002, 1, 99, 'Camara inexistente');
INSERT INTO "TARVO_PEC.REGISTRO_ABATE" (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE,
    NUMERO_BRINCO, ID_DIA, RESULTADO_CLASSIFICACAO, ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_ENDERECO_ALMOXARIFADO,
    ID_ENDERECO_ALMOXARIFADO_B, PROCEDENCIA_CAMARA, PROCEDENCIA_CAMARA_B, PROCEDENCIA_CLASSFINAL, PROCEDENCIA_CLASSFINAL_B) VALUES
  (7, 4, 1, 45356, 7, 'B7', 3, 'EX', 11, 12, 103, 104, NULL, NULL, NULL, NULL),
  (8, 1, 1, 45356, 8, 'B8', 2, 'EX', 99, 2, 101, 102, 2, 3, NULL, NULL),
  (9, 1, 1, 45356, 9, NULL, 777, NULL, 3, 4, 9999, NULL, NULL, NULL, 5, 77),
  (10, 1, 2, 45356, 10, 'B10', NULL, 'EX', 1, 2, 102, 103, 77, NULL, NULL, NULL),
  (11, 5, 1, 45356, 11, 'B11', NULL, 'MI', 13, 14, 104, 201, NULL, 7, NULL, NULL),
  (12, 5, 2, 45356, 12, 'B12', NULL, 'EX', 1, 2, 101, 102, NULL, NULL, NULL, NULL),
  (13, 2, 1, 45356, 13, 'B13', NULL, 'EX', 15, 16, 9001, 9002, 6, 7, 7, 6),
  (14, 2, 1, 45356.5, 14, 'B14', NULL, 'EX', 1, 2, 101, 102, NULL, NULL, NULL, NULL),
  (15, 1, 1, 45356, 15, 'B15', NULL, 'EX', 2.5, 16, 101, 9001, NULL, NULL, NULL, NULL),
  (16, 4, 1, 45356, 16, 'B16', NULL, 'EX', 1, 2, 301, NULL, 77, 5, NULL, NULL),
  (17, 2, 1, 45356, 17, 'B17', NULL, 'EX', 17, 17, 102, 103, NULL, NULL, NULL, NULL);
INSERT INTO "TARVO_PEC.HISTORICO_ANOMALIA" (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, PONTO_CONTROLE,
    ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO) VALUES
  (7, 7, 'A', 'CAM', 3, 'NR'), (8, 8, 'B', 'TIP', 6, 'NE'), (9, 11, 'A', 'CAM', NULL, 'NR'),
  (10, 13, 'B', 'XYZ', 2, 'NR'), (11, 15, 'B', 'CAM', 8, 'OK');
)SQL";

TEST_F(DayTables, ADayWithMissingRowsGivesWhatTheStatementsGiveAsSent) {
  Exec(kMissingRows);
  ExpectSameAsSent({
      {"line 10", 10, 0, {}, {}, {}},
      {"line 20, band AB", 20, 0, {}, {}, {}},
      {"qualifications", 10, 0, {"EUA", "MI"}, {}, {}},
      {"another qualification", 10, 0, {"CHN"}, {}, {}},
      {"lots", 10, 0, {}, {"1", "3"}, {}},
      {"chambers", 10, 0, {}, {}, {"101", "104"}},
      {"the day before", 10, kDay - 1, {}, {}, {}},
  });
}

TEST_F(DayTables, ADemoDayGivesWhatTheStatementsGiveAsSent) {
  library_.DBXConnection.Close();
  const testing::TempSuite demo;
  suite::DemoOptions options;
  options.animals = 400;
  options.seed = 11;
  options.date = kDay;
  suite::GenerateSlaughterDay(demo.path, options);
  ConnectTo(library_, demo);
  window_ = std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(library_.DBXConnection, messages_);
  window_->FormShow();
  ExpectSameAsSent({
      {"line 10", 10, 0, {}, {}, {}},
      {"line 20, band AB", 20, 0, {}, {}, {}},
      {"line 21", 21, 0, {}, {}, {}},
      {"qualifications", 10, 0, {"UE", "LST"}, {}, {}},
      {"lots", 10, 0, {}, {"1", "3", "7"}, {}},
      {"chambers", 10, 0, {}, {}, {"101", "103", "105"}},
      {"all filters", 20, 0, {"EUA", "CHN"}, {"2", "4"}, {"102", "104"}},
      {"the day before", 10, kDay - 1, {}, {}, {}},
  });
}

// What the server read for a run is read again once the data changed: written by another
// connection, or by this one.
TEST_F(DayTables, AChangeToTheDayShowsInTheNextRun) {
  const Case line10{"line 10", 10, 0, {}, {}, {}};
  const std::string first = RunCase(line10);
  Exec("UPDATE \"TARVO_PEC.REGISTRO_ABATE\" SET PROCEDENCIA_CAMARA = 2, ID_ENDERECO_ALMOXARIFADO_B = 201 "
       "WHERE ID_REGISTRO_ABATE = 1");
  const std::string second = RunCase(line10);
  EXPECT_NE(second, first);
  library_.DBXConnection.Execute({"UPDATE TARVO_PEC.HISTORICO_ANOMALIA SET RESULTADO_CLASSIFICACAO = 'OK' "
                                  "WHERE ID_HISTORICO_ANOMALIA = 1"},
                                 {});
  const std::string third = RunCase(line10);
  EXPECT_NE(third, second);
  Backend().SetStatementTranslator({});
  EXPECT_EQ(RunCase(line10), third);
  Exec("UPDATE \"TARVO_PEC.REGISTRO_ABATE\" SET PROCEDENCIA_CAMARA = 1, ID_ENDERECO_ALMOXARIFADO_B = 102 "
       "WHERE ID_REGISTRO_ABATE = 1");
  Reconnect();
  EXPECT_EQ(RunCase(line10), RunCase(line10));
  library_.DBXConnection.Execute({"UPDATE TARVO_PEC.HISTORICO_ANOMALIA SET RESULTADO_CLASSIFICACAO = 'NR' "
                                  "WHERE ID_HISTORICO_ANOMALIA = 1"},
                                 {});
  EXPECT_EQ(RunCase(line10), first);
}

}  // namespace
}  // namespace r08::reports
