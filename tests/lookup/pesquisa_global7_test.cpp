// The single-selection search dialog driven through a recording view on the embedded suite.
#include "lookup/pesquisa_global7.h"

#include "platform/base/text.h"
#include "tests/lookup/lookup_fixture.h"

namespace r08::lookup {
namespace {

using Strings = std::vector<std::string>;

// There is no SEL and no ATIVO column, so all thirteen rows list. The columns are the id, the code
// and the description, in that order.
const char* const kDestinos =
    "SELECT DA.ID_DESTINO_ABATE, DA.SIGLA, DA.DESCRICAO FROM TARVO_PEC.DESTINO_ABATE DA ORDER BY DA.PRIORIDADE";

class PesquisaTest : public LookupTest {
 protected:
  TF_PesquisaGlobal7 dialog_{library_};
  RecordingView<TF_PesquisaGlobal7> view_{dialog_};

  // The defaults return SIGLA (field 2), search DESCRICAO (field 3) with operator 3 in word-search
  // style, and add no order field.
  db::Value Open(const std::string& sql, std::function<void(TF_PesquisaGlobal7&)> script, int result_field = 2,
                 pgStyle style = pgStyle::pgWordSearch, const std::string& order = "", int default_field = 3) {
    view_.script = std::move(script);
    return dialog_.Open(sql, result_field, default_field, 3, style, order);
  }
};

// Result field 1 returns row 2's id as a number, and cdsMain is closed once Open returns.
TEST_F(PesquisaTest, OkReturnsTheTypedValueOtherClosesReturnNull) {
  db::Value id = Open(
      kDestinos,
      [](TF_PesquisaGlobal7& d) {
        EXPECT_EQ(d.RowCount(), 13);  // no search on showing
        d.SelectRow(2);
        d.B_OKClick();
      },
      1);
  EXPECT_TRUE(id.IsNumber());
  EXPECT_EQ(id.AsInteger(), 3);
  EXPECT_FALSE(dialog_.cdsMain.Active());

  const std::function<void(TF_PesquisaGlobal7&)> cancels[] = {
      [](TF_PesquisaGlobal7& d) { d.B_CancelaClick(); },
      [](TF_PesquisaGlobal7& d) { EXPECT_TRUE(d.KeyDown(Focus::Grid, ui::keys::kEscape)); }, [](TF_PesquisaGlobal7&) {}};
  // Cancel, Esc and the close box all return a null value.
  for (const auto& cancel : cancels) EXPECT_TRUE(Open(kDestinos, cancel).IsNull());
}

// Tag is 1 in word-search style. A search that finds one row sets mrOk at once and returns that
// row's SIGLA.
TEST_F(PesquisaTest, SearchWithOneRowClosesAtOnceAndNoRowLeavesAnEmptyGrid) {
  db::Value sigla = Open(kDestinos, [](TF_PesquisaGlobal7& d) {
    EXPECT_EQ(d.Tag, 1);
    EXPECT_EQ(d.ComboBox1.Text(), "DESCRICAO");
    d.Word_SearchChange("estados");
    d.B_LocalizaClick();
    EXPECT_EQ(d.ModalResult, TModalResult::mrOk);
  });
  EXPECT_EQ(sigla.AsString(), "EUA");
  EXPECT_EQ(view_.focus.back(), Focus::Word_Search);

  db::Value none = Open(kDestinos, [](TF_PesquisaGlobal7& d) {
    d.Word_Search.Text = "nada disso";
    // Enter in the word box runs the search. Zero rows leave the window open, and the double-click
    // on the empty grid confirms nothing, so the close box gives null.
    EXPECT_TRUE(d.KeyDown(Focus::Word_Search, ui::keys::kReturn));
    EXPECT_EQ(d.RowCount(), 0);
    EXPECT_EQ(d.ModalResult, TModalResult::mrNone);
    d.DBGrid1DblClick();  // OK on an empty grid
  });
  EXPECT_TRUE(none.IsNull());
  // Each search turns the wait cursor on and off. Showing runs no search, so the two searches give
  // four entries.
  EXPECT_EQ(view_.cursor, (std::vector<bool>{true, false, true, false}));
}

TEST_F(PesquisaTest, SearchKeepsTheWordAndCaseBetweenCallsAndReplacesItsOwnLine) {
  Open(kDestinos, [](TF_PesquisaGlobal7& d) {
    d.Word_SearchChange("ch");
    d.B_LocalizaClick();
    EXPECT_EQ(LookupTest::ColumnTexts(d, 1), (Strings{"CHN", "CHL"}));
    d.RadioMaiuscula.Checked = false;
    d.RadioIdentico.Checked = true;
    // Exact case with "Rú" finds one row and closes the window.
    d.Word_SearchChange("Rú");
    d.B_LocalizaClick();  // one row: closes
  });
  Open(kDestinos, [](TF_PesquisaGlobal7& d) {
    EXPECT_EQ(d.Word_Search.Text, "Rú");
    EXPECT_TRUE(d.RadioIdentico.Checked);
    // The word and Exact carry into the next Open. Each new search replaces the earlier search
    // line rather than adding one, and Exact puts no UPPER around the column.
    d.Word_Search.Text = "U";
    d.B_LocalizaClick();
    d.Word_Search.Text = "E";
    d.B_LocalizaClick();
    // One search line at a time.
    EXPECT_EQ(d.query.SQL(), (Strings{"SELECT * FROM (", kDestinos, ")", kClausulaWhere,
                                      "WHERE \"DESCRICAO\" LIKE :valorPesquisa", kClausulaOrderBy}));
    // "E" with exact case keeps UE and EUA, in priority order.
    EXPECT_EQ(LookupTest::ColumnTexts(d, 1), (Strings{"UE", "EUA"}));
  });
}

// ROWID is hidden and left out of the chooser, yet result field 1 still returns it as text.
TEST_F(PesquisaTest, RowidIsHiddenKeptOutOfTheChooserAndCanBeReturned) {
  db::Value rowid = Open(
      "SELECT DA.ROWID, DA.SIGLA, DA.DESCRICAO FROM TARVO_PEC.DESTINO_ABATE DA ORDER BY DA.PRIORIDADE",
      [](TF_PesquisaGlobal7& d) {
        ASSERT_EQ(d.Columns.size(), 3u);
        EXPECT_FALSE(d.Columns[0].Visible);
        EXPECT_TRUE(d.Columns[1].Visible);
        EXPECT_EQ(d.ComboBox1.Items, (Strings{"SIGLA", "DESCRICAO"}));
        // DefaultField 2 chose SIGLA before the ROWID entry left.
        EXPECT_EQ(d.ComboBox1.Text(), "SIGLA");
        d.Word_Search.Text = "CHL";
        d.B_LocalizaClick();
      },
      1, pgStyle::pgWordSearch, "", 2);
  EXPECT_EQ(rowid.AsString(), "4");
}

TEST_F(PesquisaTest, TitleClickOrdersAndKeepsTheSearch) {
  Open(kDestinos, [](TF_PesquisaGlobal7& d) {
    d.Word_Search.Text = "r";
    d.B_LocalizaClick();
    const Strings found = LookupTest::ColumnTexts(d, 1);
    // "r" in uppercase mode keeps ten rows.
    EXPECT_EQ(found, (Strings{"UE", "LST", "RUS", "MI", "AQ", "PC", "PN", "SN", "SX", "CE"}));
    d.DBGrid1TitleClick(1);
    Strings sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(LookupTest::ColumnTexts(d, 1), sorted);
    // The second title click replaces the ORDER BY line. LastLineWith returning -1 shows no SIGLA
    // order line remains.
    d.DBGrid1TitleClick(2);  // replaces the earlier click
    EXPECT_EQ(d.query.SQL().back(), "ORDER BY \"DESCRICAO\"");
    EXPECT_EQ(LastLineWith(d.query.SQL(), "ORDER BY \"SIGLA\""), -1);
    // "100 Natural" sorts first because a space comes before %.
    EXPECT_EQ(LookupTest::ColumnTexts(d, 2).front(), "100 Natural");
    EXPECT_EQ(d.RowCount(), 10);
    // A search after the click keeps the order.
    d.Word_Search.Text = "sul";
    d.B_LocalizaClick();
    EXPECT_EQ(LookupTest::ColumnTexts(d, 2), (Strings{"Sul_Norte", "SulxNorte"}));
    EXPECT_EQ(d.query.SQL().back(), "ORDER BY \"DESCRICAO\"");
  });
  EXPECT_TRUE(view_.messages.shown.empty());
}

// The order argument is trimmed, quoted and has its inner quote doubled, which puts AQ first. With
// an empty order the last line stays the marker and the PRIORIDADE order holds, so UE is first.
TEST_F(PesquisaTest, OrderFieldIsQuotedWithItsQuotesDoubledAndEmptyKeepsTheStatementsOrder) {
  const std::string sql =
      "SELECT DA.SIGLA \"Si\"\"gla\", DA.PRIORIDADE FROM TARVO_PEC.DESTINO_ABATE DA ORDER BY DA.PRIORIDADE";
  Open(
      sql,
      [](TF_PesquisaGlobal7& d) {
        EXPECT_EQ(d.query.SQL().back(), "ORDER BY \"Si\"\"gla\"");
        EXPECT_EQ(LookupTest::ColumnTexts(d, 0).front(), "AQ");
      },
      1, pgStyle::pgWordSearch, "  Si\"gla ");
  Open(sql, [](TF_PesquisaGlobal7& d) {
    EXPECT_EQ(d.query.SQL().back(), kClausulaOrderBy);
    EXPECT_EQ(LookupTest::ColumnTexts(d, 0).front(), "UE");
  });
}

// In single style the search panel and button are hidden and Tag is 0. F3 is not handled, the menu
// item does not search, and Enter confirms the current row.
TEST_F(PesquisaTest, SingleStyleHasNoSearchAndEnterConfirms) {
  // An earlier lookup with the search leaves its column chooser behind.
  EXPECT_TRUE(Open(kDestinos, [](TF_PesquisaGlobal7& d) { d.B_CancelaClick(); }).IsNull());
  db::Value sigla = Open(
      kDestinos,
      [](TF_PesquisaGlobal7& d) {
        EXPECT_FALSE(d.Panel1.Visible);
        EXPECT_FALSE(d.B_Localiza.Visible);
        EXPECT_EQ(d.Tag, 0);
        d.Word_Search.Text = "china";
        EXPECT_FALSE(d.KeyDown(Focus::Grid, ui::keys::kF3));
        EXPECT_EQ(d.RowCount(), 13);
        // The window's menu finds F3 after the dialog left it: its item is disabled, no search
        // (which would find China alone and confirm it).
        d.Pesquisar1Click();
        EXPECT_EQ(d.ModalResult, TModalResult::mrNone);
        EXPECT_EQ(d.RowCount(), 13);
        d.SelectRow(1);
        EXPECT_TRUE(d.KeyDown(Focus::Grid, ui::keys::kReturn));
      },
      2, pgStyle::pgSingle);
  EXPECT_EQ(sigla.AsString(), "CHN");
  EXPECT_EQ(view_.focus.back(), Focus::Grid);
}

// A bad statement throws out of Open, and so does result field 4 on a three-column statement when
// OK confirms. A failure while the window is shown goes to the error box, and the grid stays
// usable.
TEST_F(PesquisaTest, FailuresReachTheCallerInOpenAndTheErrorBoxWhileShown) {
  EXPECT_ANY_THROW(Open("SELECT X FROM TARVO_PEC.NO_SUCH_TABLE", {}));
  EXPECT_ANY_THROW(Open(
      kDestinos, [](TF_PesquisaGlobal7& d) { d.B_OKClick(); }, 4));
  EXPECT_TRUE(Open(kDestinos, [](TF_PesquisaGlobal7& d) {
                d.DBGrid1TitleClick(1);
                d.Columns[1].FieldName = "NO_SUCH_COLUMN";
                d.DBGrid1TitleClick(1);
                EXPECT_EQ(d.RowCount(), 13);  // still usable
              }).IsNull());
  ASSERT_EQ(view_.messages.shown.size(), 1u);
  EXPECT_TRUE(Contains(view_.messages.shown[0], "NO_SUCH_COLUMN")) << view_.messages.shown[0];
}

}  // namespace
}  // namespace r08::lookup
