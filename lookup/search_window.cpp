// The search dialogs' shared pieces: the search line, the marker lines, keys and grid access.
#include "lookup/search_window.h"

#include <stdexcept>

#include "data/global_library.h"
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/ui/form.h"

namespace r08::lookup {

std::string TComboBox::Text() const {
  // Empty when nothing is chosen; BuildSearchLine then refuses an empty column.
  return ItemIndex >= 0 && ItemIndex < static_cast<int>(Items.size()) ? Items[ItemIndex] : std::string();
}

void TComboBox::Clear() {
  Items.clear();
  ItemIndex = -1;
}

void TComboBox::SetItemIndex(int index) {
  // An index out of range, such as the -1 from a default of 0, clears the choice instead of
  // throwing.
  ItemIndex = index >= 0 && index < static_cast<int>(Items.size()) ? index : -1;
}

void TComboBox::Delete(int index) {
  if (index < 0 || index >= static_cast<int>(Items.size())) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
  Items.erase(Items.begin() + index);
  // Keeps the choice on the same entry: with ItemIndex 2, deleting index 0 gives 1; deleting the
  // chosen entry clears it.
  if (index == ItemIndex) {
    ItemIndex = -1;
  } else if (index < ItemIndex) {
    --ItemIndex;
  }
}

const std::vector<std::string>& Operators() {
  // ComboBox2's indices follow this order, so a DefaultOperator of 3 chooses index 2, "Contendo".
  static const std::vector<std::string> operadores = {"Iniciado", "Finalizado", "Contendo", "=", "<",
                                                      "<=",       ">",          ">=",       "<>"};
  return operadores;
}

// The word never enters the SQL text; it travels as the parameter valorPesquisa. Example:
// "Contendo" with "ab" gives LIKE :valorPesquisa with the value "%ab%". An operator that is not in
// the list throws.
Comparison Predicado(const std::string& operador, const std::string& palavra) {
  if (operador == "Contendo") return {"LIKE :valorPesquisa", "%" + palavra + "%"};
  if (operador == "Iniciado") return {"LIKE :valorPesquisa", palavra + "%"};
  if (operador == "Finalizado") return {"LIKE :valorPesquisa", "%" + palavra};
  for (const std::string& o : Operators()) {
    if (o == operador) return {operador + " :valorPesquisa", palavra};
  }
  throw std::invalid_argument("Unknown search operator '" + operador + "'");
}

std::string QuotedName(const std::string& nome) {
  std::string quoted = "\"";
  for (char c : nome) {
    // Embedded quotes are doubled, so a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string TrimBlanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

SearchLine BuildSearchLine(const std::string& coluna, const std::string& operador, const std::string& palavra,
                           LetterCase caixa) {
  if (coluna.empty()) throw std::invalid_argument("No column chosen for the search");
  std::string expressao = QuotedName(coluna);
  std::string valor = TrimBlanks(palavra);
  // Example: column Nome, "Contendo", word " ana ", Upper gives WHERE UPPER("Nome") LIKE
  // :valorPesquisa with the value "%ANA%", so letter case is ignored on both sides.
  switch (caixa) {
    case LetterCase::Upper:
      expressao = "UPPER(" + expressao + ")";
      valor = UpperText(valor);
      break;
    case LetterCase::Lower:
      expressao = "LOWER(" + expressao + ")";
      valor = LowerText(valor);
      break;
    case LetterCase::Exact:
      break;
  }
  Comparison comparacao = Predicado(operador, valor);
  return {"WHERE " + expressao + " " + comparacao.Texto, comparacao.valorPesquisa};
}

int LastLineWith(const std::vector<std::string>& lines, std::string_view text) {
  // Scans from the end and matches substrings; -1 when no line has the text.
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
    if (Contains(lines[i], text)) return i;
  }
  return -1;
}

SearchWindow::SearchWindow(data::TGlobal_Library& library)
    : query(library.DBXConnection), cdsMain(query), library_(library) {
  ComboBox2.Items = Operators();
}

LookupView& SearchWindow::RequireView() const {
  if (!view_) throw std::logic_error("The search window has no view");
  return *view_;
}

ui::MessageDialogs& SearchWindow::RequireMessages() const {
  if (!messages_) throw std::logic_error("The search window has no message service");
  return *messages_;
}

void SearchWindow::B_OKClick() { ModalResult = TModalResult::mrOk; }

void SearchWindow::B_CancelaClick() { ModalResult = TModalResult::mrCancel; }

void SearchWindow::Close() { ModalResult = TModalResult::mrCancel; }

void SearchWindow::B_LocalizaClick() {
  // The search runs inside Guarded, the path shared by the button, Return in the word box and
  // FormShow.
  Guarded([this] { RunSearch(); });
}

void SearchWindow::Localizar1Click() {
  B_LocalizaClick();
  if (view_) view_->SetFocus(Focus::Grid);
}

void SearchWindow::Word_SearchChange(const std::string& text) {
  Word_Search.Text = text;
  B_Localiza.Enabled = !text.empty();
}

void SearchWindow::Word_SearchKeyDown(int key) {
  if (key == ui::keys::kReturn) B_LocalizaClick();
}

bool SearchWindow::KeyDown(Focus where, int key) {
  // The order matters: Return in the word box searches and moves to the grid instead of
  // confirming, F3 works only while Pesquisar1 is enabled, and other keys in the box go to its own
  // handler. The result is true only for a key that was consumed.
  if (where == Focus::Word_Search && key == ui::keys::kReturn) {  // the search box's own menu
    Localizar1Click();
    return true;
  }
  if (key == ui::keys::kF3 && Pesquisar1.Enabled) {
    Pesquisar1Click();
    return true;
  }
  if (key == ui::keys::kReturn) {
    OK1Click();
    return true;
  }
  if (key == ui::keys::kEscape) {
    Cancela1Click();
    return true;
  }
  if (where == Focus::Word_Search) Word_SearchKeyDown(key);
  return false;
}

int SearchWindow::RowCount() const { return cdsMain.RecordCount(); }

// RecNo counts from 1 and the grid's rows from 0, so a RecNo of 0 gives -1.
int SearchWindow::CurrentRow() const { return cdsMain.RecNo() - 1; }

void SearchWindow::SelectRow(int row) { cdsMain.SetRecNo(row + 1); }

std::string SearchWindow::CellText(int row, int column) const {
  // Empty for a row or column out of range, for a column bound to no field, and for a field
  // missing from the result.
  if (column < 0 || column >= static_cast<int>(Columns.size()) || row < 0 || row >= RowCount()) return {};
  const std::string& name = Columns[column].FieldName;
  if (name.empty()) return {};
  int field = cdsMain.FieldIndex(name);
  if (field < 0) return {};
  return cdsMain.VisibleRow(row).at(field).AsString();
}

LetterCase SearchWindow::ChosenLetterCase() const {
  // Upper wins over Lower; with neither checked the comparison is exact, whatever RadioIdentico
  // holds.
  if (RadioMaiuscula.Checked) return LetterCase::Upper;
  if (RadioMinuscula.Checked) return LetterCase::Lower;
  return LetterCase::Exact;
}

void SearchWindow::BindFields(ui::Form& form) {
  form.BindField("Word_Search", &Word_Search.Text);
  form.BindField("ComboBox1", &ComboBox1.ItemIndex);
  form.BindField("ComboBox2", &ComboBox2.ItemIndex);
  form.BindField("RadioMaiuscula", &RadioMaiuscula.Checked);
  form.BindField("RadioMinuscula", &RadioMinuscula.Checked);
  form.BindField("RadioIdentico", &RadioIdentico.Checked);
  form.BindField("B_OK.Visible", &B_OK.Visible);
  form.BindField("B_OK.Enabled", &B_OK.Enabled);
  form.BindField("B_Cancela.Visible", &B_Cancela.Visible);
  form.BindField("B_Cancela.Enabled", &B_Cancela.Enabled);
  form.BindField("B_Localiza.Visible", &B_Localiza.Visible);
  form.BindField("B_Localiza.Enabled", &B_Localiza.Enabled);
  form.BindField("Panel1.Visible", &Panel1.Visible);
  form.BindField("Pesquisar1.Enabled", &Pesquisar1.Enabled);
}

void SearchWindow::Reopen() {
  query.Open();
  cdsMain.Load(query.TakeRows());
  // The rows are loaded before AfterOpen, so a dialog that rebuilds its columns there sees this
  // open's fields.
  AfterOpen();
}

SearchWindow::WaitCursor::WaitCursor(LookupView* view) : view_(view) {
  if (view_) view_->SetWaitCursor(true);
}

SearchWindow::WaitCursor::~WaitCursor() {
  if (view_) view_->SetWaitCursor(false);
}

void SearchWindow::InsertSearchLine() {
  std::vector<std::string>& sql = query.SQL();
  const int w = LastLineWith(sql, kClausulaWhere);
  const int o = LastLineWith(sql, kClausulaOrderBy);
  if (w < 0 || o < 0) throw std::logic_error("The statement lost its marker lines");
  // The line is built before anything is erased, so a missing column or an unknown operator throws
  // while the statement is still whole.
  const SearchLine linha = BuildSearchLine(ComboBox1.Text(), ComboBox2.Text(), Word_Search.Text, ChosenLetterCase());
  if (o - w > 0) sql.erase(sql.begin() + w, sql.begin() + o);
  sql.insert(sql.begin() + w, kClausulaWhere);
  sql.insert(sql.begin() + w + 1, linha.Texto);
  query.ParamByName("valorPesquisa").AsString(linha.valorPesquisa);
}

void SearchWindow::ConfirmSingleRow() {
  const int rows = cdsMain.RecordCount();
  // No rows: nothing. Two or more: the first row becomes current. Exactly one: it is confirmed
  // through B_OKClick without being picked.
  if (rows == 0) return;
  if (rows >= 2) {
    cdsMain.First();
    return;
  }
  B_OKClick();
}

}  // namespace r08::lookup
