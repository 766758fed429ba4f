// The multi-selection search dialog driven through a recording view on the embedded suite.
#include "lookup/pesquisa_global7_report.h"

#include "lookup/lookup_instances.h"
#include "lookup/pesquisa_global7.h"
#include "platform/base/text.h"
#include "tests/lookup/lookup_fixture.h"

namespace r08::lookup {
namespace {

using Lista = std::optional<std::vector<std::string>>;
using Strings = std::vector<std::string>;

// As the report window's qualification lookup: SEL, the code, a description, the active flag.
std::string Destinos(const std::string& condition = "") {
  // The condition is spliced in before ORDER BY, so it must begin with " AND". The column named
  // ATIVO is what makes the dialog add its state filter.
  return "SELECT 0 SEL, DA.SIGLA \"Destino\", DA.DESCRICAO \"Descrição\", DA.ATIVO"
         " FROM TARVO_PEC.DESTINO_ABATE DA WHERE DA.TIPO_DESTINO = 'P'" +
         condition + " ORDER BY DA.PRIORIDADE";
}
const std::string kDestinos = Destinos();
// The same without the active flag (no state filter).
const char* const kDestinosSemAtivo =
    "SELECT 0 SEL, DA.SIGLA \"Destino\", DA.DESCRICAO \"Descrição\""
    " FROM TARVO_PEC.DESTINO_ABATE DA ORDER BY DA.PRIORIDADE";

// The dialog and view are members, so the word, the letter case and the state boxes carry over
// between Open calls in one test. The view is declared after the dialog because it registers
// itself with it.
class PesquisaReportTest : public LookupTest {
 protected:
  TF_PesquisaGlobal7Report dialog_{library_};
  RecordingView<TF_PesquisaGlobal7Report> view_{dialog_};

