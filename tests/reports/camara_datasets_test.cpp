// The report's data sets on a small slaughter day whose every figure is worked out by hand:
// sides A and B, band codes, the conformity test, chambers reached through side B, opening
// histories, filters, the summary and the legends.
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "reports/camara_resfriamento/statements.h"
#include "tests/reports/fixture.h"

namespace r08::reports {
namespace {

TEST_F(ReportData, FormShowListsTheSessionCompanysLinesFirst) {
  EXPECT_EQ(Rows(window_->cds_LinhaProducao, {"ID_LINHA_PRODUCAO", "CODIGO_EMPRESA", "CAMPO_ORDEM"}),
            (std::vector<std::string>{"10|1|1", "20|2|2", "21|2|2"}));  // company 3: no right; 11, 12: not 'M'/inactive
  EXPECT_EQ(window_->DBLookupComboBoxLinha_KeyValue, 10);
  EXPECT_TRUE(window_->ImprimiDataEmissao);
  EXPECT_EQ(window_->considerar_carcaca_A_AB, 1);
  EXPECT_EQ(window_->sqlResumoOriginal, window_->Q_Resumo.SQL());
  window_->PickLine(20);  // company 2 prints no emission date; the band setting stays
  EXPECT_FALSE(window_->ImprimiDataEmissao);
  EXPECT_EQ(window_->considerar_carcaca_A_AB, 1);
  EXPECT_THROW(window_->PickLine(30), std::runtime_error);
}

TEST_F(ReportData, MainDataSetOneRowPerChamberAndClosing) {
  ASSERT_TRUE(Run(10));
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"CAMARA", "DESC_MATURACAO", "DATA_FECHAMENTO_CAMARA"}),
            (std::vector<std::string>{"1 - Câmara Fria 01|SEM MATURAÇÃO|05/03/2024 18:00:00",
                                      "2 - Câmara Fria 02|MATURAÇÃO|05/03/2024 12:00:00",
                                      "2 - Câmara Fria 02|MATURAÇÃO|05/03/2024 19:12:00"}));
  db::ClientDataSet& r = window_->cds_Relatorio;
  r.First();
  EXPECT_EQ(r.FieldByName("SIF").AsString(), "Serviço de Inspeção Federal - 1234 - Rio Claro-SP");
  EXPECT_EQ(r.FieldByName("DESCRICAO_LINHA").AsString(), "10 - Abate de Bovinos");
  EXPECT_EQ(r.FieldByName("USUARIO").AsString(), "TESTER");
  EXPECT_EQ(r.FieldByName("DESCRICAOFILTROCAMARA").AsString(), "<Todas>");
  EXPECT_DOUBLE_EQ(r.FieldByName("DATA_ABATE").AsDateTime(), kDay);
  EXPECT_EQ(r.FieldByName("DATA_ABATE").type(), db::FieldType::DateTime);
  EXPECT_EQ(r.FieldByName("ID_CAMARA").AsInteger(), 1);
}

