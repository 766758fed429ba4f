// The Win32 views of the two search dialogs: the real window built from the dialog's description,
// the grid as a virtual list view (report view, rows asked for as they come on screen, the tick
// column as check boxes, the dialog's cell colours), and the input forwarded to the dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lookup/search_window.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/form_window.h"
#include "platform/win32/handles.h"

namespace r08::win32 {
class Application;
}

namespace r08::lookup {

class TF_PesquisaGlobal7Report;
class TF_PesquisaGlobal7;

class SearchWindowView : public LookupView {
 public:
  // Builds the hidden window of the dialog (owned by the application) and attaches itself as the
  // dialog's view. Raises std::runtime_error when the window cannot be made.
  SearchWindowView(win32::Application& app, TF_PesquisaGlobal7Report& dialog);
  SearchWindowView(win32::Application& app, TF_PesquisaGlobal7& dialog);
  ~SearchWindowView() override;
  SearchWindowView(const SearchWindowView&) = delete;
  SearchWindowView& operator=(const SearchWindowView&) = delete;

  win32::FormWindow& window() { return *window_; }
  HWND Grid() const;
  // The dialog columns shown by the list view's columns, in order.
  const std::vector<int>& VisibleColumns() const { return visible_; }

  // LookupView
  void ShowModal() override;
  void SetFocus(Focus where) override;
  void SetWaitCursor(bool waiting) override;
  int TextWidth(const std::string& text) override;

  // The grid's side (called by its list-view behaviour).
  bool GridNotify(NMHDR* header, LRESULT* result);
  void ChangeTicks(int row);  // a click or the space bar on a row's tick
  void DoubleClick();
  // The window protocol's typed hook (the form's ShowSpecialControls): the two lists' entries.
  void ShowSpecialControls();

 private:
  SearchWindowView(win32::Application& app, SearchWindow& dialog, TF_PesquisaGlobal7Report* multiple,
                   TF_PesquisaGlobal7* single);
  // Runs a handler of the dialog inside the window protocol (the described controls read into
  // the dialog's members, the handler, the members shown), ends the modal loop when the dialog
  // set a modal result, shows the rest of its state again and then moves the focus it asked for.
  template <class Fn>
  void RunHandler(Fn&& fn);
  // The dialog's whole state shown: the protocol's showing step, then the layout and the grid.
  void Refresh();
  void ShowColumns();
  void LayOut();
  void ApplyPendingFocus();
  void PublishHandlers(ui::Form& form);
  // The frame's own messages (its subclass; `data` is the view): sizing.
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) noexcept;

  win32::Application& app_;
  SearchWindow& dialog_;
  TF_PesquisaGlobal7Report* multiple_;
  TF_PesquisaGlobal7* single_;
  win32::FormWindow* window_ = nullptr;
  // The dialog's message boxes over this window; behind an error box the window shows what the
  // failure left (the box comes while the handler still runs), and a look-up that fails before
  // its window shows tells it over the caller's window.
  win32::WindowMessages messages_;
  win32::CreatedDc measure_dc_;  // measures texts in the grid's font
  std::optional<win32::Selection> measure_font_;
  std::string grid_name_;  // the grid's control name
  std::vector<int> visible_;
  std::vector<std::string> column_signature_;              // what the list view's columns show now
  std::vector<int> widths_;                                // the widths the dialog gave them last
  std::optional<std::vector<std::string>> list_items_[2];  // the entries the two lists show
  std::wstring cell_text_;                                 // the text handed to the list view last
  bool refreshing_ = false;                                // showing writes the controls: their change events are ours
  Focus pending_focus_ = Focus::Other;
  bool has_pending_focus_ = false;
  int handlers_running_ = 0;  // the focus a handler asks for moves once its state is shown
};

// The module's start-up and LibExit steps for the views: a hidden window for each module-wide
// dialog that exists (single-selection first), and their release.
void CreateSearchWindows(win32::Application& app);
void FreeSearchWindows() noexcept;

}  // namespace r08::lookup