  // Sets the parameters, then runs the dialog. With no script the view just uses the close box.
  Lista Open(const std::string& sql, std::function<void(TF_PesquisaGlobal7Report&)> script = {}, bool multipla = true) {
    dialog_.parametrosPesquisa.Sql = sql;
    dialog_.parametrosPesquisa.utilizaMultiplasSelecao = multipla;
    view_.script = std::move(script);
    return dialog_.Open();
  }
  // Every Open, however it ends, puts the parameters back to these defaults: no statement, single
  // selection, result field 1, default field 2, default operator 3, word search.
  void ExpectReset() {
    const TParametrosPesquisa& p = dialog_.parametrosPesquisa;
    EXPECT_EQ(p.Sql, "");
    EXPECT_FALSE(p.utilizaMultiplasSelecao);
    EXPECT_EQ(p.nomeCampoAtivo, "");
    EXPECT_EQ(p.ResultField.AsInteger(), 1);
    EXPECT_EQ(p.DefaultField.AsInteger(), 2);
    EXPECT_EQ(p.DefaultOperator.AsInteger(), 3);
    EXPECT_EQ(p.Style, pgStyle::pgWordSearch);
  }
};

// A statement that yields one row returns it at once: the view never shows and the query is closed
// again.
TEST_F(PesquisaReportTest, OneRowIsReturnedWithoutShowingTheWindow) {
  bool script_ran = false;
  Lista got = Open(Destinos(" AND DA.SIGLA = 'EUA'"), [&](TF_PesquisaGlobal7Report&) { script_ran = true; });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Strings{"EUA"});  // not ticked, returned all the same
  EXPECT_FALSE(view_.shown);
  EXPECT_FALSE(script_ran);
  EXPECT_FALSE(dialog_.cdsMain.Active());
  ExpectReset();
}

// The caller's order ends the statement, after the search line and the state filter, and the
// rows follow it whatever the inner ORDER BY says.
TEST_F(PesquisaReportTest, TheCallersOrderEndsTheStatement) {
  // outer_order is a parameter like the others and is cleared after Open.
  dialog_.parametrosPesquisa.outer_order = "T.\"Destino\" DESC";
  Strings listed;
  Open(kDestinos, [&](TF_PesquisaGlobal7Report& d) {
    listed = ColumnTexts(d, 1);
    d.B_CancelaClick();
  });
  // Descending by Destino, although the inner statement orders by PRIORIDADE. There are 11 codes
  // because the default active filter drops RUS.
  EXPECT_EQ(listed, (Strings{"UE", "SX", "SN", "PN", "PC", "LST", "EUA", "CHN", "CHL", "CE", "AQ"}));
  const std::string& last = trace_->entries.back();
  // The filter line is found first, and the ORDER BY line must come after it, on a line of its
  // own.
  const std::size_t filter = last.find(" AND ATIVO = 1 ");
  ASSERT_NE(filter, std::string::npos) << last;
  EXPECT_NE(last.find("\nORDER BY T.\"Destino\" DESC\n", filter), std::string::npos) << last;
  EXPECT_EQ(dialog_.parametrosPesquisa.outer_order, "");  // reset with the other parameters
}

// OK with no ticks gives an engaged but empty list, while every cancel gives no value at all.
TEST_F(PesquisaReportTest, OkWithNothingTickedGivesAnEmptyListAndCancelGivesNothing) {
  Lista ok = Open(kDestinos, [](TF_PesquisaGlobal7Report& d) { d.B_OKClick(); });
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(ok->empty());
  ExpectReset();

  // Cancel button, Esc anywhere, the close box.
  const std::function<void(TF_PesquisaGlobal7Report&)> cancels[] = {
      [](TF_PesquisaGlobal7Report& d) { d.B_CancelaClick(); },
      [](TF_PesquisaGlobal7Report& d) { EXPECT_TRUE(d.KeyDown(Focus::Word_Search, ui::keys::kEscape)); },
      [](TF_PesquisaGlobal7Report&) {}};
  // The third script does nothing, so the view's close box ends the dialog. All three cancels show
  // the window and still return nothing.
  for (const auto& cancel : cancels) {
    EXPECT_FALSE(Open(kDestinos, cancel).has_value());
    EXPECT_TRUE(view_.shown);
    ExpectReset();
  }
}

// Ticks land on AQ (row 5) and UE (row 0), and EUA (row 2) ends unticked. The double-click ticks
// CHL and confirms, and the result follows row order, not tick order.
TEST_F(PesquisaReportTest, TickedRowsComeBackInRowOrderAndDoubleClickAddsItsRow) {
  Lista got = Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    ASSERT_EQ(ColumnTexts(d, 1), (Strings{"UE", "CHN", "EUA", "CHL", "LST", "AQ", "PC", "PN", "SN", "SX", "CE"}));
    d.ToggleTick(5);
    d.ToggleTick(0);
    d.ToggleTick(2);
    d.ToggleTick(2);  // ticked and unticked again
    // Column 0 is SEL, which reads "1" on a ticked row.
    EXPECT_EQ(ColumnTexts(d, 0)[0], "1");
    d.SelectRow(3);
    d.cxGrid1DBTableView1DblClick();
  });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (Strings{"UE", "CHL", "AQ"}));
}

TEST_F(PesquisaReportTest, SelectAllNoneAndInvertTwice) {
  Lista all = Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    d.b_SelecionarTodosClick();
    d.B_OKClick();
  });
  ASSERT_TRUE(all.has_value());
  // Select-all covers the 11 rows the active filter leaves.
  EXPECT_EQ(all->size(), 11u);

  Lista none = Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    d.b_SelecionarTodosClick();
    d.b_DesmarcarTodosClick();
    d.B_OKClick();
  });
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());

  // CHN and CHL are ticked and row 4 is current. One invert flips every SEL and a second restores
  // them, so only CHN and CHL come back.
  Lista inverted = Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    d.ToggleTick(1);
    d.ToggleTick(3);
    d.SelectRow(4);
    const Strings before = ColumnTexts(d, 0);
    d.b_InverterSelecaoClick();
    Strings once = ColumnTexts(d, 0);
    EXPECT_EQ(once[1], "0");
    EXPECT_EQ(once[0], "1");
    EXPECT_EQ(d.CurrentRow(), 4);  // the current row is kept
    d.b_InverterSelecaoClick();
    EXPECT_EQ(ColumnTexts(d, 0), before);
    d.B_OKClick();
  });
  ASSERT_TRUE(inverted.has_value());
  EXPECT_EQ(*inverted, (Strings{"CHN", "CHL"}));
}

