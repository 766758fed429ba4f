// The statements of the cold-chamber mapping report. Joins are written in ANSI form so the
// same text runs on the suite's server (through ODBC) and on the embedded engine.
#include "reports/camara_resfriamento/statements.h"

namespace r08::reports {
namespace {

// A filter list's key as the statements write it.
std::string Key(FilterKey key) { return std::to_string(static_cast<std::int32_t>(key)); }

// The two half-carcass sides of a slaughter registration. Side A reads the registration's
// unsuffixed columns and side B the same columns ending in _B (see Suffix), e.g. R.ID_TIPIFICACAO
// against R.ID_TIPIFICACAO_B.
enum class Side { A, B };

// Band code of a side: "A" or "AB" for the first side by the company parameter, "B" for the second.
std::string BandCode(Side side) {
  // Returns SQL text, not a value. For side A the DECODE gives 'A' only when the company parameter
  // is 1. It gives 'AB' for any other value, for NULL, and when no PARAMETROS row matched the LEFT
  // JOIN, since NVL turns both into 0. The text names alias PR, so it only fits statements that
  // join PARAMETROS as PR, as SlaughterJoins does.
  return side == Side::A ? "DECODE(NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0), 1, 'A', 'AB')" : "'B'";
}

// Appended to REGISTRO_ABATE column names: empty for side A, "_B" for side B.
std::string Suffix(Side side) { return side == Side::A ? "" : "_B"; }

// Registrations of lots of orders of the line; the line's company is the registration's.
SqlLines SlaughterJoins(Side side, bool chamber_destination) {
  const std::string b = Suffix(side);
  // The qualification that picks the DESTINO_ABATE row is the first non-null of three: the side's
  // chamber qualification (only when chamber_destination is set), its final classification, then
  // the lot's destination. The lot statements pass false and skip the chamber column.
  std::string destination = chamber_destination
                                ? "COALESCE(R.PROCEDENCIA_CAMARA" + b + ", R.PROCEDENCIA_CLASSFINAL" + b + ", L.ID_DESTINO_ABATE)"
                                : "COALESCE(R.PROCEDENCIA_CLASSFINAL" + b + ", L.ID_DESTINO_ABATE)";
  // The order of these lines is relied on. ResumoBranch inserts its chamber join at index 6,
  // between the address join (E) and the DESTINO_ABATE join, so adding or moving a line here moves
  // that insertion. The inner joins drop a side that has no typification or no address of its own,
  // and the registration must belong to the line's company.
  return {
      "  FROM TARVO_PCP.LINHA_PRODUCAO LP",
      "  JOIN TARVO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO",
      "  JOIN TARVO_PEC.LOTE_ABATE L ON L.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO",
      "  JOIN TARVO_PEC.REGISTRO_ABATE R ON R.ID_LOTE_ABATE = L.ID_LOTE_ABATE AND R.CODIGO_EMPRESA = LP.CODIGO_EMPRESA",
      "  JOIN TARVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO" + b,
      "  JOIN TARVO_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO" + b,
      "  JOIN TARVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = " + destination,
      "  LEFT JOIN TARVO_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = OC.CODIGO_EMPRESA",
  };
}

// The filter block every slaughter statement ends its WHERE with.
SqlLines CommonFilter() {
  // Binds :ID_LINHA_PRODUCAO, :DATA_ABATE, :FILTRARPROCEDENCIA and :FILTRARLOTE. A flag of 0 turns
  // its list off. Any other value keeps only rows whose qualification is in list 3, or whose lot
  // is in list 4, so a flag set over an empty list returns no rows. It names aliases LP, R, DA and
  // L, and every line starts with AND, so it must follow a WHERE that already has a condition.
  return {
      "   AND LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO",
      "   AND R.DATA_ABATE = :DATA_ABATE",
      "   AND ( :FILTRARPROCEDENCIA = 0",
      "         OR DA.SIGLA IN ( SELECT CI.CARACTER FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kFilterQualifications) + " ) )",
      "   AND ( :FILTRARLOTE = 0",
      "         OR L.SEQUENCIA IN ( SELECT CI.NUMERO FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kFilterLots) + " ) )",
  };
}

