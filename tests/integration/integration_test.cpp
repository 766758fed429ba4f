// Tests of the API field maps (the fields of the eight maps and their invariants, blank and
// case-distinct keys, load/unload lifecycle), the ordered owning list, and the shared JSON
// constants.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "integration/dados_para_json.h"
#include "integration/json_constants.h"
#include "integration/mapas_api.h"

namespace r08::integration {

// Lets GoogleTest print field types by name in failure messages.
void PrintTo(TJSONTipoCampo tipo, std::ostream* os) {
  // The names are indexed by the enum's ordinal, which the static_assert below pins to 0..6 from
  // tpString to tpMoney; any other ordinal prints "?" with its number, so a stray value 9 prints
  // "? (9)".
  static const char* const kNomes[] = {"tpString", "tpNumeric",  "tpInteger", "tpBoolean",
                                       "tpDate",   "tpDateTime", "tpMoney"};
  // Converting to an unsigned size means a value that would be negative becomes a huge index and
  // also fails the i < 7 test.
  const auto i = static_cast<std::size_t>(tipo);
  *os << (i < 7 ? kNomes[i] : "?") << " (" << i << ")";
}

namespace {

using enum TJSONTipoCampo;

// The ordinals are part of the interface's vocabulary.
static_assert(static_cast<int>(tpString) == 0 && static_cast<int>(tpNumeric) == 1 && static_cast<int>(tpInteger) == 2 &&
              static_cast<int>(tpBoolean) == 3 && static_cast<int>(tpDate) == 4 && static_cast<int>(tpDateTime) == 5 &&
              static_cast<int>(tpMoney) == 6);

// One row per map: a name for failure traces, the address of the global that holds the built list,
// and the API fields that list must carry.
struct RequiredFields {
  const char* name;
  // A pointer to the global, not its value, so each read sees what InicializarMapasAPI or
  // FinalizarMapasAPI last stored there, including null.
  TDadosParaJSONList** variable;
  std::vector<std::string> api_fields;  // every API field the interface defines for the map
};

// The eight maps in building order, each with the API fields it must carry.
const std::vector<RequiredFields>& Maps() {
  // Built once on first use; it holds only addresses of globals, so it stays valid across any
  // number of builds and releases of the maps.
  static const std::vector<RequiredFields> maps = {
      {"MapaEscalaAbate",
       &MapaEscalaAbate,
       {"nr_op",
        "dt_abate",
        "cnpj_emp_destino",
        "faz_nome",
        "faz_num_car",
        "faz_num_incra",
        "faz_num_lar_lau",
        "faz_num_licenca_ambiental",
        "faz_num_licenca_operacao",
        "faz_num_nirf",
        "faz_num_sisbov",
        "faz_endereco",
        "faz_cidade",
        "faz_estado",
        "faz_cep",
        "nr_lote_abate",
        "nr_escala_abate",
        "nr_seq_abate",
        "nr_currais",
        "mercado",
        "qtde",
        "tipo_animal",
        "gtas",
        "prod_nome_razaosocial",
        "prod_cpf_cnpj",
        "prod_num_ie",
        "prod_rg",
        "prod_rg_orgaoemissor",
        "prod_dt_nascimento",
        "prod_endereco",
        "prod_cidade",
        "prod_estado",
        "prod_cep",
        "prod_email",
        "dt_alteracao_escala",
        "id_monitoramento"}},
      {"MapaNotaFiscalProdutor", &MapaNotaFiscalProdutor, {"chave", "numero", "serie"}},
      {"MapaTipificacaoCarcaca",
       &MapaTipificacaoCarcaca,
       {"in_id_acabamento",
        "in_id_conformacao",
        "in_flag_contusao",
        "in_dt_abate",
        "in_id_destino_abate",
        "in_id_destino_mercado",
        "in_st_genero_animal",
        "in_st_forn_cpf_cnpj",
        "in_nr_escala_abate",
        "in_id_empresa_abate",
        "in_st_forn_ie",
        "in_id_status_integracao",
        "in_nr_banda",
        "in_id_maturidade",
        "in_nr_lote_abate",
        "in_id_raca",
        "in_nr_sequencial",
        "in_nr_sequencial_final",
        "in_st_sisbov",
        "in_st_chip",
        "in_peso",
        "in_dif",
        "in_cod_barra_ind"}},
      {"MapaPesagemCarcacaLote",
       &MapaPesagemCarcacaLote,
       {"in_dt_abate", "in_nr_sequencial", "in_nr_banda", "in_peso", "in_nr_lote_abate"}},
      {"MapaPesagemCarcaca", &MapaPesagemCarcaca, {"in_dt_abate", "in_nr_sequencial", "in_nr_banda", "in_peso"}},
      {"MapaCarcacaLote", &MapaCarcacaLote, {"in_dt_abate", "in_nr_sequencial", "in_nr_banda", "in_nr_lote_abate"}},
      {"MapaConsultaAbateFornecedor",
       &MapaConsultaAbateFornecedor,
       {"v_dt_abate", "v_forn_cpf_cnpj", "v_forn_ie", "v_forn_nfes", "v_nr_lote_abate", "v_nr_sequencial",
        "v_nr_sequencial_final", "v_nr_escala_abate"}},
      {"MapaLadoCarcaca", &MapaLadoCarcaca, {"in_dt_abate", "in_nr_sequencial", "in_nr_lote_abate", "in_nr_lado"}},
  };
  return maps;
}

// The address of every map global, in building order, for the lifecycle test's check that all were
// reset to null.
std::vector<TDadosParaJSONList**> AllVariables() {
  std::vector<TDadosParaJSONList**> v;
  for (const auto& m : Maps()) v.push_back(m.variable);
  return v;
}

// Builds the maps for one test and releases them afterwards.
class MapasAPI : public ::testing::Test {
 protected:
  // Each fixture test gets freshly built maps, so nothing one test sees depends on another.
  void SetUp() override { InicializarMapasAPI(); }
  void TearDown() override { FinalizarMapasAPI(); }
};

// The maps are data for another program: what it relies on is checked here, not the table
// restated. Column names of the data sets and API names are unique within a map (the blank
// column, fed by no data-set column, excepted), the types are those the interface's tables use,
// and each map carries exactly the API fields the interface defines.
TEST_F(MapasAPI, EveryMapCarriesItsFieldsOnceWithKnownTypes) {
  for (const RequiredFields& required : Maps()) {
    SCOPED_TRACE(required.name);
    const TDadosParaJSONList* list = *required.variable;
    ASSERT_NE(list, nullptr);
    std::set<std::string> columns, api_fields;
    for (int i = 0; i < list->Count(); ++i) {
      const TDeDadosParaJSON& entry = (*list)[i];
      SCOPED_TRACE(entry.NomeColunaAPI());
      // Each list is keyed by the entry's data-set column, so Key(i) must equal that entry's own
      // column name.
      EXPECT_EQ(list->Key(i), entry.NomeColunaDataSet());
      EXPECT_FALSE(entry.NomeColunaDataSet().empty());
      // A single space marks the blank column, which several entries may share as a key, so it is
      // left out of the column uniqueness check; API names get no such exception.
      if (entry.NomeColunaDataSet() != " ") {
        EXPECT_TRUE(columns.insert(entry.NomeColunaDataSet()).second) << "column twice";
      }
      EXPECT_TRUE(api_fields.insert(entry.NomeColunaAPI()).second) << "API field twice";
      const TJSONTipoCampo type = entry.TipoDoCampoJSON();
      // Only four of the seven types are accepted here, so an entry typed tpBoolean, tpDateTime or
      // tpMoney fails.
      EXPECT_TRUE(type == tpString || type == tpNumeric || type == tpInteger || type == tpDate)
          << ::testing::PrintToString(type);
    }
    // Set equality proves the same names are present; the count check below catches any extra or
    // repeated entry that the set would hide.
    EXPECT_EQ(api_fields, std::set<std::string>(required.api_fields.begin(), required.api_fields.end()));
    EXPECT_EQ(list->Count(), static_cast<int>(required.api_fields.size()));
  }
}

TEST_F(MapasAPI, BlankKeysInEscalaAbate) {
  std::vector<int> blanks;
  for (int i = 0; i < MapaEscalaAbate->Count(); ++i) {
    // Positions are stored 1-based, so the first blank, at list index 6, is recorded as 7.
    if (MapaEscalaAbate->Key(i) == " ") blanks.push_back(i + 1);
  }
  EXPECT_EQ(blanks, (std::vector<int>{7, 8, 9, 11, 35}));

  // IndexOf returns the first match only: of the five blanks, the one at index 6.
  EXPECT_EQ(MapaEscalaAbate->IndexOf(" "), 6);
  const TDeDadosParaJSON* first = MapaEscalaAbate->Find(" ");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->NomeColunaAPI(), "faz_num_lar_lau");
  // A blank is not an empty key, and no key is trimmed.
  EXPECT_EQ(MapaEscalaAbate->IndexOf(""), -1);
  // Lookup is exact, so two spaces match nothing even though one space does.
  EXPECT_EQ(MapaEscalaAbate->IndexOf("  "), -1);
}

TEST_F(MapasAPI, LookupIsCaseSensitive) {
  struct Case {
    TDadosParaJSONList* list;
    const char* key;
    int index;
  };
  // Keys are data-set column names, whose case differs between maps: "DATA_ABATE" is at index 1 in
  // MapaEscalaAbate, while "data_abate" is at index 3 in MapaTipificacaoCarcaca and matches
  // nothing in the former.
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
      // Find must hand back the very entry at IndexOf's position, not a copy of it.
      EXPECT_EQ(found, &(*c.list)[c.index]);
    }
  }
}