// With no rows, select-all, invert and double-click change nothing, the double-click does not
// confirm, and OK gives an empty list with no message.
TEST_F(PesquisaReportTest, TicksOnAnEmptyResultDoNothing) {
  Lista got = Open(Destinos(" AND 1 = 0"), [](TF_PesquisaGlobal7Report& d) {
    d.b_SelecionarTodosClick();
    d.b_InverterSelecaoClick();
    d.cxGrid1DBTableView1DblClick();
    EXPECT_EQ(d.ModalResult, TModalResult::mrNone);
    d.B_OKClick();
  });
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->empty());
  EXPECT_TRUE(view_.messages.shown.empty());
}

// Searches on kDestinosSemAtivo; the codes the search leaves (or the one it confirmed).
struct SearchCase {
  const char* column;
  const char* op;
  const char* word;
  // Chooses which one of the three letter-case radio buttons the case checks.
  LetterCase caixa;
  // The codes left in the grid, in priority order, or the single code that a one-row search
  // confirmed.
  Strings codes;
};

TEST_F(PesquisaReportTest, OperatorsAndLetterCases) {
  // Thirteen codes, RUS included, because kDestinosSemAtivo has no ATIVO column and so no state
  // filter.
  const Strings all = {"UE", "CHN", "EUA", "CHL", "LST", "RUS", "MI", "AQ", "PC", "PN", "SN", "SX", "CE"};
  // Exact keeps the word as typed, so "ch" finds nothing where "Ch" finds both rows. "  chile  "
  // still finds CHL, so the spaces around the word are not searched for. An empty word keeps every
  // row. In "100%" and "sul_n" the % and _ act as wildcards, so "100 Natural" and "SulxNorte" also
  // match. "%natural" with Exact finds nothing because both texts have a capital N.
  const SearchCase cases[] = {
      {"Descrição", "Contendo", "ch", LetterCase::Upper, {"CHN", "CHL"}},
      {"Descrição", "Contendo", "CH", LetterCase::Lower, {"CHN", "CHL"}},
      {"Descrição", "Contendo", "ch", LetterCase::Exact, {}},
      {"Descrição", "Contendo", "Ch", LetterCase::Exact, {"CHN", "CHL"}},
      {"Descrição", "Contendo", "  chile  ", LetterCase::Upper, {"CHL"}},
      {"Descrição", "Contendo", "", LetterCase::Upper, all},
      {"Descrição", "Iniciado", "est", LetterCase::Upper, {"EUA"}},
      {"Descrição", "Iniciado", "sul", LetterCase::Upper, {"SN", "SX"}},
      {"Descrição", "Finalizado", "NO", LetterCase::Upper, {"MI"}},
      {"Descrição", "=", "chile", LetterCase::Upper, {"CHL"}},
      {"Descrição", "=", "chile", LetterCase::Exact, {}},
      {"Destino", "<", "C", LetterCase::Upper, {"AQ"}},
      {"Destino", "<=", "ce", LetterCase::Upper, {"AQ", "CE"}},
      {"Destino", ">", "sn", LetterCase::Upper, {"UE", "SX"}},
      {"Destino", ">=", "UE", LetterCase::Upper, {"UE"}},
      {"Destino", "<>", "ue", LetterCase::Upper, Strings(all.begin() + 1, all.end())},
      // A quote is a character like any other.
      {"Descrição", "Contendo", "d'aç", LetterCase::Upper, {"AQ"}},
      // % and _ keep their LIKE meaning.
      {"Descrição", "Contendo", "100%", LetterCase::Upper, {"PC", "PN"}},
      {"Descrição", "Contendo", "sul_n", LetterCase::Lower, {"SN", "SX"}},
      {"Descrição", "Iniciado", "%natural", LetterCase::Exact, {}},
      {"Descrição", "Finalizado", "%natural", LetterCase::Lower, {"PC", "PN"}},
      // Accented letters change case as the server changes the column.
      {"Descrição", "=", "ceará", LetterCase::Upper, {"CE"}},
      {"Descrição", "=", "CEARÁ", LetterCase::Lower, {"CE"}},
      {"Descrição", "Contendo", "ÚSSIA", LetterCase::Lower, {"RUS"}},
      {"Descrição", "Contendo", "pão d'", LetterCase::Upper, {"AQ"}},
      {"Descrição", "Contendo", "união", LetterCase::Exact, {}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.op + " '" + c.word + "' mode " +
                 std::to_string(static_cast<int>(c.caixa)));
    Strings seen;
    dialog_.Word_Search.Text.clear();  // the word of the case before carries over otherwise
    Lista got = Open(kDestinosSemAtivo, [&](TF_PesquisaGlobal7Report& d) {
      // Index 0 is Destino and index 1 is Descrição, because SEL never enters the chooser.
      d.ComboBox1.SetItemIndex(c.column == std::string("Destino") ? 0 : 1);
      ASSERT_EQ(d.ComboBox1.Text(), c.column);
      // The operator is picked by its caption. If no caption matches, the choice left by the
      // earlier case stays.
      for (int i = 0; i < static_cast<int>(d.ComboBox2.Items.size()); ++i) {
        if (d.ComboBox2.Items[i] == c.op) d.ComboBox2.SetItemIndex(i);
      }
      d.Word_SearchChange(c.word);
      // All three radio buttons are set, since the case chosen by the earlier case carries over.
      d.RadioMaiuscula.Checked = c.caixa == LetterCase::Upper;
      d.RadioMinuscula.Checked = c.caixa == LetterCase::Lower;
      d.RadioIdentico.Checked = c.caixa == LetterCase::Exact;
      d.B_LocalizaClick();
      if (d.ModalResult == TModalResult::mrOk) return;  // one row: confirmed at once
      seen = ColumnTexts(d, 1);
      d.B_CancelaClick();
    });
    EXPECT_TRUE(view_.messages.shown.empty()) << view_.messages.shown.front();
    // Cleared so that each case checks only its own messages.
    view_.messages.shown.clear();
    // A returned value means the search confirmed one row, so exactly one code is expected.
    // Otherwise the script cancelled and the grid it saw is compared.
    if (got.has_value()) {
      EXPECT_EQ(c.codes.size(), 1u);
      EXPECT_EQ(*got, c.codes);
    } else {
      EXPECT_NE(c.codes.size(), 1u);
      EXPECT_EQ(seen, c.codes);
    }
  }
}