// A side is non-conforming when an anomaly of its band, result NR or NE, was recorded at a
// control point of order below 7 (a point missing from the view counts as order 0).
std::string Conformity(Side side, bool conforming) {
  // EXISTS and NOT EXISTS over the same subquery are each other's complement. A side's conforming
  // and non-conforming branches therefore share no row and together hold every registration that
  // passes the other conditions, so UNION ALL over both counts each side once. For side A the band
  // compared is 'A' or 'AB', as BandCode decides.
  return std::string("   AND ") + (conforming ? "NOT " : "") +
         "EXISTS ( SELECT 1 FROM TARVO_PEC.HISTORICO_ANOMALIA HH"
         " LEFT JOIN TARVO_PEC.V_DESCRICAO_PONTO_CONTROLE VP ON VP.PONTO_CONTROLE = HH.PONTO_CONTROLE"
         " WHERE HH.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE"
         " AND HH.RESULTADO_CLASSIFICACAO IN ( 'NR', 'NE' )"
         " AND HH.BANDA = " + BandCode(side) +
         " AND NVL(VP.ORDEM, 0) < 7 )";
}

// Side B rows appear only when the company parameter is 1; a NULL parameter or a missing
// PARAMETROS row gives 0 and drops side B. RelatorioBranch does not use this condition.
std::string SideBOnly() { return "   AND NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1"; }

// The whole texts of the two lists; the statements cut them to their budgets one level up, so
// each routine runs once per side.
std::string Status(Side side) {
  // A typification with GRAXARIA = 1 shows its disqualification reason. Any other value, NULL
  // included, calls the package to concatenate the registration's chamber qualifications for the
  // band.
  return "CASE WHEN T.GRAXARIA = 1 THEN T.MOTIVO_DESCLASSIFICACAO"
         " ELSE TARVO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(R.ID_REGISTRO_ABATE, " + BandCode(side) +
         ") END";
}

std::string Anomalias(Side side) {
  // The registration's anomaly codes for the band, concatenated by the package; the cut to
  // kAnomaliasLength is applied in the outer statement, not here.
  return "TARVO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID_REGISTRO_ABATE, 'CAM', 0, 0, " +
         BandCode(side) + ")";
}

void Append(SqlLines& to, const SqlLines& lines) { to.insert(to.end(), lines.begin(), lines.end()); }

// One row per registration side, with its band, lot, sequence, qualification and the two uncut
// lists. NUMERO_DIA falls back to the ear tag number when the registration has no DIA row (LEFT
// JOIN). WHERE 1 = 1 lets every following condition, optional or not, start with AND.
SqlLines ClassificadoBranch(Side side, bool conforming) {
  SqlLines s = {
      "SELECT " + BandCode(side) + " BANDA,",
      "       R.SEQUENCIA_ABATE,",
      "       L.SEQUENCIA SEQ_LOTE,",
      "       NVL(D.NUMERO_DIA, R.NUMERO_BRINCO) NUMERO_DIA,",
      "       DA.SIGLA CLASSIFICACAO,",
      "       " + Status(side) + " STATUS,",
      "       " + Anomalias(side) + " ANOMALIAS,",
      "       T.GRAXARIA,",
      "       E.ID_CAMARA",
  };
  Append(s, SlaughterJoins(side, true));
  s.push_back("  LEFT JOIN TARVO_PEC.DIA D ON D.ID_DIA = R.ID_DIA");
  s.push_back(" WHERE 1 = 1");
  if (side == Side::B) s.push_back(SideBOnly());
  s.push_back(Conformity(side, conforming));
  Append(s, CommonFilter());
  return s;
}

