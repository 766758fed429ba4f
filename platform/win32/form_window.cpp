// The form window's lifetime, its controls by name and window, and the view's services that
// are neither focus nor keys.
#include "platform/win32/form_window.h"

#include <commctrl.h>

#include <cwchar>
#include <stdexcept>

#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/form_window_parts.h"

namespace r08::win32 {

using ui::ControlKind;

std::map<ControlKind, RegisteredKind>& RegisteredKinds() {
  static std::map<ControlKind, RegisteredKind> map;
  return map;
}

void RegisterControlBehaviour(ControlKind kind, const wchar_t* native_class, BehaviourFactory factory) {
  RegisteredKinds()[kind] = {native_class, factory};
}

FormWindow::FormWindow(Application& app, std::unique_ptr<ui::Form> form) : app_(app), form_(std::move(form)) {
  form_->AttachView(this);
}

FormWindow::~FormWindow() {
  destroying_ = true;  // no handler runs while the controls go
  // The window and its controls go first; the menus, image lists, fonts and brushes they used
  // are released by their owners afterwards.
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  form_->AttachView(nullptr);
}

int FormWindow::Scaled(int pixels) const { return ui::Scale(pixels, dpi_); }

FormWindow::Item* FormWindow::ItemOf(HWND hwnd) const {
  for (HWND h = hwnd; h && h != hwnd_; h = GetParent(h)) {
    auto it = by_hwnd_.find(h);
    if (it != by_hwnd_.end()) return it->second;
  }
  return nullptr;
}

FormWindow::Item* FormWindow::ItemNamed(const std::string& name) const {
  for (const auto& item : items_)
    if (item->control.name == name) return item.get();
  return nullptr;
}

HWND FormWindow::Control(const std::string& name) const {
  Item* item = ItemNamed(name);
  return item ? item->hwnd : nullptr;
}

std::string FormWindow::NameOf(HWND control) const {
  Item* item = ItemOf(control);
  return item ? item->control.name : std::string();
}

ControlBehaviour* FormWindow::Behaviour(const std::string& name) const {
  Item* item = ItemNamed(name);
  return item ? item->behaviour.get() : nullptr;
}

bool FormWindow::ToolButtonRect(const std::string& name, HWND* tool_bar, RECT* rect) const {
  for (const ToolButton& b : tool_buttons_) {
    if (b.name != name) continue;
    int index = static_cast<int>(SendMessageW(b.tool_bar, TB_COMMANDTOINDEX, static_cast<WPARAM>(b.command), 0));
    if (index < 0 ||
        !SendMessageW(b.tool_bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)))
      return false;
    *tool_bar = b.tool_bar;
    return true;
  }
  return false;
}

void FormWindow::Close() {
  if (modal_) {
    if (form_->modal_result == ui::mrNone) form_->modal_result = ui::mrCancel;
    PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the modal loop
  } else if (hwnd_) {
    ShowWindow(hwnd_, SW_HIDE);
    if (free_on_close_) app_.Release(*this);
  }
}

void FormWindow::ProcessMessages() { app_.ProcessMessages(); }

void FormWindow::ShowPrintDialog(const std::string& component) {
  bool page_numbers = false;
  for (const auto& c : form_->description().components)
    if (c.name == component)
      page_numbers =
          c.properties.count("Options") && c.properties.at("Options").find("poPageNums") != std::string::npos;
  PrintChoice choice;
  std::string error;
  if (!win32::ShowPrintDialog(hwnd_, page_numbers, &choice, &error) && !error.empty()) throw std::runtime_error(error);
}

// The data grids of the module's windows are list views in report view (the grid kind a layer
// registers): a grid's fields are its header's columns and its selected column is the list
// view's own.
HWND FormWindow::GridListView(const std::string& grid) const {
  Item* item = ItemNamed(grid);
  if (!item || item->control.kind != ControlKind::Grid || !item->hwnd)
    throw std::invalid_argument("The window " + form_->ClassName() + " has no data grid named " + grid);
  wchar_t cls[32] = {};
  GetClassNameW(item->hwnd, cls, 32);
  if (_wcsicmp(cls, WC_LISTVIEWW) != 0)
    throw std::logic_error("The data grid " + grid + " is not a list view, the one grid this window layer reads");
  return item->hwnd;
}

int FormWindow::GridSelectedColumn(const std::string& grid) {
  return static_cast<int>(SendMessageW(GridListView(grid), LVM_GETSELECTEDCOLUMN, 0, 0));
}

int FormWindow::GridFieldCount(const std::string& grid) {
  auto header = reinterpret_cast<HWND>(SendMessageW(GridListView(grid), LVM_GETHEADER, 0, 0));
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void FormWindow::SetGridSelectedColumn(const std::string& grid, int column) {
  HWND list = GridListView(grid);
  SendMessageW(list, LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(column), 0);
  InvalidateRect(list, nullptr, TRUE);
}

}  // namespace r08::win32