// A word that is no number searched on a numeric column: the server refuses the comparison
// (ORA-01722) and the dialog shows its message as for any failed search, and stays usable.
TEST_F(PesquisaReportTest, AWordThatIsNoNumberOnANumericColumnShowsTheServersError) {
  // Searches the numeric ID column with a word that is not a number.
  const char* const codigos =
      "SELECT 0 SEL, DA.ID_DESTINO_ABATE \"Código\", DA.SIGLA \"Destino\" FROM TARVO_PEC.DESTINO_ABATE DA"
      " ORDER BY DA.PRIORIDADE";
  bool found_by_number = false;
  Open(codigos, [&](TF_PesquisaGlobal7Report& d) {
    d.ComboBox1.SetItemIndex(0);
    ASSERT_EQ(d.ComboBox1.Text(), "Código");
    for (int i = 0; i < static_cast<int>(d.ComboBox2.Items.size()); ++i) {
      if (d.ComboBox2.Items[i] == "=") d.ComboBox2.SetItemIndex(i);
    }
    // The search uses "=" with Exact case on the code column.
    d.RadioMaiuscula.Checked = d.RadioMinuscula.Checked = false;
    d.RadioIdentico.Checked = true;
    d.Word_SearchChange("ab");
    d.B_LocalizaClick();
    // The failed search leaves the window open, with the server's message in the error box, marked
    // "E:".
    EXPECT_EQ(d.ModalResult, TModalResult::mrNone);
    ASSERT_EQ(view_.messages.shown.size(), 1u);
    EXPECT_EQ(view_.messages.shown[0], "E:ORA-01722: invalid number");
    d.Word_SearchChange("3");
    d.B_LocalizaClick();
    found_by_number = d.ModalResult == TModalResult::mrOk;  // one row: confirmed at once
  });
  EXPECT_TRUE(found_by_number);
  // Still only the first message, so the numeric search raised none.
  EXPECT_EQ(view_.messages.shown.size(), 1u);
}