// One row per chamber and lot of a side. The exported and non-exported branches split
// registrations by RESULTADO_CLASSIFICACAO = 'EX'; a registration whose result is NULL meets
// neither comparison and so reaches neither branch.
SqlLines LotsBranch(Side side, bool exported) {
  SqlLines s = {"SELECT E.ID_CAMARA, L.SEQUENCIA LOTE"};
  Append(s, SlaughterJoins(side, false));
  s.push_back(" WHERE 1 = 1");
  if (side == Side::B) s.push_back(SideBOnly());
  s.push_back(exported ? "   AND R.RESULTADO_CLASSIFICACAO = 'EX'" : "   AND R.RESULTADO_CLASSIFICACAO <> 'EX'");
  Append(s, CommonFilter());
  return s;
}

// Each side row carries a constant 1 in CLASSIFICADOS or in DESCLASSIFICADOS, so the outer SUMs
// count conforming and non-conforming sides. NUMERO_CAMARA_ORDEM pads the number to three digits
// (7 becomes '007', 12 becomes '012'), so the text sorts as the numbers do up to 999.
SqlLines ResumoBranch(Side side, bool conforming) {
  const std::string b = Suffix(side);
  SqlLines s = {
      "SELECT LPAD(TO_CHAR(C.NUMERO_CAMARA), 3, '0') NUMERO_CAMARA_ORDEM,",
      "       C.NUMERO_CAMARA || ' - ' || C.DESCRICAO CAMARA,",
      "       DA.SIGLA CLASSIFICACAO_RASTREABILIDADE,",
      "       " + Status(side) + " STATUS,",
      "       " + Anomalias(side) + " ANOMALIAS,",
      std::string("       ") + (conforming ? "1" : "0") + " CLASSIFICADOS,",
      std::string("       ") + (conforming ? "0" : "1") + " DESCLASSIFICADOS",
  };
  SqlLines joins = SlaughterJoins(side, true);
  // The chamber join, with the marker on its own line right after it.
  joins.insert(joins.begin() + 6, "  JOIN TARVO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'");
  // The marker goes right after the chamber join and before the DESTINO_ABATE join. Text put in
  // its place, such as the " AND C.CODIGO_CAMARA IN ( ... ) " from SqlFiltroCamaras, therefore
  // extends that join's ON condition. Left as it is, the marker is an SQL comment and filters
  // nothing.
  joins.insert(joins.begin() + 7, std::string("       ") + kFiltroIdCamaras);
  Append(s, joins);
  s.push_back(" WHERE 1 = 1");
  if (side == Side::B) s.push_back(SideBOnly());
  s.push_back(Conformity(side, conforming));
  Append(s, CommonFilter());
  return s;
}

// DESCRICAOFILTROCAMARA: the chamber codes under key 1, each once, joined by commas in ascending
// order, at most 160 characters: when they do not all fit, the list ends on the last whole code
// that leaves room for "…", and "…" follows it. Only the codes that fit are aggregated, so the
// list stays far below the 4000 bytes at which LISTAGG fails (ORA-01489) however many lines were
// typed, without ON OVERFLOW, which the server has only from 12.2 on.
constexpr int kChamberFilterTextLength = 160;

