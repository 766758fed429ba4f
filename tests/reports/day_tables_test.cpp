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