TEST_F(MapasAPI, CarcassWeighingMapsShareRowsButNotEntries) {
  // Renders each entry as "KEY->api" so that maps can be compared by content rather than by
  // object.
  auto pairs = [](const TDadosParaJSONList& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l.Key(i) + "->" + l[i].NomeColunaAPI());
    return v;
  };
  std::vector<std::string> lote = pairs(*MapaPesagemCarcacaLote);
  // MapaPesagemCarcaca must be the lot map minus its last pair: with five pairs, the first four.
  std::vector<std::string> semUltima(lote.begin(), lote.end() - 1);
  std::vector<std::string> semPeso = lote;
  // std::erase drops every matching pair wherever it sits, so MapaCarcacaLote must be the lot map
  // without its weight entry and otherwise in the same order.
  std::erase(semPeso, "PESO->in_peso");
  EXPECT_EQ(pairs(*MapaPesagemCarcaca), semUltima);
  EXPECT_EQ(pairs(*MapaCarcacaLote), semPeso);
  // Each map owns its own entries.
  EXPECT_NE(&(*MapaPesagemCarcacaLote)[0], &(*MapaPesagemCarcaca)[0]);
  // Equal content but separate objects, so releasing one map cannot free an entry that another
  // still holds.
  EXPECT_NE(&(*MapaPesagemCarcacaLote)[0], &(*MapaCarcacaLote)[0]);
}