// Main statement branch: side A, or side B reaching the chamber of its own address or, without
// one, of side A's. No typification and no company-parameter condition.
SqlLines RelatorioBranch(Side side) {
  // Side B reaches its chamber through its own address, or through side A's when
  // ID_ENDERECO_ALMOXARIFADO_B is NULL.
  const std::string address = side == Side::A ? "R.ID_ENDERECO_ALMOXARIFADO"
                                              : "NVL(R.ID_ENDERECO_ALMOXARIFADO_B, R.ID_ENDERECO_ALMOXARIFADO)";
  const std::string b = Suffix(side);
  // Worked example for the chamber list, with codes 12, 3, 7, 3 under key 1. DISTINCT and the
  // ordering give 3, 7, 12. Each code's length plus its comma gives running sums 2, 4, 7, so FIM
  // is 1, 3, 6 and TAMANHO is 6, the length of "3,7,12". Since 6 <= 160, every code is kept and no
  // mark is added. Over 160, only codes with FIM <= 159 are kept, followed by '…'. With no codes
  // LISTAGG yields NULL and NVL shows '<Todas>'. The final OR keeps every chamber when list 1 is
  // empty.
  return {
      "SELECT 'Serviço de Inspeção Federal - ' ||",
      "       CASE WHEN LP.SIF IS NOT NULL AND LP.LOCAL_PRODUCAO IS NOT NULL",
      "            THEN LP.SIF || ' - ' || LP.LOCAL_PRODUCAO",
      "            ELSE EMP.SIF || ' - ' || NVL(LP.LOCAL_PRODUCAO, EMP.CIDADE || '-' || EMP.UF) END SIF,",
      "       TO_CHAR(LP.ID_LINHA_PRODUCAO) || ' - ' || LP.DESCRICAO DESCRICAO_LINHA,",
      "       L.DATA DATA_ABATE,",
      "       LP.ID_LINHA_PRODUCAO,",
      "       H.DATA_FECHAMENTO_CAMARA,",
      "       NVL(H.DATA_FECHAMENTO_CAMARA, SYSDATE) DATA,",
      "       C.ID_CAMARA,",
      "       C.NUMERO_CAMARA,",
      "       C.NUMERO_CAMARA || ' - ' || C.DESCRICAO CAMARA,",
      "       DECODE(H.MATURACAO, 1, 'MATURAÇÃO', 'SEM MATURAÇÃO') DESC_MATURACAO,",
      "       TRIM(USER) USUARIO,",
      "       NVL(( SELECT LISTAGG(TO_CHAR(K.NUMERO), ',') WITHIN GROUP (ORDER BY K.NUMERO) ||",
      "                    CASE WHEN MAX(K.TAMANHO) > " + std::to_string(kChamberFilterTextLength) + " THEN '…' END",
      "               FROM ( SELECT D.NUMERO,",
      "                             SUM(LENGTH(TO_CHAR(D.NUMERO)) + 1) OVER (ORDER BY D.NUMERO) - 1 FIM,",
      "                             SUM(LENGTH(TO_CHAR(D.NUMERO)) + 1) OVER () - 1 TAMANHO",
      "                        FROM ( SELECT DISTINCT CI.NUMERO FROM TARVO.CLAUSULA_IN CI",
      "                                WHERE CI.CHAVE = " + Key(kFilterChambers) + " AND CI.NUMERO IS NOT NULL ) D ) K",
      "              WHERE K.FIM <= CASE WHEN K.TAMANHO <= " + std::to_string(kChamberFilterTextLength) + " THEN " +
          std::to_string(kChamberFilterTextLength) + " ELSE " + std::to_string(kChamberFilterTextLength - 1) +
          " END ), '<Todas>') DESCRICAOFILTROCAMARA",
      "  FROM TARVO_PCP.LINHA_PRODUCAO LP",
      "  JOIN TARVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA",
      "  JOIN TARVO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO AND OC.CODIGO_EMPRESA = LP.CODIGO_EMPRESA",
      "  JOIN TARVO_PEC.LOTE_ABATE L ON L.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO",
      "  JOIN TARVO_PEC.REGISTRO_ABATE R ON R.ID_LOTE_ABATE = L.ID_LOTE_ABATE",
      "  JOIN TARVO_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = " + address,
      "  JOIN TARVO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA",
      "  JOIN TARVO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = COALESCE(R.PROCEDENCIA_CAMARA" + b +
          ", R.PROCEDENCIA_CLASSFINAL" + b + ", L.ID_DESTINO_ABATE)",
      "  LEFT JOIN TARVO_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_CAMARA = C.ID_CAMARA AND H.DATA_ABATE = :DATA_ABATE",
      " WHERE C.ATIVO = 1",
      "   AND C.TIPO_CAMARA = 'C'",
      "   AND ( C.CODIGO_CAMARA IN ( SELECT CI.NUMERO FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kFilterChambers) + " )",
      "         OR NOT EXISTS ( SELECT 1 FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kFilterChambers) + " ) )",
  };
}

}  // namespace

