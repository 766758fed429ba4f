// Tests of the API field maps (every entry of the eight maps, blank and case-distinct keys,
// load/unload lifecycle), the ordered owning list, and the shared JSON constants.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "integration/dados_para_json.h"
#include "integration/json_constants.h"
#include "integration/mapas_api.h"

namespace r08::integration {

// Lets GoogleTest print field types by name in failure messages.
void PrintTo(TJSONTipoCampo tipo, std::ostream* os) {
  static const char* const kNomes[] = {"tpString", "tpNumeric",  "tpInteger", "tpBoolean",
                                       "tpDate",   "tpDateTime", "tpMoney"};
  const auto i = static_cast<std::size_t>(tipo);
  *os << (i < 7 ? kNomes[i] : "?") << " (" << i << ")";
}

namespace {

using enum TJSONTipoCampo;

// The ordinals are part of the interface's vocabulary.
static_assert(static_cast<int>(tpString) == 0 && static_cast<int>(tpNumeric) == 1 &&
              static_cast<int>(tpInteger) == 2 && static_cast<int>(tpBoolean) == 3 &&
              static_cast<int>(tpDate) == 4 && static_cast<int>(tpDateTime) == 5 &&
              static_cast<int>(tpMoney) == 6);

struct Row {
  const char* coluna;
  TJSONTipoCampo tipo;
  const char* api;
};

struct ExpectedMap {
  const char* name;
  TDadosParaJSONList** variable;
  std::vector<Row> rows;
};

// The eight maps as the interface defines them, in building order.
const std::vector<ExpectedMap>& ExpectedMaps() {
  static const std::vector<ExpectedMap> maps = {
      {"MapaEscalaAbate",
       &MapaEscalaAbate,
       {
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
       }},
      {"MapaNotaFiscalProdutor",
       &MapaNotaFiscalProdutor,
       {
           {"CHAVE_ACESSO", tpString, "chave"},
           {"NUMERO_NOTA_FISCAL_PRODUTOR", tpString, "numero"},
           {"SERIE", tpString, "serie"},
       }},
      {"MapaTipificacaoCarcaca",
       &MapaTipificacaoCarcaca,
       {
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
       }},
      {"MapaPesagemCarcacaLote",
       &MapaPesagemCarcacaLote,
       {
           {"DATA_ABATE", tpDate, "in_dt_abate"},
           {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
           {"CARCACA", tpInteger, "in_nr_banda"},
           {"PESO", tpNumeric, "in_peso"},
           {"ID_LOTE_ECOTRACE", tpString, "in_nr_lote_abate"},
       }},
      {"MapaPesagemCarcaca",
       &MapaPesagemCarcaca,
       {
           {"DATA_ABATE", tpDate, "in_dt_abate"},
           {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
           {"CARCACA", tpInteger, "in_nr_banda"},
           {"PESO", tpNumeric, "in_peso"},
       }},
      {"MapaCarcacaLote",
       &MapaCarcacaLote,
       {
           {"DATA_ABATE", tpDate, "in_dt_abate"},
           {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
           {"CARCACA", tpInteger, "in_nr_banda"},
           {"ID_LOTE_ECOTRACE", tpString, "in_nr_lote_abate"},
       }},
      {"MapaConsultaAbateFornecedor",
       &MapaConsultaAbateFornecedor,
       {
           {"data_abate", tpDate, "v_dt_abate"},
           {"st_forn_cpf_cnpj", tpString, "v_forn_cpf_cnpj"},
           {"st_forn_ie", tpString, "v_forn_ie"},
           {"forn_nfs", tpString, "v_forn_nfes"},
           {"nr_lote_abate", tpString, "v_nr_lote_abate"},
           {"nr_sequencial", tpInteger, "v_nr_sequencial"},
           {"nr_sequencial_final", tpInteger, "v_nr_sequencial_final"},
           {"id_escala_abate", tpInteger, "v_nr_escala_abate"},
       }},
      {"MapaLadoCarcaca",
       &MapaLadoCarcaca,
       {
           {"dt_abate", tpDate, "in_dt_abate"},
           {"nr_sequencial", tpInteger, "in_nr_sequencial"},
           {"nr_lote_abate", tpString, "in_nr_lote_abate"},
           {"nr_lado", tpInteger, "in_nr_lado"},
       }},
  };
  return maps;
}

std::vector<TDadosParaJSONList**> AllVariables() {
  std::vector<TDadosParaJSONList**> v;
  for (const auto& m : ExpectedMaps()) v.push_back(m.variable);
  return v;
}

// Builds the maps for one test and releases them afterwards.
class MapasAPI : public ::testing::Test {
 protected:
  void SetUp() override { InicializarMapasAPI(); }
  void TearDown() override { FinalizarMapasAPI(); }
};

TEST_F(MapasAPI, EveryMapHoldsItsTableInOrder) {
  int total = 0;
  for (const ExpectedMap& expected : ExpectedMaps()) {
    SCOPED_TRACE(expected.name);
    TDadosParaJSONList* list = *expected.variable;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), static_cast<int>(expected.rows.size()));
    for (int i = 0; i < list->Count(); ++i) {
      SCOPED_TRACE("entry " + std::to_string(i + 1));
      const Row& row = expected.rows[static_cast<std::size_t>(i)];
      EXPECT_EQ(list->Key(i), row.coluna);
      EXPECT_EQ((*list)[i].NomeColunaDataSet(), row.coluna);
      EXPECT_EQ((*list)[i].NomeColunaAPI(), row.api);
      EXPECT_EQ((*list)[i].TipoDoCampoJSON(), row.tipo);
    }
    total += list->Count();
  }
  EXPECT_EQ(total, 87);
}

TEST_F(MapasAPI, BlankKeysInEscalaAbate) {
  std::vector<int> blanks;
  for (int i = 0; i < MapaEscalaAbate->Count(); ++i) {
    if (MapaEscalaAbate->Key(i) == " ") blanks.push_back(i + 1);
  }
  EXPECT_EQ(blanks, (std::vector<int>{7, 8, 9, 11, 35}));

  EXPECT_EQ(MapaEscalaAbate->IndexOf(" "), 6);
  const TDeDadosParaJSON* first = MapaEscalaAbate->Find(" ");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->NomeColunaAPI(), "faz_num_lar_lau");
  // A blank is not an empty key, and no key is trimmed.
  EXPECT_EQ(MapaEscalaAbate->IndexOf(""), -1);
  EXPECT_EQ(MapaEscalaAbate->IndexOf("  "), -1);
}

TEST_F(MapasAPI, LookupIsCaseSensitive) {
  struct Case {
    TDadosParaJSONList* list;
    const char* key;
    int index;
  };
  const Case cases[] = {
      {MapaEscalaAbate, "DATA_ABATE", 1},
      {MapaEscalaAbate, "data_abate", -1},
      {MapaPesagemCarcacaLote, "DATA_ABATE", 0},
      {MapaPesagemCarcacaLote, "data_abate", -1},
      {MapaPesagemCarcaca, "DATA_ABATE", 0},
      {MapaCarcacaLote, "data_abate", -1},
      {MapaTipificacaoCarcaca, "data_abate", 3},
      {MapaTipificacaoCarcaca, "DATA_ABATE", -1},
      {MapaConsultaAbateFornecedor, "data_abate", 0},
      {MapaConsultaAbateFornecedor, "Data_Abate", -1},
      {MapaLadoCarcaca, "dt_abate", 0},
      {MapaLadoCarcaca, "data_abate", -1},
      {MapaLadoCarcaca, "DATA_ABATE", -1},
      {MapaLadoCarcaca, "NR_LADO", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.list->IndexOf(c.key), c.index);
    const TDeDadosParaJSON* found = c.list->Find(c.key);
    if (c.index < 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      EXPECT_EQ(found, &(*c.list)[c.index]);
    }
  }
}

TEST_F(MapasAPI, CarcassWeighingMapsShareRowsButNotEntries) {
  auto pairs = [](const TDadosParaJSONList& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l.Key(i) + "->" + l[i].NomeColunaAPI());
    return v;
  };
  std::vector<std::string> lote = pairs(*MapaPesagemCarcacaLote);
  std::vector<std::string> semUltima(lote.begin(), lote.end() - 1);
  std::vector<std::string> semPeso = lote;
  std::erase(semPeso, "PESO->in_peso");
  EXPECT_EQ(pairs(*MapaPesagemCarcaca), semUltima);
  EXPECT_EQ(pairs(*MapaCarcacaLote), semPeso);
  // Each map owns its own entries.
  EXPECT_NE(&(*MapaPesagemCarcacaLote)[0], &(*MapaPesagemCarcaca)[0]);
  EXPECT_NE(&(*MapaPesagemCarcacaLote)[0], &(*MapaCarcacaLote)[0]);
}

TEST(MapasAPILifecycle, BuildReleaseAndReleaseAgain) {
  auto allEmpty = [] {
    for (TDadosParaJSONList** v : AllVariables()) {
      if (*v != nullptr) return false;
    }
    return _Boolean::_TRUE() == nullptr && _Boolean::_FALSE() == nullptr &&
           SharedJSONNull() == nullptr;
  };

  FinalizarMapasAPI();  // harmless whether or not anything was built
  EXPECT_TRUE(allEmpty());
  FinalizarMapasAPI();
  EXPECT_TRUE(allEmpty());

  InicializarMapasAPI();
  for (const ExpectedMap& m : ExpectedMaps()) {
    ASSERT_NE(*m.variable, nullptr) << m.name;
    EXPECT_EQ((*m.variable)->Count(), static_cast<int>(m.rows.size())) << m.name;
  }
  EXPECT_NE(_Boolean::_TRUE(), nullptr);
  EXPECT_NE(SharedJSONNull(), nullptr);

  // A second build replaces the first instead of appending to it.
  InicializarMapasAPI();
  for (const ExpectedMap& m : ExpectedMaps()) {
    ASSERT_NE(*m.variable, nullptr) << m.name;
    EXPECT_EQ((*m.variable)->Count(), static_cast<int>(m.rows.size())) << m.name;
  }

  FinalizarMapasAPI();
  EXPECT_TRUE(allEmpty());
  FinalizarMapasAPI();
  EXPECT_TRUE(allEmpty());
}

// An entry that records when it is freed, to watch the list's release order.
class RecordingEntry : public TDeDadosParaJSON {
 public:
  RecordingEntry(std::string name, std::vector<std::string>& log)
      : TDeDadosParaJSON(name, "api_" + name, tpString), log_(log) {}
  ~RecordingEntry() override { log_.push_back(NomeColunaDataSet()); }