TEST(MapasAPILifecycle, BuildReleaseAndReleaseAgain) {
  auto allEmpty = [] {
    for (TDadosParaJSONList** v : AllVariables()) {
      if (*v != nullptr) return false;
    }
    // A release also resets the shared true, false and null objects, not just the eight map
    // globals.
    return _Boolean::_TRUE() == nullptr && _Boolean::_FALSE() == nullptr && SharedJSONNull() == nullptr;
  };

  // Releasing before any build and releasing twice in a row must both leave every global null.
  FinalizarMapasAPI();  // harmless whether or not anything was built
  EXPECT_TRUE(allEmpty());
  FinalizarMapasAPI();
  EXPECT_TRUE(allEmpty());

  InicializarMapasAPI();
  for (const RequiredFields& m : Maps()) {
    ASSERT_NE(*m.variable, nullptr) << m.name;
    EXPECT_EQ((*m.variable)->Count(), static_cast<int>(m.api_fields.size())) << m.name;
  }
  EXPECT_NE(_Boolean::_TRUE(), nullptr);
  EXPECT_NE(SharedJSONNull(), nullptr);

  // A second build replaces the first instead of appending to it.
  InicializarMapasAPI();
  // After a rebuild each map keeps its required count; MapaNotaFiscalProdutor stays at 3 entries
  // rather than growing to 6.
  for (const RequiredFields& m : Maps()) {
    ASSERT_NE(*m.variable, nullptr) << m.name;
    EXPECT_EQ((*m.variable)->Count(), static_cast<int>(m.api_fields.size())) << m.name;
  }

  FinalizarMapasAPI();
  EXPECT_TRUE(allEmpty());
  FinalizarMapasAPI();
  EXPECT_TRUE(allEmpty());
}