// Worked example: limite 10 over "12,345,6789,1" (13 characters). The prefix is its first 9
// characters, "12,345,67". It holds a comma, so RTRIM strips characters of "1234567" from the
// right and stops at the comma, giving "12,345,", and the mark makes "12,345,…". A 10-character
// text stays whole, and "ABCDEFGHIJKL" becomes "ABCDEFGHI…". The lista text is pasted into the
// expression several times.
std::string SqlCutList(const std::string& lista, int limite) {
  const std::string n = std::to_string(limite - 1);
  const std::string prefixo = "SUBSTR(" + lista + ", 1, " + n + ")";
  // RTRIM drops from the right every character the prefix holds other than commas, so it stops
  // just after the last comma. A NULL list stays NULL (its length is no number: last branch).
  return "CASE WHEN LENGTH(" + lista + ") > " + std::to_string(limite) + " THEN CASE WHEN INSTR(" + prefixo +
         ", ',') > 0 THEN RTRIM(" + prefixo + ", REPLACE(" + prefixo + ", ',', '')) ELSE " + prefixo + " END || '" +
         kCutMark + "' ELSE " + lista + " END";
}

// Active lines of process type 'M' in companies for which TARVO.PERMISSAO_EMPRESA returns 1. Lines
// of the company TARVO.PKG_TARVO.GET_EMPRESA returns come first (CAMPO_ORDEM 1) and the others
// after; within each group they sort by description.
SqlLines SqlLinhaProducao() {
  return {
      "SELECT /*PRG#8425*/ LP.ID_LINHA_PRODUCAO, LP.CODIGO_EMPRESA, LP.DESCRICAO,",
      "       DECODE(LP.CODIGO_EMPRESA, TARVO.PKG_TARVO.GET_EMPRESA, 1, 2) CAMPO_ORDEM",
      "  FROM TARVO_PCP.LINHA_PRODUCAO LP",
      "  JOIN TARVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA",
      " WHERE LP.ATIVA = 1",
      "   AND LP.TIPO_PROCESSO = 'M'",
      "   AND TARVO.PERMISSAO_EMPRESA(EMP.CODIGO_EMPRESA) = 1",
      " ORDER BY CAMPO_ORDEM, LP.DESCRICAO",
  };
}

// Each branch's WHERE is completed by the CommonFilter appended right after it. A chamber reached
// by many registrations gives one identical row per registration. The GROUP BY over every selected
// column collapses these into one row per distinct set of values, ordered by chamber number and
// then date.
SqlLines SqlRelatorio() {
  const char* columns =
      "X.SIF, X.DESCRICAO_LINHA, X.DATA_ABATE, X.ID_LINHA_PRODUCAO, X.DATA_FECHAMENTO_CAMARA, X.DATA, "
      "X.ID_CAMARA, X.NUMERO_CAMARA, X.CAMARA, X.DESC_MATURACAO, X.USUARIO, X.DESCRICAOFILTROCAMARA";
  SqlLines s = {std::string("SELECT /*PRG# 8425*/ ") + columns, "  FROM ("};
  Append(s, RelatorioBranch(Side::A));
  Append(s, CommonFilter());
  s.push_back(" UNION ALL");
  Append(s, RelatorioBranch(Side::B));
  Append(s, CommonFilter());
  s.push_back("       ) X");
  s.push_back(std::string(" GROUP BY ") + columns);
  s.push_back(" ORDER BY X.NUMERO_CAMARA, X.DATA");
  return s;
}

// Four branches: each side, conforming and not. The lists are cut here, outside the branches.
// TOTAL_CAMARA counts the side rows of the row's chamber across all four branches. Ordering by
// band last puts the two sides of one carcass next to each other within its lot.
SqlLines SqlClassificado() {
  SqlLines s = {
      "SELECT /*PRG# 8425*/ X.BANDA, X.SEQUENCIA_ABATE, X.SEQ_LOTE, X.NUMERO_DIA, X.CLASSIFICACAO,",
      "       " + SqlCutList("X.STATUS", kStatusLength) + " STATUS,",
      "       " + SqlCutList("X.ANOMALIAS", kAnomaliasLength) + " ANOMALIAS,",
      "       X.GRAXARIA, X.ID_CAMARA, COUNT(*) OVER (PARTITION BY X.ID_CAMARA) TOTAL_CAMARA",
      "  FROM (",
  };
  Append(s, ClassificadoBranch(Side::A, true));
  s.push_back(" UNION ALL");
  Append(s, ClassificadoBranch(Side::A, false));
  s.push_back(" UNION ALL");
  Append(s, ClassificadoBranch(Side::B, true));
  s.push_back(" UNION ALL");
  Append(s, ClassificadoBranch(Side::B, false));
  s.push_back("       ) X");
  s.push_back(" ORDER BY X.ID_CAMARA, X.SEQ_LOTE, X.SEQUENCIA_ABATE, X.BANDA");
  return s;
}