TEST_F(ReportData, SidesWithBandsConformityStatusAndAnomalies) {
  ASSERT_TRUE(Run(10));
  EXPECT_EQ(Rows(window_->cds_classificado, {"ID_CAMARA", "SEQ_LOTE", "SEQUENCIA_ABATE", "BANDA", "NUMERO_DIA",
                                             "CLASSIFICACAO", "STATUS", "ANOMALIAS", "GRAXARIA", "TOTAL_CAMARA"}),
            (std::vector<std::string>{
                "1|1|1|A|000000000000111|UE|UE,CHN,EUA,CHL,LST|1234|0|3",
                "1|1|1|B|000000000000111|UE|CHN,CHL,LST|~|0|3",
                "1|2|3|A|B3|CHL|GRAX|~|1|3",
                "2|1|2|A|B2|EUA|CHN,EUA,CHL,LST|102|0|2",
                "2|2|4|B|B4|CHN|UE,CHN,EUA,CHL,LST|~|0|2",
                "7|2|4|A|B4|CHN|UE,CHN,EUA,CHL,LST|~|0|1",
            }));
  EXPECT_EQ(Rows(window_->cds_lotes, {"ID_CAMARA", "LOTE"}), (std::vector<std::string>{"1|1", "2|1", "2|2", "7|2"}));
  // Per chamber, the client-side filter leaves that chamber's sides and lots.
  window_->RestrictToChamber(2);
  EXPECT_EQ(window_->cds_classificado.RecordCount(), 2);
  window_->cds_classificado.First();
  EXPECT_EQ(window_->cds_classificado.FieldByName("TOTAL_CAMARA").AsInteger(), 2);
  EXPECT_EQ(Rows(window_->cds_lotes, {"LOTE"}), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ReportData, SummaryCountsAndLegends) {
  ASSERT_TRUE(Run(10));
  EXPECT_EQ(window_->cds_Resumo.RecNo(), 1);  // the run leaves the summary on its first row
  std::vector<std::string> resumo = Rows(window_->cds_Resumo, {"CAMARA", "CLASSIFICACAO_RASTREABILIDADE", "STATUS",
                                                              "ANOMALIAS", "CLASSIFICADOS", "DESCLASSIFICADOS",
                                                              "TOTAL_CAMARA"});
  // The two UE rows of chamber 1 may come in either order.
  ASSERT_EQ(resumo.size(), 5u);
  EXPECT_EQ(resumo[0], "1 - Câmara Fria 01|CHL|GRAX|~|1|0|1");
  std::vector<std::string> ue{resumo[1], resumo[2]};
  std::sort(ue.begin(), ue.end());
  EXPECT_EQ(ue, (std::vector<std::string>{"1 - Câmara Fria 01|UE|CHN,CHL,LST|~|0|1|1",
                                          "1 - Câmara Fria 01|UE|UE,CHN,EUA,CHL,LST|1234|1|0|1"}));
  EXPECT_EQ(resumo[3], "2 - Câmara Fria 02|CHN|UE,CHN,EUA,CHL,LST|~|1|0|1");
  EXPECT_EQ(resumo[4], "2 - Câmara Fria 02|EUA|CHN,EUA,CHL,LST|102|0|1|1");

  EXPECT_EQ(Key(5, "CARACTER"), (std::vector<std::string>{"CHL", "CHN", "EUA", "UE", "UE"}));
  EXPECT_EQ(Key(6, "NUMERO"), (std::vector<std::string>{"102", "1234"}));
  std::vector<std::string> legenda = Rows(window_->cds_Legenda, {"CLASSIFICACAO_RASTREABILIDADE", "DESCRICAO"});
  std::sort(legenda.begin(), legenda.end());
  EXPECT_EQ(legenda, (std::vector<std::string>{"CHL|CHL - Chile", "CHN|CHN - China", "EUA|EUA - Estados Unidos",
                                               "UE|UE - União Europeia"}));
  EXPECT_EQ(Rows(window_->cds_LegendaAnomalias, {"CODIGO", "DESCRICAO"}),
            (std::vector<std::string>{"102|102 - Hematoma", "1234|1234 - Contaminação por conteúdo ruminal"}));
  std::vector<std::string> conforme = Rows(window_->cds_ConformePara, {"CLASSIFICACAO_RASTREABILIDADE", "DESCRICAO"});
  std::sort(conforme.begin(), conforme.end());
  EXPECT_EQ(conforme, (std::vector<std::string>{"CHL|CHL - Chile", "CHN|CHN - China", "EUA|EUA - Estados Unidos",
                                                "GRAX|GRAX - GRAXARIA", "LST|LST - Lista Geral",
                                                "UE|UE - União Europeia"}));
}

TEST_F(ReportData, ChamberFilterNarrowsMainAndSummaryOnly) {
  ASSERT_TRUE(Run(10, {}, {}, {" 101"}));
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"ID_CAMARA", "DESCRICAOFILTROCAMARA"}), (std::vector<std::string>{"1|101"}));
  EXPECT_EQ(window_->cds_classificado.RecordCount(), 6);  // the detail has no chamber condition
  EXPECT_EQ(window_->cds_Resumo.RecordCount(), 3);
  // The summary statement starts again from its saved text on every run.
  ASSERT_TRUE(Run(10));
  EXPECT_EQ(window_->cds_Resumo.RecordCount(), 5);
  EXPECT_EQ(window_->Q_Resumo.SQL(), window_->sqlResumoOriginal);
}

TEST_F(ReportData, NoMappingShowsTheMessageAndOpensNothingElse) {
  EXPECT_FALSE(Run(10, {}, {}, {"999"}));
  EXPECT_EQ(messages_.shown, (std::vector<std::string>{"I:Nenhum Mapeamento Encontrado Nesta Data! "}));
  EXPECT_FALSE(window_->cds_classificado.Active());
  EXPECT_EQ(Key(1, "NUMERO"), (std::vector<std::string>{"999"}));
}