 private:
  std::vector<std::string>& log_;
};

TEST(TDadosParaJSONList, KeepsInsertionOrderAndDuplicateKeys) {
  std::vector<std::string> log;
  TDadosParaJSONList list;
  EXPECT_EQ(list.Add("b", std::make_unique<RecordingEntry>("b", log)), 0);
  EXPECT_EQ(list.Add("a", std::make_unique<RecordingEntry>("a", log)), 1);
  EXPECT_EQ(list.Add("b", std::make_unique<RecordingEntry>("b2", log)), 2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Key(0), "b");
  EXPECT_EQ(list.Key(1), "a");
  EXPECT_EQ(list.Key(2), "b");
  EXPECT_EQ(list.IndexOf("b"), 0);
  EXPECT_EQ(list.Find("b")->NomeColunaDataSet(), "b");
  EXPECT_EQ(list.IndexOf("B"), -1);
  EXPECT_EQ(list.Find("c"), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST(TDadosParaJSONList, FreesEntriesInListOrder) {
  std::vector<std::string> log;
  {
    TDadosParaJSONList list;
    for (const char* k : {"z", "a", "m"}) list.Add(k, std::make_unique<RecordingEntry>(k, log));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"z", "a", "m"}));

    log.clear();
    for (const char* k : {"q", "b", "x"}) list.Add(k, std::make_unique<RecordingEntry>(k, log));
  }  // destroying the list frees what it still holds, in the same order
  EXPECT_EQ(log, (std::vector<std::string>{"q", "b", "x"}));
}