// An entry that records when it is freed, to watch the list's release order.
class RecordingEntry : public TDeDadosParaJSON {
 public:
  // The data-set name doubles as the log tag, and the API name is derived from it with an "api_"
  // prefix, always typed tpString.
  RecordingEntry(std::string name, std::vector<std::string>& log)
      : TDeDadosParaJSON(name, "api_" + name, tpString), log_(log) {}
  // The override means the base destructor is virtual, so a list that owns entries through base
  // pointers still runs this logging step.
  ~RecordingEntry() override { log_.push_back(NomeColunaDataSet()); }

 private:
  std::vector<std::string>& log_;
};

TEST(TDadosParaJSONList, KeepsInsertionOrderAndDuplicateKeys) {
  std::vector<std::string> log;
  TDadosParaJSONList list;
  // Add returns the index the new entry takes at the end of the list.
  EXPECT_EQ(list.Add("b", std::make_unique<RecordingEntry>("b", log)), 0);
  EXPECT_EQ(list.Add("a", std::make_unique<RecordingEntry>("a", log)), 1);
  // A repeated key is appended rather than replacing the earlier entry; the entry's own name "b2"
  // tells it apart in the log.
  EXPECT_EQ(list.Add("b", std::make_unique<RecordingEntry>("b2", log)), 2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Key(0), "b");
  EXPECT_EQ(list.Key(1), "a");
  EXPECT_EQ(list.Key(2), "b");
  // With duplicate keys, IndexOf and Find return the first entry, index 0 named "b", never the
  // later "b2".
  EXPECT_EQ(list.IndexOf("b"), 0);
  EXPECT_EQ(list.Find("b")->NomeColunaDataSet(), "b");
  EXPECT_EQ(list.IndexOf("B"), -1);
  EXPECT_EQ(list.Find("c"), nullptr);
  // Nothing is freed while the list lives, so adding a duplicate key did not drop the earlier
  // entry.
  EXPECT_TRUE(log.empty());
}

TEST(TDadosParaJSONList, FreesEntriesInListOrder) {
  std::vector<std::string> log;
  {
    TDadosParaJSONList list;
    for (const char* k : {"z", "a", "m"}) list.Add(k, std::make_unique<RecordingEntry>(k, log));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear frees entries in insertion order z, a, m, not in key order.
    EXPECT_EQ(log, (std::vector<std::string>{"z", "a", "m"}));

    log.clear();
    for (const char* k : {"q", "b", "x"}) list.Add(k, std::make_unique<RecordingEntry>(k, log));
  }  // destroying the list frees what it still holds, in the same order
  EXPECT_EQ(log, (std::vector<std::string>{"q", "b", "x"}));
}