TEST_F(ReportData, QualificationFilterUsesTheChamberDestinationExceptForLots) {
  ASSERT_TRUE(Run(10, {"UE"}));
  EXPECT_EQ(window_->filtrarProcedencia, 1);
  EXPECT_EQ(window_->listaProcedenciaFiltro, "UE");
  EXPECT_EQ(Rows(window_->cds_classificado, {"SEQUENCIA_ABATE", "BANDA"}), (std::vector<std::string>{"1|A", "1|B"}));
  // Side A of registration 2 goes to EUA in the chamber, but its final destination is the
  // lot's UE: the lots data set keeps it.
  EXPECT_EQ(Rows(window_->cds_lotes, {"ID_CAMARA", "LOTE"}), (std::vector<std::string>{"1|1", "2|1"}));

  ASSERT_TRUE(Run(10, {"CHN", "  "}));
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"ID_CAMARA"}), (std::vector<std::string>{"1", "2", "2"}));  // via sides B
  EXPECT_EQ(Rows(window_->cds_classificado, {"ID_CAMARA", "SEQUENCIA_ABATE", "BANDA"}),
            (std::vector<std::string>{"2|4|B", "7|4|A"}));
  EXPECT_EQ(Rows(window_->cds_Resumo, {"CLASSIFICACAO_RASTREABILIDADE"}), (std::vector<std::string>{"CHN"}));

  ASSERT_TRUE(Run(10, {" UE"}) == false);  // typed with a leading blank: matches nothing
}

TEST_F(ReportData, LotFilterAndBadLotText) {
  ASSERT_TRUE(Run(10, {}, {"2"}));
  EXPECT_EQ(window_->listaLoteFiltro, "2");
  EXPECT_EQ(Rows(window_->cds_classificado, {"SEQUENCIA_ABATE", "BANDA"}),
            (std::vector<std::string>{"3|A", "4|B", "4|A"}));
  try {
    Run(10, {"CHN"}, {"1", "dois"}, {"101"});
    ADD_FAILURE() << "a lot that is no integer was accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Lote, linha 2: 'dois' não é um número inteiro válido.");
  }
  // Keys written before the failure keep their new rows; key 1 was not reached.
  EXPECT_EQ(Key(3, "CARACTER"), (std::vector<std::string>{"CHN"}));
  EXPECT_EQ(Key(4, "NUMERO"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(Key(1, "NUMERO"), (std::vector<std::string>{}));
}

TEST_F(ReportData, CompanyWithoutSideDisqualificationUsesBandAB) {
  ASSERT_TRUE(Run(20));
  // The main data set still reaches chamber 10 through side B.
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"ID_CAMARA", "DESC_MATURACAO", "DATA_FECHAMENTO_CAMARA", "SIF"}),
            (std::vector<std::string>{"9|SEM MATURAÇÃO|~|Serviço de Inspeção Federal - 2345 - Campo Grande-MS",
                                      "10|SEM MATURAÇÃO|~|Serviço de Inspeção Federal - 2345 - Campo Grande-MS"}));
  EXPECT_EQ(Rows(window_->cds_classificado, {"ID_CAMARA", "BANDA", "STATUS"}),
            (std::vector<std::string>{"9|AB|CHL,LST"}));
  EXPECT_EQ(Rows(window_->cds_Resumo, {"CAMARA", "CLASSIFICADOS", "DESCLASSIFICADOS"}),
            (std::vector<std::string>{"41 - Câmara Fria 41|0|1"}));
  EXPECT_EQ(Rows(window_->cds_lotes, {"ID_CAMARA", "LOTE"}), (std::vector<std::string>{"9|1"}));
}

