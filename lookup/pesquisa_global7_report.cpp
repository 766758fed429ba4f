// The multi-selection search dialog: Open and its steps, the search with the state filter,
// ticking, double-click, cell colours and best-fit widths.
#include "lookup/pesquisa_global7_report.h"

#include <algorithm>
#include <stdexcept>

#include "data/global_library.h"
#include "platform/base/text.h"
#include "platform/ui/form.h"

namespace r08::lookup {

TF_PesquisaGlobal7Report* F_PesquisaGlobal7Report = nullptr;

namespace {

constexpr int kTickColumnWidth = 41;
constexpr int kCellMargin = 12;  // text inset on both sides of a cell, and the check box's room

}  // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(data::TGlobal_Library& library) : SearchWindow(library) {
  Columns.resize(kGridColumns);
  Columns[grdColunSelecionado].Width = kTickColumnWidth;
  Columns[grdColunSelecionado].Editable = true;
  Columns[1].MinWidth = 50;
  Columns[grdAtivo].Visible = false;
  FormCreate();
}

void TF_PesquisaGlobal7Report::FormCreate() { LimparParametros(); }

void TF_PesquisaGlobal7Report::LimparParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

void TF_PesquisaGlobal7Report::MontarConsulta() {
  cdsMain.Close();
  query.SetSQL({"SELECT T.*  FROM (", parametrosPesquisa.Sql, ") T ", kClausulaWhere, kClausulaOrderBy});
  if (!parametrosPesquisa.outer_order.empty()) query.SQL().push_back("ORDER BY " + parametrosPesquisa.outer_order);
  cdsMain.Open();
}

std::optional<std::vector<std::string>> TF_PesquisaGlobal7Report::Open() {
  std::optional<std::vector<std::string>> lista;
  try {
    LookupView& view = RequireView();
    TParametrosPesquisa& p = parametrosPesquisa;
    const bool multipla = p.utilizaMultiplasSelecao;

    // 1. The tick column and the selection bar only for ticking.
    pnlMultiplasSelecao.Visible = multipla;
    Columns[grdColunSelecionado].Visible = multipla;
    // 2. A statement mentioning ATIVO anywhere has the state filter.
    if (p.nomeCampoAtivo.empty() && Contains(UpperText(p.Sql), "ATIVO")) p.nomeCampoAtivo = "ATIVO";
    // 3.
    pnlAtivo.Visible = !p.nomeCampoAtivo.empty();
    for (TGridColumn& c : Columns) c.FieldName.clear();
    if (pnlAtivo.Visible) Columns[grdAtivo].FieldName = p.nomeCampoAtivo;
    // 4. A locked database keeps the statement waiting: the wait cursor says so.
    {
      WaitCursor wait(view_);
      MontarConsulta();
    }
    // 5. The search is always offered.
    B_Localiza.Visible = true;
    Panel1.Visible = true;
    Pesquisar1.Enabled = true;
    // 6.
    ComboBox1.Clear();
    for (const db::FieldDef& f : cdsMain.field_defs()) ComboBox1.Items.push_back(f.name);
    // 7. Result column k goes to grid column k (single-row mode: k + 1).
    int ativo = -1, marca = -1;
    for (int k = 0; k < static_cast<int>(ComboBox1.Items.size()); ++k) {
      const std::string& nome = ComboBox1.Items[k];
      if (UpperText(nome) == p.nomeCampoAtivo) ativo = k;
      if (multipla && UpperText(nome) == "SEL") marca = k;
      const int coluna = multipla ? k : k + 1;
      if (coluna >= kGridColumns) {
        throw std::out_of_range("The statement has " + std::to_string(ComboBox1.Items.size()) +
                                " columns; the grid shows at most " +
                                std::to_string(multipla ? kGridColumns : kGridColumns - 1));
      }
      Columns[coluna].FieldName = nome;
      Columns[coluna].Caption = nome;
    }
    // 8.
    if (ativo >= 0) ComboBox1.Delete(ativo);
    // 9. Display columns past the chooser's entries are hidden (shown again first: an earlier
    // lookup with fewer columns must not hide this one's).
    const int n = static_cast<int>(ComboBox1.Items.size()) + (multipla ? 0 : 1);
    for (int g = 1; g <= 9; ++g) Columns[g].Visible = g >= n ? false : true;
    // 10.
    if (multipla) Columns[grdColunSelecionado].Caption.clear();
    // 11. More than three entries: every column sized to its content.
    ColumnAutoWidth = ComboBox1.Items.size() <= 3;
    if (!ColumnAutoWidth) {
      for (int g = 0; g < kGridColumns; ++g) Columns[g].Width = BestFitWidth(g);
    }
    // 12.
    if (marca >= 0) ComboBox1.Delete(marca);
    // 13.
    ComboBox1.SetItemIndex(p.DefaultField.AsInteger() - 1);
    ComboBox2.SetItemIndex(p.DefaultOperator.AsInteger() - 1);
    // 14. Showing runs the search; a single row confirms itself unseen.
    Tag = 1;
    ModalResult = TModalResult::mrNone;
    view.ShowModal();
    if (ModalResult == TModalResult::mrNone) ModalResult = TModalResult::mrCancel;
    FormCloseQuery();
    // 15.
    if (ModalResult == TModalResult::mrOk) {
      lista.emplace();
      if (multipla) {
        cdsMain.First();
        if (cdsMain.RecordCount() == 1) {
          lista->push_back(cdsMain.Fields(1).AsString());
        } else {
          for (; !cdsMain.Eof(); cdsMain.Next()) {
            if (cdsMain.FieldByName("SEL").AsInteger() == 1) lista->push_back(cdsMain.Fields(1).AsString());
          }
        }
      } else {
        lista->push_back(cdsMain.Fields(0).AsString());
      }
      LimparParametros();
    }
    // 16: any other result returns nothing. 17. The ticks go with the rows.
    cdsMain.Close();
  } catch (const std::exception& e) {
    LimparParametros();
    RegistrarFalha(e.what());
  } catch (...) {
    LimparParametros();
    RegistrarFalha("Unknown error");
  }
  return lista;
}