TEST(TDadosParaJSONList, RejectsBadIndexAndNullEntry) {
  TDadosParaJSONList list;
  list.Add("k", std::make_unique<TDeDadosParaJSON>("k", "api", tpInteger));
  // One entry means index 1 is already out of range; the next line shows negative indexes are
  // refused the same way.
  EXPECT_THROW(list.Key(1), std::out_of_range);
  EXPECT_THROW(list[-1], std::out_of_range);
  EXPECT_THROW(list.Add("x", nullptr), std::invalid_argument);
  // The refused null entry left the count unchanged.
  EXPECT_EQ(list.Count(), 1);
}

TEST(TDeDadosParaJSON, ConstructorOrderAndSetters) {
  // Constructor arguments come in the order data-set column, API field, type.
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
  // The root's equals compares addresses only, so two separate objects are never equal and null is
  // never equal.
  EXPECT_TRUE(a.equals(&a));
  EXPECT_FALSE(a.equals(&b));
  EXPECT_FALSE(a.equals(nullptr));
  // instanceOf only asks that the argument be non-null, whatever its class.
  EXPECT_TRUE(a.instanceOf(&b));
  EXPECT_FALSE(a.instanceOf(nullptr));
  EXPECT_EQ(a.hash(), a.hash());
  // The hash differs between live objects; the toString test shows it is the value printed there.
  EXPECT_NE(a.hash(), b.hash());
}

TEST(TZAbstractObject, CloneRaisesNotImplmentedFeature) {
  TZAbstractObject root;
  TJSONNull null;
  // Both the root and TJSONNull must refuse Clone by throwing NotImplmentedFeature.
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
  // The identity is upper-case hex with two digits per pointer byte: 16 digits on a 64-bit build,
  // 8 on a 32-bit one.
  const std::regex form("TZAbstractObject <([0-9A-F]{" + std::to_string(sizeof(void*) * 2) + "})>");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, form)) << text;
  // The hex in the text, read back, must equal hash(), which ties the two together.
  EXPECT_EQ(std::stoull(m[1].str(), nullptr, 16), static_cast<unsigned long long>(o.hash()));
  // The root's text names the object's own class.
  _Boolean b(true);
  // The qualified call skips _Boolean's own override, yet the text still names _Boolean, so the
  // root reads the dynamic class name.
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
  // valueOf returns the shared instances themselves and never allocates a new object.
  EXPECT_EQ(_Boolean::valueOf(true), t);
  EXPECT_EQ(_Boolean::valueOf(false), f);
}

TEST_F(MapasAPI, BooleanCloneIsANewEqualValue) {
  for (bool value : {true, false}) {
    _Boolean* shared = _Boolean::valueOf(value);
    // Clone returns an owned new object; the shared instance stays owned by the maps' lifecycle.
    std::unique_ptr<TZAbstractObject> copy = shared->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), shared);
    auto* asBoolean = dynamic_cast<_Boolean*>(copy.get());
    ASSERT_NE(asBoolean, nullptr);
    EXPECT_EQ(asBoolean->boolValue(), value);
    EXPECT_EQ(copy->toString(), value ? "true" : "false");
    // _Boolean keeps the root's identity equality.
    EXPECT_FALSE(shared->equals(copy.get()));
    // Each object still equals itself under identity equality.
    EXPECT_TRUE(shared->equals(shared));
  }
}

TEST_F(MapasAPI, NullEqualsAbsentOrNull) {
  TJSONNull* shared = SharedJSONNull();
  ASSERT_NE(shared, nullptr);
  TJSONNull other;
  EXPECT_EQ(shared->toString(), "null");
  // The shared null equals a null pointer and any TJSONNull, but no object of another class.
  EXPECT_TRUE(shared->equals(nullptr));
  EXPECT_TRUE(shared->equals(shared));
  EXPECT_TRUE(shared->equals(&other));
  EXPECT_FALSE(shared->equals(_Boolean::_FALSE()));
  TZAbstractObject root;
  // A bare root object is not null, even though the root's equals would accept any non-null
  // argument only by identity.
  EXPECT_FALSE(shared->equals(&root));
  // Equality is not symmetric: the root's identity test does not know about null.
  EXPECT_FALSE(root.equals(shared));
}

}  // namespace
}  // namespace r08::integration