// UNION rather than UNION ALL, so a lot appears once per chamber however many sides and branches
// it turns up in.
SqlLines SqlLotes() {
  SqlLines s = {"SELECT X.ID_CAMARA, X.LOTE", "  FROM ("};
  Append(s, LotsBranch(Side::A, true));
  s.push_back(" UNION");
  Append(s, LotsBranch(Side::A, false));
  s.push_back(" UNION");
  Append(s, LotsBranch(Side::B, true));
  s.push_back(" UNION");
  Append(s, LotsBranch(Side::B, false));
  s.push_back("       ) X");
  s.push_back(" ORDER BY X.ID_CAMARA, X.LOTE");
  return s;
}

// TOTAL_CAMARA adds both counts: 40 conforming and 2 non-conforming sides give 42. Grouping and
// ordering by NUMERO_CAMARA_ORDEM before CAMARA sorts chambers by their padded number.
SqlLines SqlResumo() {
  SqlLines s = {
      "SELECT /*PRG# 8425*/ X.CAMARA, X.CLASSIFICACAO_RASTREABILIDADE, X.STATUS, X.ANOMALIAS,",
      "       SUM(X.CLASSIFICADOS) CLASSIFICADOS, SUM(X.DESCLASSIFICADOS) DESCLASSIFICADOS,",
      "       SUM(X.CLASSIFICADOS) + SUM(X.DESCLASSIFICADOS) TOTAL_CAMARA",
      // The lists are cut before grouping, so sides whose cut texts agree share a row.
      "  FROM ( SELECT Y.NUMERO_CAMARA_ORDEM, Y.CAMARA, Y.CLASSIFICACAO_RASTREABILIDADE,",
      "                " + SqlCutList("Y.STATUS", kStatusLength) + " STATUS,",
      "                " + SqlCutList("Y.ANOMALIAS", kAnomaliasLength) + " ANOMALIAS,",
      "                Y.CLASSIFICADOS, Y.DESCLASSIFICADOS",
      "           FROM (",
  };
  Append(s, ResumoBranch(Side::A, true));
  s.push_back(" UNION ALL");
  Append(s, ResumoBranch(Side::A, false));
  s.push_back(" UNION ALL");
  Append(s, ResumoBranch(Side::B, true));
  s.push_back(" UNION ALL");
  Append(s, ResumoBranch(Side::B, false));
  s.push_back("                ) Y ) X");
  s.push_back(" GROUP BY X.NUMERO_CAMARA_ORDEM, X.CAMARA, X.CLASSIFICACAO_RASTREABILIDADE, X.STATUS, X.ANOMALIAS");
  s.push_back(" ORDER BY X.NUMERO_CAMARA_ORDEM, X.CAMARA, X.CLASSIFICACAO_RASTREABILIDADE");
  return s;
}

// Duplicates are removed by the grouping, which, unlike DISTINCT, lets the order name the
// priority that is not shown.
SqlLines SqlLegenda() {
  // Only qualifications of type 'P' whose code is in list 5; equal priorities fall back to the
  // code.
  return {
      "SELECT X.CLASSIFICACAO_RASTREABILIDADE, X.DESCRICAO",
      "  FROM ( SELECT DA.SIGLA CLASSIFICACAO_RASTREABILIDADE, DA.SIGLA || ' - ' || DA.DESCRICAO DESCRICAO,",
      "                DA.PRIORIDADE",
      "           FROM TARVO_PEC.DESTINO_ABATE DA",
      "          WHERE DA.TIPO_DESTINO = 'P'",
      "            AND DA.SIGLA IN ( SELECT CI.CARACTER FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kLegendQualifications) + " ) ) X",
      " GROUP BY X.CLASSIFICACAO_RASTREABILIDADE, X.DESCRICAO",
      " ORDER BY MIN(X.PRIORIDADE), X.CLASSIFICACAO_RASTREABILIDADE",
  };
}