// The next day: one animal whose lot is dated the day before, side A in a chamber numbered
// 200, side B in chamber 1050.
constexpr const char* kNextDay = R"SQL(
INSERT INTO "TARVO_MAT.CAMARA" VALUES (12, 112, 200, 'Câmara Fria 200', 1, 'C');
INSERT INTO "TARVO_MAT.ENDERECO_ALMOXARIFADO" VALUES (1201, 1, 12, 'Câmara 200 - Trilho 1');
INSERT INTO "TARVO_PEC.LOTE_ABATE" (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, ID_DESTINO_ABATE) VALUES (4, 1, 3, 45356, 1);
INSERT INTO "TARVO_PEC.TIPIFICACAO_GADO" (ID_TIPIFICACAO_GADO, GRAXARIA) VALUES (11, 0), (12, 0);
INSERT INTO "TARVO_PEC.REGISTRO_ABATE" (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE,
    NUMERO_BRINCO, RESULTADO_CLASSIFICACAO, ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B)
  VALUES (7, 4, 1, 45357, 1, 'B7', 'EX', 11, 12, 1201, 501);
)SQL";

TEST_F(ReportData, SummaryOrdersByTheFirstThreeCharactersOfTheChamberNumber) {
  Exec(kNextDay);
  window_->cxDateEditDataAbate_Date = kDay + 1;
  ASSERT_TRUE(Run(10));
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"NUMERO_CAMARA"}), (std::vector<std::string>{"200", "1050"}));
  EXPECT_EQ(Rows(window_->cds_Resumo, {"CAMARA"}),
            (std::vector<std::string>{"1050 - Câmara Fria 1050", "200 - Câmara Fria 200"}));  // "105" < "200"
  // The lots statement takes line and date from the first main row: the lot's date (the day
  // before), so it lists the lots of that day's sides.
  EXPECT_DOUBLE_EQ(window_->cds_Relatorio.FieldByName("DATA_ABATE").AsDateTime(), kDay);
  EXPECT_EQ(Rows(window_->cds_lotes, {"ID_CAMARA", "LOTE"}), (std::vector<std::string>{"1|1", "2|1", "2|2", "7|2"}));
}

TEST_F(ReportData, ChamberListInTheHeaderIsCutAt160Characters) {
  Exec(kNextDay);
  window_->cxDateEditDataAbate_Date = kDay + 1;
  std::vector<std::string> camaras{"112"};
  for (int code = 1000; code < 1060; ++code) camaras.push_back(std::to_string(code));
  ASSERT_TRUE(Run(10, {}, {}, camaras));
  std::string filtro = window_->cds_Relatorio.FieldByName("DESCRICAOFILTROCAMARA").AsString();
  std::string expected = "112";
  for (int code = 1000; code <= 1030; ++code) expected += "," + std::to_string(code);
  EXPECT_EQ(filtro, expected + "…");  // 158 characters and "…": the next code would pass 159
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"NUMERO_CAMARA"}), (std::vector<std::string>{"200"}));
  EXPECT_EQ(Rows(window_->cds_Resumo, {"CAMARA"}), (std::vector<std::string>{"200 - Câmara Fria 200"}));
  // A chamber typed with a trailing blank is no integer.
  try {
    Run(10, {}, {}, {"112 "});
    ADD_FAILURE() << "accepted a trailing blank";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Câmara, linha 1: '112·' não é um número inteiro válido (· = espaço em branco).");
  }
}

// Registration 8: side A on a rail that belongs to no chamber, side B in chamber 1.
constexpr const char* kSideWithoutChamber = R"SQL(
INSERT INTO "TARVO_MAT.ENDERECO_ALMOXARIFADO" VALUES (99, 1, NULL, 'Trilho de espera');
INSERT INTO "TARVO_PEC.TIPIFICACAO_GADO" (ID_TIPIFICACAO_GADO, GRAXARIA) VALUES (11, 0), (12, 0);
INSERT INTO "TARVO_PEC.REGISTRO_ABATE" (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE,
    NUMERO_BRINCO, RESULTADO_CLASSIFICACAO, ID_TIPIFICACAO, ID_TIPIFICACAO_B, ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B)
  VALUES (8, 1, 1, 45356, 6, 'B8', 'EX', 11, 12, 99, 101);
)SQL";

