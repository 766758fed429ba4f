// The report's statements, in the server's (Oracle) dialect, as lists of lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace r08::reports {

using SqlLines = std::vector<std::string>;

// The lists of the filter-value table (TARVO.CLAUSULA_IN, one list a CHAVE) that the window fills
// and its statements read.
enum FilterKey : std::int32_t {
  kFilterChambers = 1,        // chamber codes typed in the chamber list (integers)
  kFilterQualifications = 3,  // qualification codes chosen (texts)
  kFilterLots = 4,            // lot numbers chosen (integers)
  kLegendQualifications = 5,  // qualification codes found in the summary (texts)
  kLegendAnomalies = 6,       // anomaly codes found in the summary (integers)
  kLegendStatus = 7,          // "Conforme Para" items found in the summary (texts)
};

// The marker of the summary statement where the chamber filter goes.
constexpr const char* kFiltroIdCamaras = "/*FILTRO_ID_CAMARAS*/";

// A side's comma-separated lists are cut to a budget of characters: the anomaly codes to 40, the
// "Conforme Para" text to 100. A longer list keeps its whole items up to its last comma that
// leaves room for the mark, and ends in the mark: "1234,5678,101,...,107,…" instead of a partial
// last code. A text without a comma there is cut at the budget less one, before the mark.
constexpr int kAnomaliasLength = 40;
constexpr int kStatusLength = 100;
constexpr const char* kCutMark = "…";
// The SQL expression of that cut over a column (valid on the server and the embedded engine).
std::string SqlCutList(const std::string& lista, int limite);

SqlLines SqlLinhaProducao();
SqlLines SqlRelatorio();
SqlLines SqlClassificado();
SqlLines SqlLotes();
SqlLines SqlResumo();
SqlLines SqlLegenda();
SqlLines SqlLegendaAnomalias();
SqlLines SqlConformePara();
// The company's report parameters (:CODIGO_EMPRESA).
SqlLines SqlParametrosEmpresa();

// The summary's chamber condition for the codes given: " AND C.CODIGO_CAMARA IN ( ... ) ", or,
// as the server takes at most 1000 expressions in one IN list, " AND ( C.CODIGO_CAMARA IN ( ... )
// OR C.CODIGO_CAMARA IN ( ... ) ) " with up to 1000 codes in each. Only the program's integers
// reach the text. No codes: no condition (empty text).
std::string SqlFiltroCamaras(const std::vector<std::int32_t>& codes);

// Lookup statements of the window; the numbers and the date are the program's own values.
std::string SqlPesquisaDestinos();
std::string SqlPesquisaCamaras(long long codigo_empresa, const std::string& data_ddmmyyyy);
std::string SqlPesquisaLotes(long long codigo_empresa, const std::string& data_ddmmyyyy);
// The outer order of each look-up (TParametrosPesquisa::outer_order), the order its statement's
// inner ORDER BY gives: qualifications by priority, chambers by code, lots by number.
std::string OrdemPesquisaDestinos();
std::string OrdemPesquisaCamaras();
std::string OrdemPesquisaLotes();

}  // namespace r08::reports