// The word holds a quote. It may appear only among a statement's traced values, never in its SQL
// text.
TEST_F(PesquisaReportTest, TheWordReachesTheServerOnlyAsABoundValue) {
  Open(kDestinosSemAtivo, [](TF_PesquisaGlobal7Report& d) {
    d.Word_SearchChange("o'xyz");
    d.B_LocalizaClick();
  });
  bool bound = false;
  for (const std::string& entry : trace_->entries) {
    // The traced values start at "\n   :". When there are none, params is npos and sql is the
    // whole entry.
    const std::size_t params = entry.find("\n   :");
    const std::string sql = entry.substr(0, params);
    EXPECT_EQ(UpperText(sql).find("XYZ"), std::string::npos) << entry;
    // The value is traced uppercased, wrapped in %, with its quote doubled.
    if (params != std::string::npos && Contains(entry, ":valorPesquisa = '%O''XYZ%'")) {
      bound = true;
      EXPECT_TRUE(Contains(sql, "WHERE UPPER(\"Descrição\") LIKE :valorPesquisa")) << entry;
    }
  }
  EXPECT_TRUE(bound);
}

// With both boxes ticked the state line is empty. With only the inactive box it becomes " AND
// ATIVO = 0 ".
TEST_F(PesquisaReportTest, TheStatementIsWrappedWithTheMarkersAndTheSearchLine) {
  Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    d.chkInativos.Checked = true;
    d.chkInativosClick();
    // The caller's statement is wrapped as T. The marker lines follow, then the search line for
    // the default column Descrição, then the state line last.
    EXPECT_EQ(d.query.SQL(), (Strings{"SELECT T.*  FROM (", kDestinos, ") T ", kClausulaWhere,
                                      "WHERE UPPER(\"Descrição\") LIKE :valorPesquisa", kClausulaOrderBy, ""}));
    d.chkAtivos.Checked = false;
    d.chkAtivosClick();
    EXPECT_EQ(d.query.SQL().back(), " AND ATIVO = 0 ");
  });
}

TEST_F(PesquisaReportTest, StateBoxesFilterAndColourInactiveRows) {
  Lista got = Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    EXPECT_TRUE(d.pnlAtivo.Visible);
    EXPECT_EQ(d.query.SQL().back(), " AND ATIVO = 1 ");
    // The active filter is on by default, which is why RUS is missing.
    EXPECT_EQ(d.RowCount(), 11);  // RUS is inactive
    // Both boxes: every row; the inactive one red, the selected row white on dark blue.
    d.chkInativos.Checked = true;
    d.chkInativosClick();
    ASSERT_EQ(d.RowCount(), 12);
    // With both boxes ticked RUS returns to its priority place, index 5.
    EXPECT_EQ(ColumnTexts(d, 1)[5], "RUS");
    d.SelectRow(1);
    // Each pair is the text colour and an optional background. The selected row is white on
    // kSelectedRowColour, other rows are black, and an inactive row is red.
    EXPECT_EQ(d.cxGrid1DBTableView1CustomDrawCell(1), (CellColours{clWhite, kSelectedRowColour}));
    EXPECT_EQ(d.cxGrid1DBTableView1CustomDrawCell(0), (CellColours{clBlack, std::nullopt}));
    EXPECT_EQ(d.cxGrid1DBTableView1CustomDrawCell(5), (CellColours{clRed, std::nullopt}));
    // Only the inactive ones: one row, and a box click does not confirm it.
    d.chkAtivos.Checked = false;
    // Only the inactive box leaves one row. Unlike a one-row search, a box click does not confirm
    // it.
    d.chkAtivosClick();
    EXPECT_EQ(ColumnTexts(d, 1), Strings{"RUS"});
    EXPECT_EQ(d.ModalResult, TModalResult::mrNone);
    // Neither: the message, and the rows stay.
    d.chkInativos.Checked = false;
    // Neither box: the information message appears, the grid keeps its rows, and the updating flag
    // is false afterwards.
    d.chkInativosClick();
    EXPECT_EQ(ColumnTexts(d, 1), Strings{"RUS"});
    EXPECT_FALSE(d.vAtualizandoCheck());
    d.B_OKClick();
  });
  EXPECT_EQ(view_.messages.shown, Strings{"I:" + std::string(kChooseActiveStateMessage)});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Strings{"RUS"});  // the one row, returned although it is not ticked

  // Without the state filter no row is red.
  Open(kDestinosSemAtivo, [](TF_PesquisaGlobal7Report& d) {
    // Without an ATIVO column the state panel is hidden and no row is drawn red.
    EXPECT_FALSE(d.pnlAtivo.Visible);
    EXPECT_EQ(d.cxGrid1DBTableView1CustomDrawCell(5), (CellColours{clBlack, std::nullopt}));
  });
}

