// TF_PesquisaGlobal7Report without its Win32 view: the multi-selection search dialog over a
// caller's statement, with its parameter record TParametrosPesquisa, Open, the search with the
// active/inactive state filter, ticking, double-click and the cell colours.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lookup/search_window.h"
#include "platform/db/value.h"

namespace r08::lookup {

// The caller's parameters for one Open; back at these reset values after every Open.
struct TParametrosPesquisa {
  std::string Sql;
  db::Value ResultField = db::Value::Int32(1);  // not read: the returned column is fixed
  db::Value DefaultField = db::Value::Int32(2);
  db::Value DefaultOperator = db::Value::Int32(3);
  std::string nomeCampoAtivo;
  pgStyle Style = pgStyle::pgWordSearch;  // not read: the search is always offered
  bool utilizaMultiplasSelecao = false;
  // The order of the rows shown: the expressions of the ORDER BY that ends the dialog's
  // statement, over the result's columns as T."Column" (the server keeps no order of an inner
  // ORDER BY through the outer query). Empty: no outer order.
  std::string outer_order;
};

inline constexpr const char* kChooseActiveStateMessage = "Informe uma das situações, \"Ativo\" ou \"Inativo\" !";

class TF_PesquisaGlobal7Report : public SearchWindow {
 public:
  // Grid columns: 0 the tick column, 1 to 9 the display columns, 10 the hidden active flag.
  static constexpr int kGridColumns = 11;
  static constexpr int grdColunSelecionado = 0;
  static constexpr int grdAtivo = 10;

  explicit TF_PesquisaGlobal7Report(data::TGlobal_Library& library);

  TParametrosPesquisa parametrosPesquisa;

  // Shows the rows of parametrosPesquisa.Sql and returns the texts of the column after SEL of
  // the chosen rows (single-row mode: the first column of the current row), in row order; an
  // empty list after OK with nothing ticked; nothing when the user cancelled. A failure returns
  // what the callers expect (nothing, or the list begun so far); the user sees its message in
  // the standard error box, and the statement trace and the module's log keep it.
  std::optional<std::vector<std::string>> Open();

  // Controls beyond the shared ones.
  TPanel pnlAtivo, pnlMultiplasSelecao;
  TCheckBox chkAtivos{true}, chkInativos{false};
  bool ColumnAutoWidth = true;  // false: the columns keep their best-fit widths

  // Handlers.
  void FormCreate();
  void FormShow() override;
  void FormCloseQuery();
  void chkAtivosClick();
  void chkInativosClick();
  void b_SelecionarTodosClick();
  void b_DesmarcarTodosClick();
  void b_InverterSelecaoClick();
  void cxGrid1DBTableView1DblClick();
  CellColours cxGrid1DBTableView1CustomDrawCell(int row) const;

  // The shared fields, the two state boxes' marks and the two panels' visibility.
  void BindFields(ui::Form& form) override;

  // A click (or the space bar) on a row's tick: its SEL becomes the opposite.
  void ToggleTick(int row);
  // The width that fits a grid column's caption and every row's text (the view's font).
  int BestFitWidth(int column) const;

  bool vAtualizandoCheck() const { return vAtualizandoCheck_; }

 protected:
  void RunSearch() override;

 private:
  enum class TickChange { All, None, Invert };
  void LimparParametros();
  void MontarConsulta();
  void ChangeTicks(TickChange marca);
  void ActiveStateClicked();
  void RegistrarFalha(const std::string& message);

  bool vAtualizandoCheck_ = false;
};

// The module-wide instance, empty before start-up and after LibExit.
extern TF_PesquisaGlobal7Report* F_PesquisaGlobal7Report;

}  // namespace r08::lookup
