// What the two search dialogs share: the view interface, the control state the view shows, the
// search line (column expression, letter case and Predicado's comparison with the word bound as
// valorPesquisa), the statement's marker lines, and the handlers both windows have alike.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/client_dataset.h"
#include "platform/db/query.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/messages.h"

namespace r08::data {
class TGlobal_Library;
}
namespace r08::ui {
class Form;
}

namespace r08::lookup {

// Search style: pgSingle shows the rows only, pgWordSearch also offers the word search.
enum class pgStyle { pgSingle = 0, pgWordSearch = 1 };

enum class TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Colours as the platform stores them: 0x00BBGGRR.
using BgrColour = std::uint32_t;
constexpr BgrColour clBlack = 0x000000;
constexpr BgrColour clWhite = 0xFFFFFF;
constexpr BgrColour clRed = 0x0000FF;
constexpr BgrColour kSelectedRowColour = 6956042;  // red 10, green 36, blue 106

// Colours of one data cell: text, and the background the cell is filled with (none: the grid's
// own window colour).
struct CellColours {
  BgrColour Text = clBlack;
  std::optional<BgrColour> Background;
  friend bool operator==(const CellColours&, const CellColours&) = default;
};


// Where the keyboard focus is, as far as the dialogs care.
enum class Focus { Word_Search, Grid, Other };

// Control state that the view shows; the view writes back what the user changes (texts, ticks,
// the chosen entries) before it calls the handler of the change.
struct TPanel {
  bool Visible = true;
};
struct TButton {
  bool Visible = true;
  bool Enabled = true;
};
struct TMenuItem {
  bool Enabled = true;
};
struct TCheckBox {
  bool Checked = false;
};
struct TEdit {
  std::string Text;
};
// A drop-down list without typing. Deleting an entry before the chosen one keeps the choice on
// its entry; deleting the chosen entry leaves nothing chosen.
struct TComboBox {
  std::vector<std::string> Items;
  int ItemIndex = -1;
  std::string Text() const;  // the chosen entry, empty when none
  void Clear();
  void SetItemIndex(int index);  // out of range: nothing chosen
  void Delete(int index);
};
// A grid column bound to a field by name (empty: unbound).
struct TGridColumn {
  std::string FieldName;
  std::string Caption;
  bool Visible = true;
  int Width = 64;
  int MinWidth = 0;
  bool Editable = false;
};

// What a search dialog needs of its window beyond the window protocol, which reads the controls
// into the dialog's members before every handler and shows them (and the grid) after it: a real
// window under Win32, a recording one in the tests.
class LookupView {
 public:
  virtual ~LookupView() = default;
  // Runs the window modally. Before the window becomes visible the view calls the dialog's
  // FormShow; when that already set a modal result (a one-row result confirmed itself) the
  // window is never made visible. Then it forwards input to the dialog's handlers and returns
  // as soon as the dialog's ModalResult is no longer mrNone; the close box calls Close().
  virtual void ShowModal() = 0;
  // Moves the focus once the dialog's state is shown; Word_Search gets its text selected.
  virtual void SetFocus(Focus where) = 0;
  // The database-wait cursor while a search runs, the default cursor again afterwards.
  virtual void SetWaitCursor(bool waiting) = 0;
  // Width in pixels of a text in the grid's font, for best-fit column widths.
  virtual int TextWidth(const std::string& text) = 0;
};

// The statement's marker lines.
inline constexpr const char* kClausulaWhere = "/* Clausula WHERE */";
inline constexpr const char* kClausulaOrderBy = "/* Clausula ORDER BY */";

// The operator list, in its order; 3 ("Contendo") is the usual start.
const std::vector<std::string>& Operators();

// The comparison of the search line for an operator entry and a word: the word travels only as
// the bound text valorPesquisa. "Contendo", "Iniciado" and "Finalizado" are a LIKE with percent
// signs around, after and before the word (a % or _ in the word keeps its LIKE meaning); the
// other entries compare with their own operator. An unknown entry raises.
struct Comparison {
  std::string Texto;          // e.g. "LIKE :valorPesquisa"
  std::string valorPesquisa;  // e.g. "%word%"
};
Comparison Predicado(const std::string& operador, const std::string& palavra);

// The three letter-case modes of the radio buttons.
enum class LetterCase { Upper, Lower, Exact };

// The search line "WHERE <column expression> <comparison>" and the value bound to it: the
// column name in double quotes, inside UPPER with the word upper-cased, inside LOWER with the
// word lower-cased, or bare with the word unchanged. The word is trimmed; its letters change
// case as the server's UPPER and LOWER change the column (accented letters included).
struct SearchLine {
  std::string Texto;
  std::string valorPesquisa;
};
SearchLine BuildSearchLine(const std::string& coluna, const std::string& operador, const std::string& palavra,
                           LetterCase caixa);

// A name in double quotes, a double quote inside doubled.
std::string QuotedName(const std::string& nome);
// Leading and trailing blanks and control characters removed.
std::string TrimBlanks(std::string_view text);
// The index of the last line containing the text, -1 when none does.
int LastLineWith(const std::vector<std::string>& lines, std::string_view text);

// What both dialogs have alike: the data chain on the main connection, the confirm and cancel
// buttons, the search panel's controls, the keys, and the grid as the view reads it.
class SearchWindow {
 public:
  explicit SearchWindow(data::TGlobal_Library& library);
  virtual ~SearchWindow() = default;
  SearchWindow(const SearchWindow&) = delete;
  SearchWindow& operator=(const SearchWindow&) = delete;