// The alias "Nativo" contains ATIVO, so the panel shows and the filter is added. The server
// rejects the filter because the statement has no ATIVO column.
TEST_F(PesquisaReportTest, AtivoInsideAnotherWordSwitchesTheFilterOnAndTheServerRejectsIt) {
  const std::string sql = "SELECT 0 SEL, DA.SIGLA \"Destino\", DA.DESCRICAO \"Nativo\" FROM TARVO_PEC.DESTINO_ABATE DA";
  Lista got = Open(sql, [](TF_PesquisaGlobal7Report& d) {
    EXPECT_TRUE(d.pnlAtivo.Visible);
    // The failed search left the window usable with the caller's rows.
    EXPECT_EQ(d.RowCount(), 13);
    d.ToggleTick(2);
    d.B_OKClick();
  });
  ASSERT_EQ(view_.messages.shown.size(), 1u);
  EXPECT_TRUE(Contains(view_.messages.shown[0], "E:")) << view_.messages.shown[0];
  EXPECT_TRUE(Contains(view_.messages.shown[0], "ATIVO")) << view_.messages.shown[0];
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Strings{"EUA"});
}

// The defaults are the description column and "Contendo". The search button stays disabled until a
// word is typed, and the first focus goes to the word box.
TEST_F(PesquisaReportTest, ShowingSetsTheBoxesFocusesTheWordAndSearchesWithTheLastWord) {
  // The first lookup leaves a word, a letter case and ticked inactive rows behind.
  Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    EXPECT_EQ(d.ComboBox1.Items, (Strings{"Destino", "Descrição"}));
    EXPECT_EQ(d.ComboBox1.Text(), "Descrição");
    EXPECT_EQ(d.ComboBox2.Text(), "Contendo");
    EXPECT_FALSE(d.B_Localiza.Enabled);
    d.Word_SearchChange("ch");
    EXPECT_TRUE(d.B_Localiza.Enabled);
    d.RadioMaiuscula.Checked = false;
    d.RadioMinuscula.Checked = true;
    d.chkInativos.Checked = true;
    d.B_CancelaClick();
  });
  EXPECT_EQ(view_.focus.front(), Focus::Word_Search);
  // The word and the lowercase choice survive the earlier lookup, but the state boxes return to
  // active-only. The dialog searches with the kept word on showing, which leaves CHN and CHL, and
  // OK with no ticks returns an empty list.
  Lista got = Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    EXPECT_EQ(d.Word_Search.Text, "ch");
    EXPECT_TRUE(d.RadioMinuscula.Checked);
    EXPECT_TRUE(d.chkAtivos.Checked);
    EXPECT_FALSE(d.chkInativos.Checked);
    EXPECT_EQ(ColumnTexts(d, 1), (Strings{"CHN", "CHL"}));
    d.B_OKClick();
  });
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->empty());
  // A word that finds one row confirms the next lookup before it shows.
  dialog_.Word_Search.Text = "chile";
  got = Open(kDestinos);
  EXPECT_FALSE(view_.shown);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Strings{"CHL"});
}

TEST_F(PesquisaReportTest, KeysFollowTheFocusedControlsMenuFirst) {
  Lista got = Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    d.Word_Search.Text = "ch";
    EXPECT_TRUE(d.KeyDown(Focus::Word_Search, ui::keys::kReturn));  // the search, then the grid
    EXPECT_EQ(d.RowCount(), 2);
    EXPECT_EQ(d.ModalResult, TModalResult::mrNone);
    d.Word_Search.Text = "";
    EXPECT_TRUE(d.KeyDown(Focus::Grid, ui::keys::kF3));  // F3 searches wherever the focus is
    EXPECT_EQ(d.RowCount(), 11);
    // A plain letter is not a key the dialog handles, so KeyDown returns false.
    EXPECT_FALSE(d.KeyDown(Focus::Word_Search, 'A'));
    d.ToggleTick(4);
    EXPECT_TRUE(d.KeyDown(Focus::Grid, ui::keys::kReturn));  // elsewhere Enter is OK
  });
  // The last focus change was the move to the grid after the Enter search.
  EXPECT_EQ(view_.focus.back(), Focus::Grid);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Strings{"LST"});
}

