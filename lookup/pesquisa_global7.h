// TF_PesquisaGlobal7 without its Win32 view: the single-selection search dialog over a caller's
// statement; returns one typed value of the confirmed row, offers the word search (pgWordSearch)
// and orders the rows by a click on a column title.
#pragma once

#include <string>

#include "lookup/search_window.h"
#include "platform/db/value.h"

namespace r08::lookup {

class TF_PesquisaGlobal7 : public SearchWindow {
 public:
  explicit TF_PesquisaGlobal7(data::TGlobal_Library& library);

  TButton B_Tabela{false, true};  // hidden, without action

  // Shows the rows of SQL (ordered by the column OrderField unless it is empty) and returns the
  // value of column ResultField (1-based) of the confirmed row with its own type, or null when
  // the window closed otherwise. Catches nothing: a failure reaches the caller.
  db::Value Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                 const std::string& OrderField);

  // The shared fields and the hidden Tabela button's state.
  void BindFields(ui::Form& form) override;

  // Handlers.
  void FormShow() override;
  void DBGrid1DblClick();
  void DBGrid1TitleClick(int column);
  void cdsMainAfterOpen();

 protected:
  void RunSearch() override;
  void AfterOpen() override { cdsMainAfterOpen(); }
};

// The module-wide instance, empty before start-up and after LibExit.
extern TF_PesquisaGlobal7* F_PesquisaGlobal7;

}  // namespace r08::lookup
