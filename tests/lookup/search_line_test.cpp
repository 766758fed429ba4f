// The search line and the names in it, without a database.
#include <gtest/gtest.h>

#include "lookup/search_window.h"

namespace r08::lookup {
namespace {

// Each case runs one operator name, word and letter case through BuildSearchLine and checks both
// the WHERE text and the bound value. The cases show that the word is trimmed of blanks, tabs and
// CR/LF (" ação " gives "%AÇÃO%", "\tñ\r\n" gives "Ñ"). Contendo wraps the word in %, Iniciado
// appends % and Finalizado prepends it. A % or _ inside the word stays as written ("Çx_%" gives
// "%Çx_%"). Upper and Lower convert accented letters too.
TEST(SearchLine, OperatorsLetterCasesAndTheBoundWord) {
  struct Case {
    const char* op;
    const char* word;
    LetterCase caixa;
    const char* line;
    const char* value;
  } cases[] = {
      {"Contendo", " ação ", LetterCase::Upper, "WHERE UPPER(\"Descrição\") LIKE :valorPesquisa", "%AÇÃO%"},
      {"Iniciado", "ÉLAN", LetterCase::Lower, "WHERE LOWER(\"Descrição\") LIKE :valorPesquisa", "élan%"},
      {"Finalizado", "Çx_%", LetterCase::Exact, "WHERE \"Descrição\" LIKE :valorPesquisa", "%Çx_%"},
      {"=", "d'água", LetterCase::Upper, "WHERE UPPER(\"Descrição\") = :valorPesquisa", "D'ÁGUA"},
      {"<", "a", LetterCase::Exact, "WHERE \"Descrição\" < :valorPesquisa", "a"},
      {"<=", "a", LetterCase::Exact, "WHERE \"Descrição\" <= :valorPesquisa", "a"},
      {">", "a", LetterCase::Exact, "WHERE \"Descrição\" > :valorPesquisa", "a"},
      {">=", "a", LetterCase::Exact, "WHERE \"Descrição\" >= :valorPesquisa", "a"},
      {"<>", "\tñ\r\n", LetterCase::Upper, "WHERE UPPER(\"Descrição\") <> :valorPesquisa", "Ñ"},
  };
  for (const Case& c : cases) {
    SearchLine l = BuildSearchLine("Descrição", c.op, c.word, c.caixa);
    // Streaming the operator labels whichever case failed.
    EXPECT_EQ(l.Texto, c.line) << c.op;
    EXPECT_EQ(l.valorPesquisa, c.value) << c.op;
  }
}

TEST(SearchLine, BadChoicesAreRefusedByName) {
  // An empty column name is refused.
  EXPECT_THROW(BuildSearchLine("", "Contendo", "x", LetterCase::Upper), std::invalid_argument);
  try {
    // "LIKE" is not one of the operator names, so the builder throws with that name quoted in the
    // message. FAIL is reached only if nothing was thrown.
    BuildSearchLine("A", "LIKE", "x", LetterCase::Upper);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown search operator 'LIKE'");
  }
}

TEST(SearchLine, QuotedNamesDoubleTheirQuotes) {
  EXPECT_EQ(QuotedName("Código"), "\"Código\"");
  // Every embedded double quote is doubled before the name is wrapped in quotes, so the three
  // quotes of a"b"" become six.
  EXPECT_EQ(QuotedName("a\"b\"\""), "\"a\"\"b\"\"\"\"\"");
  EXPECT_EQ(BuildSearchLine("x\"y", "=", "1", LetterCase::Exact).Texto, "WHERE \"x\"\"y\" = :valorPesquisa");
}

// Selecting index 1 picks "A". Deleting entry 0 shifts the selection so that Text still reads "A".
// Deleting entry 0 again removes the selected entry itself, and the index drops to -1.
// SetItemIndex(5) with a single remaining item leaves -1 and an empty Text.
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