  void SetView(LookupView* view) { view_ = view; }
  LookupView* view() const { return view_; }
  // The window's message service: the information message and the standard error box (behind
  // which the window shows what the failure left: a search that failed has no rows).
  void SetMessages(ui::MessageDialogs* messages) { messages_ = messages; }
  ui::MessageDialogs* messages() const { return messages_; }

  // Controls.
  TButton B_OK, B_Cancela, B_Localiza{true, false};
  TPanel Panel1;
  TMenuItem Pesquisar1;
  TComboBox ComboBox1, ComboBox2;
  TEdit Word_Search;
  TCheckBox RadioMaiuscula{true}, RadioMinuscula, RadioIdentico;
  std::vector<TGridColumn> Columns;
  int Tag = 0;
  TModalResult ModalResult = TModalResult::mrNone;

  // Data chain: query -> client data set.
  db::Query query;
  db::ClientDataSet cdsMain;

  // Handlers both windows have.
  void B_OKClick();
  void OK1Click() { B_OKClick(); }
  void B_CancelaClick();
  void Cancela1Click() { B_CancelaClick(); }
  void B_LocalizaClick();
  // The menu item (F3 or a click in the context menu): nothing while it is disabled (pgSingle).
  void Pesquisar1Click() {
    if (Pesquisar1.Enabled) B_LocalizaClick();
  }
  void Localizar1Click();
  void Word_SearchChange(const std::string& text);
  void Word_SearchKeyDown(int key);
  virtual void FormShow() = 0;

  // The close box: the modal result becomes Cancel.
  void Close();
  // A key pressed with the focus at `where`: the shortcuts of the focused control's context menu
  // first (Enter in the search box), then the window's (F3, Enter, Esc), then the search box's
  // own key handler. True when a shortcut took the key.
  bool KeyDown(Focus where, int key);

  // The grid as the view reads it: rows of the client data set in order, cell texts by grid
  // column (a null shows as an empty text), the current row (0-based, -1 when none).
  int RowCount() const;
  int CurrentRow() const;
  void SelectRow(int row);
  std::string CellText(int row, int column) const;

  // The letter-case mode the radio buttons show.
  LetterCase ChosenLetterCase() const;

  // Binds the fields that the window description names to the members they show: the word,
  // the chosen entries of the two lists, the letter-case buttons' marks; the tool-bar buttons'
  // visibility and enabled state, the search panel's visibility, the search menu item's
  // enabled state.
  virtual void BindFields(ui::Form& form);

 protected:
  // The search itself, run by B_LocalizaClick and its shortcuts.
  virtual void RunSearch() = 0;
  // Runs a handler's work; a failure goes to the error box and the window stays usable.
  template <typename F>
  void Guarded(F&& work);
  // Runs the query again and takes its rows into the client data set; when the statement fails
  // the rows shown so far stay (the window stays usable) and the error propagates.
  void Reopen();
  virtual void AfterOpen() {}
  // The database-wait cursor for a scope.
  class WaitCursor {
   public:
    explicit WaitCursor(LookupView* view);
    ~WaitCursor();

   private:
    LookupView* view_;
  };
  // Replaces the search line of the query's lines (between the WHERE and the ORDER BY markers)
  // with one built from the chooser, the operator list, the word and the letter case.
  void InsertSearchLine();
  // After a search: no row, nothing; two or more, back to the first; exactly one, B_OK.
  void ConfirmSingleRow();
  LookupView& RequireView() const;
  ui::MessageDialogs& RequireMessages() const;

  data::TGlobal_Library& library_;
  LookupView* view_ = nullptr;
  ui::MessageDialogs* messages_ = nullptr;
};

template <typename F>
void SearchWindow::Guarded(F&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    if (messages_) messages_->Error(e.what());
  } catch (...) {
    if (messages_) messages_->Error("Unknown error");
  }
}

}  // namespace r08::lookup
