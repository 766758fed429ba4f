// A small slaughter day whose every figure is worked out by hand, and a window connected to it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "platform/base/datetime.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"
#include "suite/demo_data.h"
#include "tests/support/recording_messages.h"
#include "tests/support/temp_suite.h"

namespace r08::reports {

inline const double kDay = 45356;  // 05/03/2024

// Company 1 (sides disqualified separately), line 10; company 2 (band "AB"), line 20.
// Chamber ids: 1 and 2 cooling chambers (codes 101, 102), 7 a tunnel, 9 and 10 company 2's.
// Addresses: chamber id * 100 + rail.
inline constexpr const char* kSlaughterDay = R"SQL(
INSERT INTO "TARVO_PEC.ORDEM_COMPRA_GADO" VALUES (1, 1, 10, 1, 45356), (2, 2, 20, 1, 45356);
INSERT INTO "TARVO_PEC.LOTE_ABATE" (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, ID_DESTINO_ABATE, ID_PROPRIEDADE_RURAL) VALUES
  (1, 1, 1, 45356, 1, 1), (2, 1, 2, 45356, 2, 2), (3, 2, 1, 45356, 1, 3);
INSERT INTO "TARVO_PEC.TIPIFICACAO_GADO" (ID_TIPIFICACAO_GADO, GRAXARIA, MOTIVO_DESCLASSIFICACAO) VALUES
  (1, 0, NULL), (2, 0, NULL), (3, 0, NULL), (4, 0, NULL), (5, 1, 'GRAX'), (6, 0, NULL), (7, 0, NULL), (8, 0, NULL), (9, 0, NULL), (10, 0, NULL);
INSERT INTO "TARVO_PEC.DIA" VALUES (1, '000000000000111');
INSERT INTO "TARVO_PEC.REGISTRO_ABATE" (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE,
    NUMERO_BRINCO, ID_DIA, RESULTADO_CLASSIFICACAO, ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_ENDERECO_ALMOXARIFADO,
    ID_ENDERECO_ALMOXARIFADO_B, PROCEDENCIA_CAMARA, PROCEDENCIA_CAMARA_B, PROCEDENCIA_CLASSFINAL, PROCEDENCIA_CLASSFINAL_B) VALUES
  (1, 1, 1, 45356, 1, 'B1', 1, 'EX', 1, 2, 101, 102, 1, NULL, NULL, NULL),
  (2, 1, 1, 45356, 2, 'B2', NULL, 'EX', 3, 4, 201, NULL, 3, 2, NULL, NULL),
  (3, 2, 1, 45356, 3, 'B3', NULL, NULL, 5, NULL, 101, 101, NULL, NULL, 4, NULL),
  (4, 2, 1, 45356, 4, 'B4', NULL, 'MI', 6, 7, 701, 202, NULL, NULL, NULL, NULL),
  (5, 1, 1, 45355, 5, 'B5', NULL, 'EX', 8, NULL, 101, NULL, 1, NULL, NULL, NULL),
  (6, 3, 2, 45356, 1, 'B6', NULL, 'EX', 9, 10, 901, 1001, NULL, NULL, NULL, NULL);
INSERT INTO "TARVO_PEC.HISTORICO_ANOMALIA" (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, PONTO_CONTROLE,
    ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO) VALUES
  (1, 2, 'A', 'LIM', 1, 'NR'),
  (2, 2, 'A', 'CAM', 2, 'NE'),
  (3, 1, 'B', 'AUD', 4, 'NE'),
  (4, 1, 'A', 'TIP', 1, 'OK'),
  (5, 1, 'A', 'CAM', 9, 'OK'),
  (6, 6, 'AB', 'REC', 5, 'NR');
INSERT INTO "TARVO_PEC.HISTORICO_ABERTURA_CAMARA" (ID_HISTORICO_ABERTURA_CAMARA, ID_CAMARA, DATA_ABATE,
    DATA_FECHAMENTO_CAMARA, MATURACAO) VALUES
  (1, 1, 45356, 45356.75, 0),
  (2, 2, 45356, 45356.5, 1),
  (3, 2, 45356, 45356.8, 1),
  (4, 1, 45355, 45355.75, 0);
)SQL";

// Connects the data module to the suite as the host would, company 1, with the deployment
// settings given (the suite's role password added).
inline void ConnectTo(data::TGlobal_Library& library, const testing::TempSuite& suite,
                      data::ModuleSettings settings = {}) {
  settings.role_password = suite.role_password;
  data::ConnectWithSettingsText(library, settings,
                                data::ConnectionSettingsText(suite.path, suite.user, suite.password, "1"));
}

// A demo day of that many animals on kDay in the suite, the data module connected to it as the
// module's, and the report window with its data sets open for the first line, as Visualiza
// leaves them. Raises std::runtime_error when the day has no mapping.
inline std::unique_ptr<TF_RMapeamentoCamaraResfriamentoV6> OpenDemoDayReport(const testing::TempSuite& suite,
                                                                             data::TGlobal_Library& library,
                                                                             ui::MessageDialogs& messages, int animals) {
  suite::DemoOptions options;
  options.animals = animals;
  options.date = kDay;
  suite::GenerateSlaughterDay(suite.path, options);
  ConnectTo(library, suite);
  data::Global_Library = &library;
  auto window = std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(library.DBXConnection, messages);
  window->FormShow();
  window->cxDateEditDataAbate_Date = kDay;
  if (!window->B_VisualizaClick(ReportCommand::Visualiza)) throw std::runtime_error("no mapping on the demo day");
  return window;
}

// One text per row: the named columns joined with '|' (null as "~").
inline std::vector<std::string> Rows(db::DataSet& ds, const std::vector<std::string>& columns) {
  std::vector<std::string> out;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    std::string row;
    for (const std::string& c : columns) {
      db::Field f = ds.FieldByName(c);
      row += (row.empty() ? "" : "|") + (f.IsNull() ? std::string("~") : f.AsString());
    }
    out.push_back(row);
  }
  return out;
}

class ReportData : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(suite_.path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, kSlaughterDay, nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;

    // Rows that no ORDER BY of the statement orders come in another order, as on the server.
    setenv(db::sqlite::kReverseUnorderedEnv, "1", 1);
    ConnectTo(library_, suite_);
    data::Global_Library = &library_;
    window_ = std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(library_.DBXConnection, messages_);
    window_->FormShow();
    window_->cxDateEditDataAbate_Date = kDay;
  }
  void TearDown() override { data::Global_Library = nullptr; }
  void Exec(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(suite_.path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
  }

  bool Run(double line, std::vector<std::string> destinos = {}, std::vector<std::string> lotes = {},
           std::vector<std::string> camaras = {}) {
    window_->PickLine(line);
    window_->edtDestinos.Lines = std::move(destinos);
    window_->edtLote.Lines = std::move(lotes);
    window_->edtCamara.Lines = std::move(camaras);
    return window_->B_VisualizaClick(ReportCommand::Visualiza);
  }
  std::vector<std::string> Key(int chave, const char* column) {
    db::RowSet rs = library_.DBXConnection.Execute(
        {std::string("SELECT ") + column + " FROM TARVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(chave) +
         " ORDER BY 1"},
        {});
    std::vector<std::string> out;
    for (const db::Row& r : rs.rows) out.push_back(r[0].AsString());
    return out;
  }

  testing::TempSuite suite_;
  data::TGlobal_Library library_;
  testing::RecordingMessages messages_;
  std::unique_ptr<TF_RMapeamentoCamaraResfriamentoV6> window_;
};


}  // namespace r08::reports