// With single selection and no SEL, column 0 and the ticking panel stay hidden. Grid columns 1 and
// 2 carry the statement's two columns, and OK returns the first column of the current row.
TEST_F(PesquisaReportTest, SingleRowModeReturnsTheCurrentRowsFirstColumn) {
  Lista got = Open(
      "SELECT DA.SIGLA \"Destino\", DA.DESCRICAO \"Descrição\" FROM TARVO_PEC.DESTINO_ABATE DA ORDER BY DA.PRIORIDADE",
      [](TF_PesquisaGlobal7Report& d) {
        EXPECT_FALSE(d.Columns[0].Visible);
        EXPECT_FALSE(d.pnlMultiplasSelecao.Visible);
        EXPECT_EQ(d.Columns[1].FieldName, "Destino");
        EXPECT_EQ(d.Columns[2].FieldName, "Descrição");
        EXPECT_TRUE(d.Columns[2].Visible);
        EXPECT_FALSE(d.Columns[3].Visible);
        EXPECT_EQ(d.ComboBox1.Text(), "Descrição");
        d.SelectRow(2);
        d.cxGrid1DBTableView1DblClick();
      },
      false);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Strings{"EUA"});
}

// SEL and nine more columns, or ten more.
std::string Columns(int extra) {
  std::string sql = "SELECT 0 SEL";
  // Each extra column is SIGLA followed by i x's and is named Ci. For example, C9 on CHN is "CHN"
  // plus nine x's, twelve characters.
  for (int i = 1; i <= extra; ++i) sql += ", DA.SIGLA || '" + std::string(i, 'x') + "' \"C" + std::to_string(i) + "\"";
  return sql + " FROM TARVO_PEC.DESTINO_ABATE DA ORDER BY DA.PRIORIDADE";
}

TEST_F(PesquisaReportTest, TenColumnsShowElevenHideTheLastTwelveCannotBeShown) {
  Lista ten = Open(Columns(9), [](TF_PesquisaGlobal7Report& d) {
    for (int g = 1; g <= 9; ++g) {
      EXPECT_TRUE(d.Columns[g].Visible) << g;
      EXPECT_EQ(d.Columns[g].Caption, "C" + std::to_string(g));
    }
    EXPECT_EQ(d.Columns[0].Caption, "");
    // Nine chooser entries, because SEL is left out.
    EXPECT_EQ(d.ComboBox1.Items.size(), 9u);
    // More than three chooser entries: best fit over captions and every row ("CHN" + 9 x).
    EXPECT_FALSE(d.ColumnAutoWidth);
    // The widest C9 cell has 3 + 9 = 12 characters. The view measures 7 pixels a character, so the
    // width is 7 × 12 + 12 = 96.
    EXPECT_EQ(d.Columns[9].Width, 7 * 12 + 12);
    // C1 is at most 4 characters, 7 × 4 + 12 = 40, which is below the minimum of 50.
    EXPECT_EQ(d.Columns[1].Width, 50);  // its minimum
    d.B_OKClick();
  });
  ASSERT_TRUE(ten.has_value());

  // With SEL the statement has eleven columns. C10 is bound to grid column 10 but stays hidden.
  Lista eleven = Open(Columns(10), [](TF_PesquisaGlobal7Report& d) {
    for (int g = 1; g <= 9; ++g) EXPECT_TRUE(d.Columns[g].Visible) << g;
    EXPECT_EQ(d.Columns[10].FieldName, "C10");
    EXPECT_FALSE(d.Columns[10].Visible);
    d.B_OKClick();
  });
  ASSERT_TRUE(eleven.has_value());

  // Twelve columns make Open fail before showing: the show count is unchanged, nothing is
  // returned, and the trace and the log record the failure.
  const int shows = view_.shows;
  Lista twelve = Open(Columns(11), [](TF_PesquisaGlobal7Report& d) { d.B_OKClick(); });
  EXPECT_FALSE(twelve.has_value());
  EXPECT_EQ(view_.shows, shows);
  ExpectReset();
  EXPECT_TRUE(Contains(trace_->entries.back(), "TF_PesquisaGlobal7Report.Open failed")) << trace_->entries.back();
  EXPECT_TRUE(Contains(ReadLog(), "TF_PesquisaGlobal7Report.Open failed: The statement has 12 columns"));

  // A lookup with few columns after one with many shows its own columns, widths shared.
  Open(kDestinos, [](TF_PesquisaGlobal7Report& d) {
    EXPECT_TRUE(d.ColumnAutoWidth);
    EXPECT_TRUE(d.Columns[1].Visible);
    EXPECT_TRUE(d.Columns[2].Visible);
    EXPECT_FALSE(d.Columns[3].Visible);  // the active flag's display column
    EXPECT_EQ(d.Columns[10].FieldName, "ATIVO");
  });
}

