// The report's statements, in the server's (Oracle) dialect, as lists of lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace r08::reports {

using SqlLines = std::vector<std::string>;

// The marker of the summary statement where the chamber filter goes.
constexpr const char* kFiltroIdCamaras = "/*FILTRO_ID_CAMARAS*/";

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

}  // namespace r08::reports
