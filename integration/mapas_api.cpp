// Contents of the eight column-to-field maps of the traceability interface, and their building
// and release at module load and unload.
#include "integration/mapas_api.h"

#include <memory>
#include <span>

namespace r08::integration {

// Plain pointers, constant-initialised: no global constructor or exit-time destructor runs
// outside the two routines below, whatever order the loader and the C++ runtime choose.
TDadosParaJSONList* MapaEscalaAbate = nullptr;
// The eight variables are nullptr before InicializarMapasAPI and after FinalizarMapasAPI.
TDadosParaJSONList* MapaNotaFiscalProdutor = nullptr;
TDadosParaJSONList* MapaTipificacaoCarcaca = nullptr;
TDadosParaJSONList* MapaPesagemCarcacaLote = nullptr;
TDadosParaJSONList* MapaPesagemCarcaca = nullptr;
TDadosParaJSONList* MapaCarcacaLote = nullptr;
TDadosParaJSONList* MapaConsultaAbateFornecedor = nullptr;
TDadosParaJSONList* MapaLadoCarcaca = nullptr;

namespace {

// The field order (column, type, API field) differs from TDeDadosParaJSON's constructor order
// (column, API field, type). BuildList reorders them.
struct MapRow {
  const char* dataset_column;
  TJSONTipoCampo type;
  const char* api_field;
};

using enum TJSONTipoCampo;

// A blank key (" ") marks an API field that no data-set column feeds.
constexpr MapRow kEscalaAbate[] = {
    {"NUMERO_ORDEM_PRODUCAO", tpString, "nr_op"},
    {"DATA_ABATE", tpDate, "dt_abate"},
    {"CNPJ_FRIGORIFICO", tpString, "cnpj_emp_destino"},
    {"PROPRIEDADE_RURAL", tpString, "faz_nome"},
    {"NUMERO_CAR", tpString, "faz_num_car"},
    {"INCRA", tpString, "faz_num_incra"},
    {" ", tpString, "faz_num_lar_lau"},
    {" ", tpString, "faz_num_licenca_ambiental"},
    {" ", tpString, "faz_num_licenca_operacao"},
    {"NIRF", tpString, "faz_num_nirf"},
    {" ", tpString, "faz_num_sisbov"},
    {"PROPRIEDADE_ENDERECO", tpString, "faz_endereco"},
    {"PROPRIEDADE_CIDADE", tpString, "faz_cidade"},
    {"PROPRIEDADE_ESTADO", tpString, "faz_estado"},
    {"PROPRIEDADE_CEP", tpString, "faz_cep"},
    {"ID_LOTE_ECOTRACE", tpString, "nr_lote_abate"},
    {"SEQUENCIA", tpString, "nr_escala_abate"},
    {"SEQUENCIA_INICIAL_LOTE", tpString, "nr_seq_abate"},
    {"CURRAIS", tpString, "nr_currais"},
    {"SIGLA", tpString, "mercado"},
    {"QUANTIDADE", tpInteger, "qtde"},
    {"ESPECIE", tpString, "tipo_animal"},
    {"GTAS", tpString, "gtas"},
    {"NOME_PRODUTOR", tpString, "prod_nome_razaosocial"},
    {"CNPJ_PROPRIEDADE", tpString, "prod_cpf_cnpj"},
    {"INSCRICAO_PRODUTOR", tpString, "prod_num_ie"},
    {"NUMERO_RG", tpString, "prod_rg"},
    {"RG_ORGAO_EMISSOR", tpString, "prod_rg_orgaoemissor"},
    {"DATA_NASCIMENTO_FORNECEDOR", tpDate, "prod_dt_nascimento"},
    {"ENDERECO", tpString, "prod_endereco"},
    {"CIDADE", tpString, "prod_cidade"},
    {"UF", tpString, "prod_estado"},
    {"CEP", tpString, "prod_cep"},
    {"E_MAIL", tpString, "prod_email"},
    {" ", tpDate, "dt_alteracao_escala"},
    {"NUMERO_MONITORAMENTO_TAC", tpString, "id_monitoramento"},
};

constexpr MapRow kNotaFiscalProdutor[] = {
    {"CHAVE_ACESSO", tpString, "chave"},
    {"NUMERO_NOTA_FISCAL_PRODUTOR", tpString, "numero"},
    {"SERIE", tpString, "serie"},
};

// Column names here are lower case. Lookups compare exactly, so IndexOf("DATA_ABATE") on this map
// returns -1 while "data_abate" finds index 3.
constexpr MapRow kTipificacaoCarcaca[] = {
    {"id_acabamento", tpInteger, "in_id_acabamento"},
    {"id_conformacao", tpInteger, "in_id_conformacao"},
    {"id_contusao", tpInteger, "in_flag_contusao"},
    {"data_abate", tpDate, "in_dt_abate"},
    {"id_destino_abate", tpInteger, "in_id_destino_abate"},
    {"id_destino_mercado", tpNumeric, "in_id_destino_mercado"},
    {"st_genero_animal", tpString, "in_st_genero_animal"},
    {"st_forn_cpf_cnpj", tpString, "in_st_forn_cpf_cnpj"},
    {"id_escala_abate", tpInteger, "in_nr_escala_abate"},
    {"id_empresa_abate", tpString, "in_id_empresa_abate"},
    {"st_forn_ie", tpString, "in_st_forn_ie"},
    {"id_status_integracao", tpInteger, "in_id_status_integracao"},
    {"nr_banda", tpInteger, "in_nr_banda"},
    {"id_maturidade", tpInteger, "in_id_maturidade"},
    {"nr_lote_abate", tpString, "in_nr_lote_abate"},
    {"id_raca", tpInteger, "in_id_raca"},
    {"nr_sequencial", tpInteger, "in_nr_sequencial"},
    {"nr_sequencial_final", tpInteger, "in_nr_sequencial_final"},
    {"st_sisbov", tpString, "in_st_sisbov"},
    {"st_chip", tpString, "in_st_chip"},
    {"peso", tpNumeric, "in_peso"},
    {"in_dif", tpString, "in_dif"},
    {"cod_barra_ind", tpString, "in_cod_barra_ind"},
};

// Of these three maps, this one has all five rows. PesagemCarcaca is the same without
// ID_LOTE_ECOTRACE, and CarcacaLote is the same without PESO.
constexpr MapRow kPesagemCarcacaLote[] = {
    {"DATA_ABATE", tpDate, "in_dt_abate"},
    {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
    {"CARCACA", tpInteger, "in_nr_banda"},
    {"PESO", tpNumeric, "in_peso"},
    {"ID_LOTE_ECOTRACE", tpString, "in_nr_lote_abate"},
};

constexpr MapRow kPesagemCarcaca[] = {
    {"DATA_ABATE", tpDate, "in_dt_abate"},
    {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
    {"CARCACA", tpInteger, "in_nr_banda"},
    {"PESO", tpNumeric, "in_peso"},
};

constexpr MapRow kCarcacaLote[] = {
    {"DATA_ABATE", tpDate, "in_dt_abate"},
    {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
    {"CARCACA", tpInteger, "in_nr_banda"},
    {"ID_LOTE_ECOTRACE", tpString, "in_nr_lote_abate"},
};

constexpr MapRow kConsultaAbateFornecedor[] = {
    {"data_abate", tpDate, "v_dt_abate"},
    {"st_forn_cpf_cnpj", tpString, "v_forn_cpf_cnpj"},
    {"st_forn_ie", tpString, "v_forn_ie"},
    {"forn_nfs", tpString, "v_forn_nfes"},
    {"nr_lote_abate", tpString, "v_nr_lote_abate"},
    {"nr_sequencial", tpInteger, "v_nr_sequencial"},
    {"nr_sequencial_final", tpInteger, "v_nr_sequencial_final"},
    {"id_escala_abate", tpInteger, "v_nr_escala_abate"},
};

// This map uses "dt_abate" where the other lower-case maps use "data_abate".
constexpr MapRow kLadoCarcaca[] = {
    {"dt_abate", tpDate, "in_dt_abate"},
    {"nr_sequencial", tpInteger, "in_nr_sequencial"},
    {"nr_lote_abate", tpString, "in_nr_lote_abate"},
    {"nr_lado", tpInteger, "in_nr_lado"},
};

// Each map, its variable and its rows, in building (and release) order.
struct MapTable {
  // A pointer to the global itself, so the loops can set it and empty it.
  TDadosParaJSONList** variable;
  std::span<const MapRow> rows;
};

// One table drives both building and release, so the two always cover the same eight maps in the
// same order.
constexpr MapTable kMapTables[] = {
    {&MapaEscalaAbate, kEscalaAbate},
    {&MapaNotaFiscalProdutor, kNotaFiscalProdutor},
    {&MapaTipificacaoCarcaca, kTipificacaoCarcaca},
    {&MapaPesagemCarcacaLote, kPesagemCarcacaLote},
    {&MapaPesagemCarcaca, kPesagemCarcaca},
    {&MapaCarcacaLote, kCarcacaLote},
    {&MapaConsultaAbateFornecedor, kConsultaAbateFornecedor},
    {&MapaLadoCarcaca, kLadoCarcaca},
};

// Creates the empty list, then appends one entry per row, in row order, under its column name.
std::unique_ptr<TDadosParaJSONList> BuildList(std::span<const MapRow> rows) {
  auto list = std::make_unique<TDadosParaJSONList>();
  for (const MapRow& row : rows) {
    // The key is the column name. The five blank-keyed rows of kEscalaAbate therefore become five
    // entries under " ", and Find(" ") returns only the first, faz_num_lar_lau. If an allocation
    // throws partway through, the unique_ptr frees the partial list.
    list->Add(row.dataset_column,
               std::make_unique<TDeDadosParaJSON>(row.dataset_column, row.api_field, row.type));
  }
  return list;
}

// Empties the variable, then frees the entries in list order and the list itself.
void ReleaseList(TDadosParaJSONList*& variable) noexcept {
  // The variable is nullptr before any entry is freed. The list object itself is deleted when list
  // leaves scope, after Clear.
  std::unique_ptr<TDadosParaJSONList> list(variable);
  variable = nullptr;
  if (list) list->Clear();
}

}  // namespace

// Releasing first lets a repeated call free the previous lists and constants before rebuilding.
// The constants are created before the maps. If building a map throws, the maps already built stay
// set and the rest remain nullptr.
void InicializarMapasAPI() {
  FinalizarMapasAPI();
  CreateSharedJSONConstants();
  // A variable receives its list only once the list is complete.
  for (const MapTable& map : kMapTables) *map.variable = BuildList(map.rows).release();
}

// Releases the maps in table order, then the constants, which were created first. It handles
// variables that are already nullptr, so calling it without a prior initialisation does nothing.
void FinalizarMapasAPI() noexcept {
  for (const MapTable& map : kMapTables) ReleaseList(*map.variable);
  ReleaseSharedJSONConstants();
}

}  // namespace r08::integration