TEST(TDadosParaJSONList, RejectsBadIndexAndNullEntry) {
  TDadosParaJSONList list;
  list.Add("k", std::make_unique<TDeDadosParaJSON>("k", "api", tpInteger));
  EXPECT_THROW(list.Key(1), std::out_of_range);
  EXPECT_THROW(list[-1], std::out_of_range);
  EXPECT_THROW(list.Add("x", nullptr), std::invalid_argument);
  EXPECT_EQ(list.Count(), 1);
}

TEST(TDeDadosParaJSON, ConstructorOrderAndSetters) {
  TDeDadosParaJSON e("COLUNA", "campo_api", tpDate);
  EXPECT_EQ(e.NomeColunaDataSet(), "COLUNA");
  EXPECT_EQ(e.NomeColunaAPI(), "campo_api");
  EXPECT_EQ(e.TipoDoCampoJSON(), tpDate);

  e.SetNomeColunaDataSet("OUTRA");
  e.SetNomeColunaAPI("outro_campo");
  e.SetTipoDoCampoJSON(tpMoney);
  EXPECT_EQ(e.NomeColunaDataSet(), "OUTRA");
  EXPECT_EQ(e.NomeColunaAPI(), "outro_campo");
  EXPECT_EQ(e.TipoDoCampoJSON(), tpMoney);
}