// The callers see a failure inside Open as a cancel; the user is told why in the standard error
// box (as for a failed search), and the trace and the log keep it.
void TF_PesquisaGlobal7Report::RegistrarFalha(const std::string& message) {
  cdsMain.Close();
  if (messages_) messages_->Error(message);
  const std::string text = "TF_PesquisaGlobal7Report.Open failed: " + message;
  library_.DBXConnection.TraceNote(text);
  try {
    library_.SaveLog(text, "");
  } catch (...) {
    // The log is a witness; the dialog still returns what it holds.
  }
}

void TF_PesquisaGlobal7Report::FormShow() {
  vAtualizandoCheck_ = false;
  chkAtivos.Checked = true;
  chkInativos.Checked = false;
  if (view_) view_->SetFocus(Tag == 1 ? Focus::Word_Search : Focus::Grid);
  B_LocalizaClick();
}

void TF_PesquisaGlobal7Report::FormCloseQuery() {
  if (ModalResult != TModalResult::mrOk) LimparParametros();
}

void TF_PesquisaGlobal7Report::RunSearch() {
  // 1.
  if (pnlAtivo.Visible && !chkAtivos.Checked && !chkInativos.Checked) {
    RequireMessages().Information(kChooseActiveStateMessage);
    return;
  }
  // 2. Every search starts from the caller's statement.
  MontarConsulta();
  // 3.
  WaitCursor wait(view_);
  // 4 to 6.
  InsertSearchLine();
  // 7. The state filter goes right after the ORDER BY marker, so it continues the search line
  // (the outer ORDER BY, when there is one, stays last).
  if (pnlAtivo.Visible) {
    const std::string& campo = parametrosPesquisa.nomeCampoAtivo;
    std::vector<std::string>& sql = query.SQL();
    const auto depois = sql.begin() + LastLineWith(sql, kClausulaOrderBy) + 1;
    if (chkAtivos.Checked && !chkInativos.Checked) {
      sql.insert(depois, " AND " + campo + " = 1 ");
    } else if (chkInativos.Checked && !chkAtivos.Checked) {
      sql.insert(depois, " AND " + campo + " = 0 ");
    } else {
      sql.insert(depois, "");
    }
  }
  // 8.
  Reopen();
  // 9.
  if (!vAtualizandoCheck_) ConfirmSingleRow();
}