SqlLines SqlLegendaAnomalias() {
  // Anomaly reasons whose code is in list 6, each shown as "code - description", ordered by code.
  return {
      "SELECT M.CODIGO, M.CODIGO || ' - ' || M.DESCRICAO DESCRICAO",
      "  FROM TARVO_PEC.MOTIVO_DESCLASSIFICACAO M",
      " WHERE M.CODIGO IN ( SELECT CI.NUMERO FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kLegendAnomalies) + " )",
      " ORDER BY M.CODIGO",
  };
}

// The qualifications by code, then the rendering row.
SqlLines SqlConformePara() {
  // The 'GRAX' row comes from DUAL only when list 7 holds 'GRAX', and its ORDEM of 2 puts it after
  // every qualification.
  return {
      "SELECT X.CLASSIFICACAO_RASTREABILIDADE, X.DESCRICAO",
      "  FROM ( SELECT DISTINCT DA.SIGLA CLASSIFICACAO_RASTREABILIDADE, DA.SIGLA || ' - ' || DA.DESCRICAO DESCRICAO,",
      "                1 ORDEM",
      "           FROM TARVO_PEC.DESTINO_ABATE DA",
      "          WHERE DA.SIGLA IN ( SELECT CI.CARACTER FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kLegendStatus) + " )",
      "         UNION ALL",
      "         SELECT 'GRAX' CLASSIFICACAO_RASTREABILIDADE, 'GRAX' || ' - ' || 'GRAXARIA' DESCRICAO, 2 ORDEM",
      "           FROM DUAL",
      "          WHERE EXISTS ( SELECT 1 FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kLegendStatus) + " AND CI.CARACTER = 'GRAX' ) ) X",
      " ORDER BY X.ORDEM, X.CLASSIFICACAO_RASTREABILIDADE",
  };
}

// UTILIZA_DESCLASSIFICACAO_BANDA is the same column the other statements test in SQL through alias
// PR.
SqlLines SqlParametrosEmpresa() {
  return {
      "SELECT PR.DATA_EMISSAO_RELATORIO, PR.UTILIZA_DESCLASSIFICACAO_BANDA",
      "  FROM TARVO_PEC.PARAMETROS PR",
      " WHERE PR.CODIGO_EMPRESA = :CODIGO_EMPRESA",
  };
}

// Codes are split into chunks of kMaxInList: indexes 0, 1000, 2000 and so on open a chunk, and
// only later codes of a chunk get a leading comma. For example, 2500 codes make chunks of 1000,
// 1000 and 500, joined by OR inside one pair of parentheses. Duplicate codes are kept as given.
std::string SqlFiltroCamaras(const std::vector<std::int32_t>& codes) {
  constexpr std::size_t kMaxInList = 1000;
  if (codes.empty()) return "";
  std::vector<std::string> lists;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i % kMaxInList == 0) lists.emplace_back();
    if (i % kMaxInList != 0) lists.back() += ",";
    lists.back() += std::to_string(codes[i]);
  }
  if (lists.size() == 1) return " AND C.CODIGO_CAMARA IN ( " + lists[0] + " ) ";
  std::string condition = " AND (";
  for (std::size_t i = 0; i < lists.size(); ++i) {
    condition += std::string(i == 0 ? " " : " OR ") + "C.CODIGO_CAMARA IN ( " + lists[i] + " )";
  }
  return condition + " ) ";
}