// ---- JSON constants ----

TEST(TZAbstractObject, EqualsIsIdentityAndInstanceOfIsPresence) {
  TZAbstractObject a, b;
  EXPECT_TRUE(a.equals(&a));
  EXPECT_FALSE(a.equals(&b));
  EXPECT_FALSE(a.equals(nullptr));
  EXPECT_TRUE(a.instanceOf(&b));
  EXPECT_FALSE(a.instanceOf(nullptr));
  EXPECT_EQ(a.hash(), a.hash());
  EXPECT_NE(a.hash(), b.hash());
}

TEST(TZAbstractObject, CloneRaisesNotImplmentedFeature) {
  TZAbstractObject root;
  TJSONNull null;
  for (const TZAbstractObject* o :
       {static_cast<const TZAbstractObject*>(&root), static_cast<const TZAbstractObject*>(&null)}) {
    try {
      (void)o->Clone();
      ADD_FAILURE() << o->ClassName() << ": Clone did not raise";
    } catch (const NotImplmentedFeature& e) {
      EXPECT_STREQ(e.what(), "Rotina N\xC3\xA3o Implementada");
    }
  }
}

TEST(TZAbstractObject, ToStringIsClassNameAndIdentity) {
  TZAbstractObject o;
  const std::string text = o.toString();
  const std::regex form("TZAbstractObject <([0-9A-F]{" + std::to_string(sizeof(void*) * 2) + "})>");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, form)) << text;
  EXPECT_EQ(std::stoull(m[1].str(), nullptr, 16), static_cast<unsigned long long>(o.hash()));
  // The root's text names the object's own class.
  _Boolean b(true);
  EXPECT_EQ(b.TZAbstractObject::toString().rfind("_Boolean <", 0), 0u);
}

TEST_F(MapasAPI, SharedBooleans) {
  _Boolean* t = _Boolean::_TRUE();
  _Boolean* f = _Boolean::_FALSE();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(t, f);
  EXPECT_TRUE(t->boolValue());
  EXPECT_FALSE(f->boolValue());
  EXPECT_EQ(t->toString(), "true");
  EXPECT_EQ(f->toString(), "false");
  EXPECT_EQ(_Boolean::valueOf(true), t);
  EXPECT_EQ(_Boolean::valueOf(false), f);
}

TEST_F(MapasAPI, BooleanCloneIsANewEqualValue) {
  for (bool value : {true, false}) {
    _Boolean* shared = _Boolean::valueOf(value);
    std::unique_ptr<TZAbstractObject> copy = shared->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), shared);
    auto* asBoolean = dynamic_cast<_Boolean*>(copy.get());
    ASSERT_NE(asBoolean, nullptr);
    EXPECT_EQ(asBoolean->boolValue(), value);
    EXPECT_EQ(copy->toString(), value ? "true" : "false");
    // _Boolean keeps the root's identity equality.
    EXPECT_FALSE(shared->equals(copy.get()));
    EXPECT_TRUE(shared->equals(shared));
  }
}

TEST_F(MapasAPI, NullEqualsAbsentOrNull) {
  TJSONNull* shared = SharedJSONNull();
  ASSERT_NE(shared, nullptr);
  TJSONNull other;
  EXPECT_EQ(shared->toString(), "null");
  EXPECT_TRUE(shared->equals(nullptr));
  EXPECT_TRUE(shared->equals(shared));
  EXPECT_TRUE(shared->equals(&other));
  EXPECT_FALSE(shared->equals(_Boolean::_FALSE()));
  TZAbstractObject root;
  EXPECT_FALSE(shared->equals(&root));
  // Equality is not symmetric: the root's identity test does not know about null.
  EXPECT_FALSE(root.equals(shared));
}

}  // namespace
}  // namespace r08::integration
