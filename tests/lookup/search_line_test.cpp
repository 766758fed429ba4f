// The search line and the names in it, without a database.
#include <gtest/gtest.h>

#include "lookup/search_window.h"

namespace r08::lookup {
namespace {

TEST(SearchLine, OperatorsLetterCasesAndTheBoundWord) {
  struct Case {
    const char* op;
    const char* word;
    Caixa caixa;
    const char* line;
    const char* value;
  } cases[] = {
      {"Contendo", " ação ", Caixa::Maiusculas, "WHERE UPPER(\"Descrição\") LIKE :valorPesquisa", "%AÇÃO%"},
      {"Iniciado", "ÉLAN", Caixa::Minusculas, "WHERE LOWER(\"Descrição\") LIKE :valorPesquisa", "élan%"},
      {"Finalizado", "Çx_%", Caixa::Identico, "WHERE \"Descrição\" LIKE :valorPesquisa", "%Çx_%"},
      {"=", "d'água", Caixa::Maiusculas, "WHERE UPPER(\"Descrição\") = :valorPesquisa", "D'ÁGUA"},
      {"<", "a", Caixa::Identico, "WHERE \"Descrição\" < :valorPesquisa", "a"},
      {"<=", "a", Caixa::Identico, "WHERE \"Descrição\" <= :valorPesquisa", "a"},
      {">", "a", Caixa::Identico, "WHERE \"Descrição\" > :valorPesquisa", "a"},
      {">=", "a", Caixa::Identico, "WHERE \"Descrição\" >= :valorPesquisa", "a"},
      {"<>", "\tñ\r\n", Caixa::Maiusculas, "WHERE UPPER(\"Descrição\") <> :valorPesquisa", "Ñ"},
  };
  for (const Case& c : cases) {
    LinhaPesquisa l = MontarLinhaPesquisa("Descrição", c.op, c.word, c.caixa);
    EXPECT_EQ(l.Texto, c.line) << c.op;
    EXPECT_EQ(l.valorPesquisa, c.value) << c.op;
  }
}

TEST(SearchLine, BadChoicesAreRefusedByName) {
  EXPECT_THROW(MontarLinhaPesquisa("", "Contendo", "x", Caixa::Maiusculas), std::invalid_argument);
  try {
    MontarLinhaPesquisa("A", "LIKE", "x", Caixa::Maiusculas);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown search operator 'LIKE'");
  }
}

TEST(SearchLine, QuotedNamesDoubleTheirQuotes) {
  EXPECT_EQ(NomeEntreAspas("Código"), "\"Código\"");
  EXPECT_EQ(NomeEntreAspas("a\"b\"\""), "\"a\"\"b\"\"\"\"\"");
  EXPECT_EQ(MontarLinhaPesquisa("x\"y", "=", "1", Caixa::Identico).Texto, "WHERE \"x\"\"y\" = :valorPesquisa");
}

TEST(SearchLine, ComboBoxChoiceFollowsItsEntry) {
  TComboBox box;
  box.Items = {"ROWID", "A", "B"};
  box.SetItemIndex(1);
  box.Delete(0);
  EXPECT_EQ(box.Text(), "A");
  box.Delete(0);
  EXPECT_EQ(box.ItemIndex, -1);
  box.SetItemIndex(5);
  EXPECT_EQ(box.ItemIndex, -1);
  EXPECT_EQ(box.Text(), "");
}

}  // namespace
}  // namespace r08::lookup