// The server sorts NULLs last in ascending order: sides and lots without a chamber come after
// every chamber's, and the per-chamber restriction never sees them.
TEST_F(ReportData, SidesAndLotsWithoutAChamberComeLast) {
  Exec(kSideWithoutChamber);
  ASSERT_TRUE(Run(10));
  EXPECT_EQ(Rows(window_->cds_classificado, {"ID_CAMARA", "SEQ_LOTE", "SEQUENCIA_ABATE", "BANDA", "TOTAL_CAMARA"}),
            (std::vector<std::string>{"1|1|1|A|4", "1|1|1|B|4", "1|1|6|B|4", "1|2|3|A|4", "2|1|2|A|2", "2|2|4|B|2",
                                      "7|2|4|A|1", "~|1|6|A|1"}));
  EXPECT_EQ(Rows(window_->cds_lotes, {"ID_CAMARA", "LOTE"}),
            (std::vector<std::string>{"1|1", "2|1", "2|2", "7|2", "~|1"}));
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"ID_CAMARA"}), (std::vector<std::string>{"1", "2", "2"}));
  window_->RestrictToChamber(1);
  EXPECT_EQ(Rows(window_->cds_classificado, {"SEQUENCIA_ABATE", "BANDA"}),
            (std::vector<std::string>{"1|A", "1|B", "6|B", "3|A"}));
}

// Over a thousand chamber lines: the header's list (ascending, cut at 160 characters) and the
// summary's condition, whose IN lists the server caps at 1000 codes each.
TEST_F(ReportData, MoreThanAThousandChamberLines) {
  std::vector<std::string> lines{"102", "101"};
  std::vector<int> typed{102, 101};
  for (int code = 1000; code < 2000; ++code) {
    lines.push_back(std::to_string(code));
    typed.push_back(code);
  }
  for (const char* again : {" 101", "1500", "+102"}) {
    lines.push_back(again);
    typed.push_back(StrToInt(again));
  }
  ASSERT_EQ(lines.size(), 1005u);
  ASSERT_TRUE(Run(10, {}, {}, lines));
  std::string header = "101,102";
  for (int code = 1000; header.size() + 5 <= 159; ++code) header += "," + std::to_string(code);
  EXPECT_EQ(window_->cds_Relatorio.FieldByName("DESCRICAOFILTROCAMARA").AsString(), header + "…");
  EXPECT_EQ(header.substr(0, 20), "101,102,1000,1001,10");
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"ID_CAMARA"}), (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_EQ(Key(1, "NUMERO").size(), 1005u);  // key 1 holds every line as typed

  // The summary covers chambers 1 and 2 as without a filter (no other chamber has sides).
  EXPECT_EQ(window_->montarListaCamaras().size(), std::string("102,101").size() + 1000 * 5);
  EXPECT_EQ(window_->cds_Resumo.RecordCount(), 5);
  std::string summary;
  for (const std::string& line : window_->Q_Resumo.SQL()) summary += line + "\n";
  std::size_t in_lists = 0;
  for (std::size_t at = summary.find("C.CODIGO_CAMARA IN ( "); at != std::string::npos;
       at = summary.find("C.CODIGO_CAMARA IN ( ", at + 1)) {
    ++in_lists;
  }
  EXPECT_EQ(in_lists, 8u);  // two lists at each of the four markers
  EXPECT_EQ(summary.find(kFiltroIdCamaras), std::string::npos);
}

TEST(SqlFiltroCamaras, AtMostAThousandCodesInOneList) {
  auto codes = [](int n) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(i % 2 ? -i : i + 100);
    return out;
  };
  EXPECT_EQ(SqlFiltroCamaras({}), "");
  EXPECT_EQ(SqlFiltroCamaras({101}), " AND C.CODIGO_CAMARA IN ( 101 ) ");
  EXPECT_EQ(SqlFiltroCamaras({101, -7, 2147483647}), " AND C.CODIGO_CAMARA IN ( 101,-7,2147483647 ) ");
  for (int n : {1000, 1001, 2000, 2500}) {
    const std::vector<std::int32_t> given = codes(n);
    const std::string condition = SqlFiltroCamaras(given);
    // Lists of 1000 joined by OR inside one parenthesis, each code once and in order.
    std::vector<std::int32_t> found;
    std::size_t lists = 0;
    for (std::size_t at = condition.find("IN ( "); at != std::string::npos; at = condition.find("IN ( ", at)) {
      at += 5;
      const std::size_t end = condition.find(" )", at);
      std::size_t items = 0;
      for (const std::string& item : SplitItems(condition.substr(at, end - at))) {
        found.push_back(StrToInt(item));
        ++items;
      }
      EXPECT_LE(items, 1000u);
      ++lists;
    }
    EXPECT_EQ(found, given) << n;
    EXPECT_EQ(lists, static_cast<std::size_t>((n + 999) / 1000)) << n;
    if (lists > 1) {
      EXPECT_EQ(condition.substr(0, 27), " AND ( C.CODIGO_CAMARA IN (") << n;
      EXPECT_EQ(condition.substr(condition.size() - 5), " ) ) ") << n;
    }
  }
}