// The statement fails before anything shows. The error box starts with the server's message, the
// trace's last entry is a "--" comment line, and the log gets the same failure.
TEST_F(PesquisaReportTest, AFailingStatementIsShownInTheErrorBoxAndRecordedInTheTraceAndTheLog) {
  Lista got = Open("SELECT 0 SEL, X FROM TARVO_PEC.NO_SUCH_TABLE");
  EXPECT_FALSE(got.has_value());
  EXPECT_EQ(view_.shows, 0);
  ExpectReset();
  // The user is told why nothing opened, in the standard error box, with the server's message.
  ASSERT_EQ(view_.messages.shown.size(), 1u);
  EXPECT_EQ(view_.messages.shown[0].rfind("E:ORA-00942: table or view does not exist", 0), 0u) << view_.messages.shown[0];
  EXPECT_TRUE(Contains(view_.messages.shown[0], "NO_SUCH_TABLE")) << view_.messages.shown[0];
  ASSERT_FALSE(trace_->entries.empty());
  EXPECT_TRUE(Contains(trace_->entries.back(), "-- TF_PesquisaGlobal7Report.Open failed: ")) << trace_->entries.back();
  const std::string log = ReadLog();
  EXPECT_TRUE(Contains(log, "TF_PesquisaGlobal7Report.Open failed: ")) << log;
  EXPECT_TRUE(Contains(log, "NO_SUCH_TABLE")) << log;

  // Without a view nothing can be shown: also a recorded failure.
  TF_PesquisaGlobal7Report headless(library_);
  headless.parametrosPesquisa.Sql = kDestinos;
  EXPECT_FALSE(headless.Open().has_value());
  EXPECT_TRUE(Contains(ReadLog(), "The search window has no view"));
}

// The third row's SEL is 'x'. Collecting the ticked rows stops there with UE and CHN already
// gathered, and the conversion error goes to the log.
TEST_F(PesquisaReportTest, ASelFieldThatIsNoNumberStopsTheListItBegan) {
  Lista got = Open(
      "SELECT CASE WHEN DA.PRIORIDADE = 3 THEN 'x' ELSE '1' END SEL, DA.SIGLA \"Destino\""
      " FROM TARVO_PEC.DESTINO_ABATE DA ORDER BY DA.PRIORIDADE",
      [](TF_PesquisaGlobal7Report& d) { d.B_OKClick(); });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (Strings{"UE", "CHN"}));
  EXPECT_TRUE(Contains(ReadLog(), "'x' is not a valid integer value"));
}

// Creating twice keeps the same instances, already reset to the default parameters. Freeing nulls
// both pointers, and a second free does nothing.
TEST_F(PesquisaReportTest, TheModuleWideDialogsLiveFromStartUpToLibExit) {
  ASSERT_EQ(F_PesquisaGlobal7, nullptr);
  ASSERT_EQ(F_PesquisaGlobal7Report, nullptr);
  CreateSearchDialogs(library_);
  ASSERT_NE(F_PesquisaGlobal7, nullptr);
  ASSERT_NE(F_PesquisaGlobal7Report, nullptr);
  TF_PesquisaGlobal7Report* multipla = F_PesquisaGlobal7Report;
  CreateSearchDialogs(library_);  // kept
  EXPECT_EQ(F_PesquisaGlobal7Report, multipla);
  EXPECT_EQ(F_PesquisaGlobal7Report->parametrosPesquisa.DefaultOperator.AsInteger(), 3);  // FormCreate reset
  FreeSearchDialogs();
  EXPECT_EQ(F_PesquisaGlobal7, nullptr);
  EXPECT_EQ(F_PesquisaGlobal7Report, nullptr);
  FreeSearchDialogs();  // a second LibExit does nothing
}

}  // namespace
}  // namespace r08::lookup