void TF_PesquisaGlobal7Report::ActiveStateClicked() {
  vAtualizandoCheck_ = true;
  B_LocalizaClick();
  vAtualizandoCheck_ = false;
}

void TF_PesquisaGlobal7Report::BindFields(ui::Form& form) {
  SearchWindow::BindFields(form);
  form.BindField("chkAtivos", &chkAtivos.Checked);
  form.BindField("chkInativos", &chkInativos.Checked);
  form.BindField("pnlAtivo.Visible", &pnlAtivo.Visible);
  form.BindField("pnlMultiplasSelecao.Visible", &pnlMultiplasSelecao.Visible);
}

void TF_PesquisaGlobal7Report::chkAtivosClick() { ActiveStateClicked(); }

void TF_PesquisaGlobal7Report::chkInativosClick() { ActiveStateClicked(); }

void TF_PesquisaGlobal7Report::ChangeTicks(TickChange marca) {
  Guarded([&] {
    if (cdsMain.RecordCount() == 0) return;
    const db::DataSet::Bookmark atual = cdsMain.GetBookmark();
    const int linhas = cdsMain.RecordCount();
    for (int linha = 0; linha < linhas; ++linha) {
      if (!cdsMain.Active()) cdsMain.Open();
      cdsMain.SetRecNo(linha + 1);
      db::Field sel = cdsMain.FieldByName("SEL");
      cdsMain.Edit();
      int novo = marca == TickChange::All ? 1 : marca == TickChange::None ? 0 : (sel.AsInteger() != 0 ? 0 : 1);
      sel.Set(db::Value::Int32(novo));
      cdsMain.Post();
    }
    if (cdsMain.BookmarkValid(atual)) cdsMain.GotoBookmark(atual);
  });
}

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick() { ChangeTicks(TickChange::All); }

void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick() { ChangeTicks(TickChange::None); }

void TF_PesquisaGlobal7Report::b_InverterSelecaoClick() { ChangeTicks(TickChange::Invert); }

void TF_PesquisaGlobal7Report::ToggleTick(int row) {
  Guarded([&] {
    SelectRow(row);
    db::Field sel = cdsMain.FieldByName("SEL");
    cdsMain.Edit();
    sel.Set(db::Value::Int32(sel.AsInteger() != 0 ? 0 : 1));
    cdsMain.Post();
  });
}

void TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick() {
  Guarded([&] {
    if (cdsMain.RecordCount() == 0) return;
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
      cdsMain.Edit();
      cdsMain.FieldByName("SEL").Set(db::Value::Int32(1));
      cdsMain.Post();
    }
    B_OKClick();
  });
}

CellColours TF_PesquisaGlobal7Report::cxGrid1DBTableView1CustomDrawCell(int row) const {
  if (row == CurrentRow()) return {clWhite, kSelectedRowColour};
  if (!pnlAtivo.Visible || CellText(row, grdAtivo) == "1") return {clBlack, std::nullopt};
  return {clRed, std::nullopt};
}

int TF_PesquisaGlobal7Report::BestFitWidth(int column) const {
  if (column == grdColunSelecionado) return kTickColumnWidth;
  const TGridColumn& c = Columns.at(column);
  LookupView& view = RequireView();
  int width = view.TextWidth(c.Caption);
  const int field = c.FieldName.empty() ? -1 : cdsMain.FieldIndex(c.FieldName);
  if (field >= 0) {
    for (int row = 0; row < cdsMain.RecordCount(); ++row) {
      width = std::max(width, view.TextWidth(cdsMain.VisibleRow(row).at(field).AsString()));
    }
  }
  return std::max(width + kCellMargin, c.MinWidth);
}

}  // namespace r08::lookup