TEST_F(ReportData, RepeatedChamberCodesFilterTheSummaryOnce) {
  window_->edtCamara.Lines = {"102", " 101", "", "102", "+101", "0x65"};
  EXPECT_EQ(window_->montarListaCamaras(), "102,101");
  ASSERT_TRUE(Run(10, {}, {}, {"102", "102"}));
  EXPECT_EQ(Rows(window_->cds_Relatorio, {"DESCRICAOFILTROCAMARA"}), (std::vector<std::string>{"102", "102"}));
  EXPECT_EQ(Rows(window_->cds_Resumo, {"CLASSIFICACAO_RASTREABILIDADE"}), (std::vector<std::string>{"CHN", "EUA"}));
}

// The header's chamber list: each code once, ascending, at most 160 characters; when codes are
// left out it ends on a whole code followed by "…".
TEST_F(ReportData, ChamberListInTheHeaderListsEachCodeOnce) {
  const auto codes = [](int from, int to) {
    std::vector<std::string> out;
    for (int code = from; code <= to; ++code) out.push_back(std::to_string(code));
    return out;
  };
  const auto joined = [](const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
  };
  const auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> thirty = codes(1000, 1029);  // 30 codes, 149 characters joined
  std::vector<std::string> twice_descending;
  for (int code = 1059; code >= 1000; --code) twice_descending.insert(twice_descending.end(), 2, std::to_string(code));
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string header;
  };
  const Case cases[] = {
      {"one code typed sixty times", std::vector<std::string>(60, "101"), "101"},
      {"one code written four ways", {"102", " 101", "+101", "0x65", "", "101"}, "101,102"},
      {"exactly 160 characters", plus({"101", "100000"}, thirty), "101," + joined(thirty) + ",100000"},
      {"161 characters", plus({"101", "1000000"}, thirty), "101," + joined(thirty) + "…"},
      {"159 characters and more", plus({"10001", "101", "10000"}, thirty), "101," + joined(thirty) + ",10000…"},
      {"repeats past the cut", plus(twice_descending, {"101"}), "101," + joined(codes(1000, 1030)) + "…"},
      {"negative codes", {"101", "-7", "-12"}, "-12,-7,101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Run(10, {}, {}, c.lines));
    window_->cds_Relatorio.First();
    EXPECT_EQ(window_->cds_Relatorio.FieldByName("DESCRICAOFILTROCAMARA").AsString(), c.header);
    EXPECT_LE(Utf8ToUtf16(c.header).size(), 160u);
  }
}

// A qualification line longer than the filter table's column: the server's refusal names the
// column and the lengths, and the run stops before anything is shown.
TEST_F(ReportData, QualificationLineTooLongForItsColumn) {
  try {
    Run(10, {"UE", std::string(6000, 'X')});
    ADD_FAILURE() << "a 6000-byte qualification was stored";
  } catch (const db::DbError& e) {
    EXPECT_STREQ(e.what(),
                 "ORA-12899: value too large for column \"TARVO\".\"CLAUSULA_IN\".\"CARACTER\" (actual: 6000, maximum: 4000)");
  }
  EXPECT_EQ(Key(3, "CARACTER"), (std::vector<std::string>{"UE"}));
  EXPECT_FALSE(window_->cds_Relatorio.Active());
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ReportData, MemoExitLabels) {
  struct Case {
    std::vector<std::string> lines;
    const char* destinos;
    const char* lote;
  } cases[] = {{{}, "<Todas>", "<Todos>"}, {{"  ", ""}, "<Todas>", "<Todos>"}, {{"", "12"}, "", ""}};
  for (const Case& c : cases) {
    window_->edtDestinos.Lines = c.lines;
    window_->edtLote.Lines = c.lines;
    window_->edtCamara.Lines = c.lines;
    window_->edtDestinosExit();
    window_->edtLoteExit();
    window_->edtCamaraExit();
    EXPECT_EQ(window_->lblDestinos.Caption, c.destinos);
    EXPECT_EQ(window_->txtLote.Caption, c.lote);
    EXPECT_EQ(window_->txtCamara.Caption, c.destinos);
  }
}

}  // namespace
}  // namespace r08::reports
