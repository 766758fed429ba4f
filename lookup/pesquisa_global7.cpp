// The single-selection search dialog: Open, the search, ordering by a title click, ROWID columns
// kept out of sight.
#include "lookup/pesquisa_global7.h"

#include "platform/base/text.h"
#include "platform/ui/form.h"

namespace r08::lookup {

TF_PesquisaGlobal7* F_PesquisaGlobal7 = nullptr;

TF_PesquisaGlobal7::TF_PesquisaGlobal7(data::TGlobal_Library& library) : SearchWindow(library) {}

void TF_PesquisaGlobal7::BindFields(ui::Form& form) {
  SearchWindow::BindFields(form);
  form.BindField("B_Tabela.Visible", &B_Tabela.Visible);
  form.BindField("B_Tabela.Enabled", &B_Tabela.Enabled);
}

db::Value TF_PesquisaGlobal7::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style, const std::string& OrderField) {
  // RequireView throws std::logic_error when no view is attached, before the data set is closed or
  // the statement touched.
  LookupView& view = RequireView();
  // 1. The order column is quoted as a title click quotes it.
  cdsMain.Close();
  // The caller's statement becomes a subquery, and the two marker lines stay in the text so that
  // InsertSearchLine and DBGrid1TitleClick can find them with LastLineWith and put a search line
  // or a new order beside them.
  std::vector<std::string> lines = {"SELECT * FROM (", SQL, ")", kClausulaWhere, kClausulaOrderBy};
  // Example: OrderField " Nome " is trimmed and quoted, giving ORDER BY "Nome", the same form a
  // click on the Nome title writes.
  if (!OrderField.empty()) lines.push_back("ORDER BY " + QuotedName(TrimBlanks(OrderField)));
  query.SetSQL(std::move(lines));
  // 2.
  cdsMain.Open();
  // Builds the grid columns for this open's fields, the step Reopen runs through AfterOpen.
  cdsMainAfterOpen();
  if (Style == pgStyle::pgWordSearch) {
    // 3. The chooser's choice is made before the ROWID entry leaves it.
    B_Localiza.Visible = true;
    Panel1.Visible = true;
    Pesquisar1.Enabled = true;
    ComboBox1.Clear();
    int rowid = -1;
    for (const db::FieldDef& f : cdsMain.field_defs()) {
      // The index is taken before the push, so it is the position the ROWID entry gets; the match
      // ignores letter case.
      if (UpperText(f.name) == "ROWID") rowid = static_cast<int>(ComboBox1.Items.size());
      ComboBox1.Items.push_back(f.name);
    }
    // DefaultField counts the chooser's entries from 1, ROWID included. With fields ROWID, NOME,
    // CODIGO and DefaultField 2, NOME is chosen at index 1; deleting ROWID then moves the choice
    // to index 0, still NOME. If ROWID itself was chosen, the choice is cleared.
    ComboBox1.SetItemIndex(DefaultField - 1);
    if (rowid >= 0) ComboBox1.Delete(rowid);
    ComboBox2.SetItemIndex(DefaultOperator - 1);
    // FormShow reads Tag: 1 puts the focus in the word box, 0 in the grid.
    Tag = 1;
  } else {
    // 4.
    B_Localiza.Visible = false;
    Panel1.Visible = false;
    Pesquisar1.Enabled = false;
    Tag = 0;
  }
  // 5.
  ModalResult = TModalResult::mrNone;
  view.ShowModal();
  // 6.
  db::Value result = db::Value::Null();
  // The value is read from the current row, with its own type.
  if (ModalResult == TModalResult::mrOk) result = cdsMain.Fields(ResultField - 1).value();
  // 7.
  cdsMain.Close();
  return result;
}

void TF_PesquisaGlobal7::cdsMainAfterOpen() {
  // The grid builds its columns from the fields on every open.
  Columns.clear();
  for (const db::FieldDef& f : cdsMain.field_defs()) {
    TGridColumn c;
    c.FieldName = f.name;
    c.Caption = f.name;
    c.Visible = UpperText(f.name) != "ROWID";
    Columns.push_back(std::move(c));
  }
}

void TF_PesquisaGlobal7::FormShow() {
  if (view_) view_->SetFocus(Tag == 1 ? Focus::Word_Search : Focus::Grid);
}

void TF_PesquisaGlobal7::RunSearch() {
  WaitCursor wait(view_);
  InsertSearchLine();
  Reopen();
  ConfirmSingleRow();
}

void TF_PesquisaGlobal7::DBGrid1DblClick() { B_OKClick(); }

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column) {
  Guarded([&] {
    WaitCursor wait(view_);
    const std::string nome = Columns.at(column).FieldName;
    std::vector<std::string>& sql = query.SQL();
    // Everything from the last order marker to the end is dropped, including an ORDER BY that Open
    // wrote from OrderField. The marker and the clicked column's order are then appended, so a
    // second click replaces the first. With no marker found, both are just appended.
    const int m = LastLineWith(sql, kClausulaOrderBy);
    if (m >= 0) sql.erase(sql.begin() + m, sql.end());
    sql.push_back(kClausulaOrderBy);
    sql.push_back("ORDER BY " + QuotedName(nome));
    // Runs again with the search line and the parameter already bound.
    Reopen();
  });
}

}  // namespace r08::lookup
