// The report's statements, in the server's (Oracle) dialect, as lists of lines.
#pragma once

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

// Lookup statements of the window; the numbers and the date are the program's own values.
std::string SqlPesquisaDestinos();
std::string SqlPesquisaCamaras(long long codigo_empresa, const std::string& data_ddmmyyyy);
std::string SqlPesquisaLotes(long long codigo_empresa, const std::string& data_ddmmyyyy);

}  // namespace r08::reports