// Qualifications of type 'P' not yet chosen in list 3, with a SEL column of 0 for the look-up. The
// IS NOT NULL matters: NOT IN over a subquery that returns a NULL is never true, and that would
// empty the look-up.
std::string SqlPesquisaDestinos() {
  return "SELECT 0 SEL, DA.SIGLA \"Destino\", DA.DESCRICAO \"Descrição\", DA.ATIVO"
         " FROM TARVO_PEC.DESTINO_ABATE DA"
         " WHERE DA.TIPO_DESTINO = 'P'"
         " AND DA.SIGLA NOT IN ( SELECT CI.CARACTER FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kFilterQualifications) + " AND CI.CARACTER IS NOT NULL )"
         " ORDER BY DA.PRIORIDADE";
}

// Chambers of type 'C' not yet in list 1 that have an address in a warehouse of the company and an
// opening record for the slaughter date. The date text must be DD/MM/YYYY, the format TO_DATE
// reads here. IS NOT NULL works as in SqlPesquisaDestinos.
std::string SqlPesquisaCamaras(long long codigo_empresa, const std::string& data) {
  const std::string empresa = std::to_string(codigo_empresa);
  return "SELECT 0 SEL, C.CODIGO_CAMARA \"Código\", C.DESCRICAO \"Descrição\", C.ATIVO"
         " FROM TARVO_MAT.CAMARA C"
         " WHERE C.TIPO_CAMARA = 'C'"
         " AND C.CODIGO_CAMARA NOT IN ( SELECT CI.NUMERO FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kFilterChambers) + " AND CI.NUMERO IS NOT NULL )"
         " AND EXISTS ( SELECT 1 FROM TARVO_MAT.ENDERECO_ALMOXARIFADO E"
         " JOIN TARVO_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO"
         " WHERE E.ID_CAMARA = C.ID_CAMARA AND A.CODIGO_EMPRESA = " + empresa + " )"
         " AND EXISTS ( SELECT 1 FROM TARVO_PEC.HISTORICO_ABERTURA_CAMARA H"
         " WHERE H.ID_CAMARA = C.ID_CAMARA AND H.DATA_ABATE = TO_DATE('" + data + "', 'DD/MM/YYYY') )"
         " ORDER BY C.CODIGO_CAMARA";
}

// Lots of the company's cattle orders slaughtered on the given date and not yet in list 4. Each is
// labelled "( sequence )" followed by the two names the lot package returns.
std::string SqlPesquisaLotes(long long codigo_empresa, const std::string& data) {
  const std::string empresa = std::to_string(codigo_empresa);
  return "SELECT 0 SEL, L.SEQUENCIA \"Sequência\","
         " '( ' || L.SEQUENCIA || ' )' || TARVO_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(L.ID_LOTE_ABATE) || ' - ' ||"
         " TARVO_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(L.ID_LOTE_ABATE) \"Propriedade Rural\""
         " FROM TARVO_PEC.LOTE_ABATE L"
         " JOIN TARVO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO"
         " WHERE OC.CODIGO_EMPRESA = " + empresa +
         " AND L.DATA = TO_DATE('" + data + "', 'DD/MM/YYYY')"
         " AND L.SEQUENCIA NOT IN ( SELECT CI.NUMERO FROM TARVO.CLAUSULA_IN CI WHERE CI.CHAVE = " + Key(kFilterLots) + " AND CI.NUMERO IS NOT NULL )"
         " ORDER BY L.SEQUENCIA";
}

// T and the quoted names must match the look-up's column aliases exactly, "Destino" with its case.
// The priority is not a column of the look-up, so it is read back from DESTINO_ABATE by code, with
// the code breaking ties.
std::string OrdemPesquisaDestinos() {
  return "( SELECT D.PRIORIDADE FROM TARVO_PEC.DESTINO_ABATE D WHERE D.SIGLA = T.\"Destino\" ), T.\"Destino\"";
}

// Matches the quoted alias "Código" of SqlPesquisaCamaras, accent included; OrdemPesquisaLotes
// likewise matches "Sequência".
std::string OrdemPesquisaCamaras() { return "T.\"Código\""; }

std::string OrdemPesquisaLotes() { return "T.\"Sequência\""; }

}  // namespace r08::reports
