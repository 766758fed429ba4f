// The Win32 views of the two search dialogs: the real window built from the dialog's description,
// the grid as a virtual list view (report view, rows asked for as they come on screen, the tick
// column as check boxes, the dialog's cell colours), and the input forwarded to the dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lookup/search_window.h"
#include "platform/win32/form_window.h"

namespace r08::win32 {
class Application;
}

namespace r08::lookup {

class TF_PesquisaGlobal7Report;
class TF_PesquisaGlobal7;

class JanelaPesquisa : public LookupView {
 public:
  // Builds the hidden window of the dialog (owned by the application) and attaches itself as the
  // dialog's view. Raises std::runtime_error when the window cannot be made.
  JanelaPesquisa(win32::Application& app, TF_PesquisaGlobal7Report& dialog);
  JanelaPesquisa(win32::Application& app, TF_PesquisaGlobal7& dialog);
  ~JanelaPesquisa() override;
  JanelaPesquisa(const JanelaPesquisa&) = delete;
  JanelaPesquisa& operator=(const JanelaPesquisa&) = delete;

  win32::FormWindow& window() { return *window_; }
  HWND Grade() const;
  // The dialog columns shown by the list view's columns, in order.
  const std::vector<int>& ColunasVisiveis() const { return visiveis_; }

  // LookupView
  void ShowModal() override;
  void Refresh() override;
  void SetFocus(Focus where) override;
  void SetWaitCursor(bool waiting) override;
  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& text) override;
  int TextWidth(const std::string& text) override;

  // The grid's side (called by its list-view behaviour).
  bool NotificacaoGrade(NMHDR* header, LRESULT* result);
  void ChangeTicks(int row);  // a click or the space bar on a row's tick
  void DuploClique();

 private:
  JanelaPesquisa(win32::Application& app, SearchWindow& dialog, TF_PesquisaGlobal7Report* multipla,
                 TF_PesquisaGlobal7* unica);
  // Runs a handler of the dialog, then shows its state again and ends the modal loop when the
  // dialog set a modal result.
  template <class Fn>
  void Encaminhar(Fn&& fn);
  void MostrarBotao(const std::string& name, bool visible, bool enabled);
  void MostrarLista(const std::string& name, const TComboBox& list);
  void MostrarMarca(const std::string& name, bool checked);
  void MostrarColunas();
  void Disposicao();
  void AplicarFoco();
  void LerRadios();
  void Publicar(ui::Form& form);
  static std::wstring TextoDe(HWND hwnd);
  // The frame's own messages: sizing.
  static LRESULT CALLBACK MolduraProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

  win32::Application& app_;
  SearchWindow& dialog_;
  TF_PesquisaGlobal7Report* multipla_;
  TF_PesquisaGlobal7* unica_;
  win32::FormWindow* window_ = nullptr;
  WNDPROC moldura_original_ = nullptr;
  HDC medida_ = nullptr;  // measures texts in the grid's font
  HGDIOBJ fonte_antiga_ = nullptr;
  std::string grade_;  // the grid's control name
  std::vector<int> visiveis_;
  std::vector<std::string> assinatura_colunas_;  // what the list view's columns show now
  std::vector<int> larguras_;                    // the widths the dialog gave them last
  std::vector<std::vector<std::string>> itens_listas_[2];
  std::wstring texto_celula_;  // the text handed to the list view last
  bool atualizando_ = false;    // a refresh writes the controls: their change events are ours
  Focus foco_pendente_ = Focus::Other;
  bool ha_foco_pendente_ = false;
};

// The module's start-up and LibExit steps for the views: a hidden window for each module-wide
// dialog that exists (single-selection first), and their release.
void CriarJanelasPesquisa(win32::Application& app);
void LiberarJanelasPesquisa() noexcept;

}  // namespace r08::lookup
