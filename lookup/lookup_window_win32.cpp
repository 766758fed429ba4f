// The search dialogs' Win32 views.
#include "lookup/lookup_window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "lookup/pesquisa_global7.h"
#include "lookup/pesquisa_global7_report.h"
#include "lookup/window_descriptions.h"
#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/failure_log.h"
#include "platform/win32/handles.h"

namespace r08::lookup {

using ui::EventArgs;
using ui::Sender;

namespace {

// The portable window of a view: its description, the view that published its handlers, and
// the view's showing of what no field describes.
class SearchForm : public ui::Form {
 public:
  SearchForm(ui::Window description, SearchWindowView* view) : Form(std::move(description)), view(view) {}
  SearchWindowView* view;

 protected:
  void ShowSpecialControls() override { view->ShowSpecialControls(); }
};

// The grid: a list view in report view and virtual mode (LVS_OWNERDATA): it asks for the texts
// of the rows it shows, so a result of any size opens at once. The tick column is the list
// view's check boxes; clicks on them and the space bar tick through the dialog, never natively.
class VirtualGrid : public win32::ControlBehaviour {
 public:
  VirtualGrid(SearchWindowView* view, bool ticks) : view_(view), ticks_(ticks) {}
  DWORD Style(DWORD base) override {
    return (base & ~static_cast<DWORD>(WS_BORDER)) | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  }
  void Attached(HWND hwnd) override {
    DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP;
    if (ticks_) ex |= LVS_EX_CHECKBOXES;
    SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
    if (ticks_) SendMessageW(hwnd, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
  }
  bool Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
    if (msg == WM_KEYDOWN && wp == VK_SPACE && ticks_) {
      *result = 0;
      return ChangeTicks(static_cast<int>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
    }
    if (msg == WM_CHAR && wp == L' ' && ticks_) {
      *result = 0;
      return true;
    }
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
      LVHITTESTINFO hit{};
      hit.pt = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      int row = static_cast<int>(SendMessageW(hwnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      if (ticks_ && row >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && hit.iSubItem == 0) {
        if (GetFocus() != hwnd) ::SetFocus(hwnd);
        Select(hwnd, row);
        ChangeTicks(row);
        *result = 0;
        return true;
      }
      if (msg == WM_LBUTTONDBLCLK && row >= 0) {
        *result = win32::CallNextProcedure(hwnd, msg, wp, lp);
        view_->DoubleClick();
        return true;
      }
    }
    return false;
  }
  bool Notify(NMHDR* header, LRESULT* result) override { return view_->GridNotify(header, result); }

 private:
  bool ChangeTicks(int row) {
    if (row >= 0) view_->ChangeTicks(row);
    return true;
  }
  static void Select(HWND hwnd, int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  SearchWindowView* view_;
  bool ticks_;
};

std::unique_ptr<win32::ControlBehaviour> MakeVirtualGrid(const ui::Control& control, win32::FormWindow& window) {
  auto* form = dynamic_cast<SearchForm*>(&window.form());
  if (!form || !form->view) throw std::runtime_error("The grid " + control.name + " belongs to no search window");
  return std::make_unique<VirtualGrid>(form->view, control.properties.count("CheckColumn") != 0);
}

void RegisterVirtualGrid() {
  static bool done = false;
  if (done) return;
  win32::RegisterControlBehaviour(ui::ControlKind::Grid, WC_LISTVIEWW, &MakeVirtualGrid);
  done = true;
}

// Every control that takes the focus hands its keys to the dialog's key rules first.
void KeysToDialog(std::vector<ui::Control>& controls) {
  for (ui::Control& c : controls) {
    if (c.tab_stop) c.events["OnKeyDown"] = "ControlKeyDown";
    KeysToDialog(c.children);
  }
}

// The frame's subclass (SetWindowSubclass), its reference data the view.
constexpr UINT_PTR kFrameSubclass = 1;
// The lowest client area a user may size the window to: the bars and a few rows of the grid.
constexpr int kMinimumHeight = 200;

// The single-selection grid's row indicator: its place among the shown columns and its width.
constexpr int kIndicatorColumn = -1;
constexpr int kIndicatorWidth = 12;

// Plain pointers: nothing of them runs at unload, when the application object may be gone.
SearchWindowView* g_single = nullptr;
SearchWindowView* g_multiple = nullptr;

}  // namespace

SearchWindowView::SearchWindowView(win32::Application& app, TF_PesquisaGlobal7Report& dialog)
    : SearchWindowView(app, dialog, &dialog, nullptr) {}

SearchWindowView::SearchWindowView(win32::Application& app, TF_PesquisaGlobal7& dialog)
    : SearchWindowView(app, dialog, nullptr, &dialog) {}

SearchWindowView::SearchWindowView(win32::Application& app, SearchWindow& dialog, TF_PesquisaGlobal7Report* multiple,
                                   TF_PesquisaGlobal7* single)
    : app_(app),
      dialog_(dialog),
      multiple_(multiple),
      single_(single),
      messages_([this] { return window_ ? window_->hwnd() : nullptr; }, [this] { Refresh(); }) {
  RegisterVirtualGrid();
  ui::Window description = multiple ? PesquisaGlobal7ReportDescription() : PesquisaGlobal7Description();
  grid_name_ = multiple ? "cxGrid1" : "DBGrid1";
  KeysToDialog(description.controls);
  auto form = std::make_unique<SearchForm>(std::move(description), this);
  PublishHandlers(*form);
  window_ = &app_.CreateForm(std::move(form));
  try {
    win32::SetSubclass(window_->hwnd(), &SearchWindowView::FrameProc, kFrameSubclass,
                       reinterpret_cast<DWORD_PTR>(this));
  } catch (...) {
    app_.Free(*window_);  // its form would lead back to this view, which is not made
    throw;
  }
  dialog_.SetView(this);
  dialog_.SetMessages(&messages_);
}

SearchWindowView::~SearchWindowView() {
  if (dialog_.view() == this) dialog_.SetView(nullptr);
  if (dialog_.messages() == &messages_) dialog_.SetMessages(nullptr);
  // The measuring context lets go of the grid's font before the window (and its fonts) go.
  measure_font_.reset();
  measure_dc_.reset();
  if (window_) {
    HWND frame = window_->hwnd();
    if (frame && IsWindow(frame)) win32::RemoveSubclass(frame, &SearchWindowView::FrameProc, kFrameSubclass);
    app_.Free(*window_);
  }
}

HWND SearchWindowView::Grid() const { return window_ ? window_->Control(grid_name_) : nullptr; }

template <class Fn>
void SearchWindowView::RunHandler(Fn&& fn) {
  // The change events that showing the state raises (and the window's own messages while it is
  // being built) are the view's, not the user's: they run no handler and read no control.
  if (refreshing_ || !window_) return;
  struct EndShowing {
    bool& flag;
    int& running;
    ~EndShowing() {
      flag = false;
      --running;
    }
  } end_showing{refreshing_, ++handlers_running_};
  window_->form().RunWithState([&] {
    fn();
    if (dialog_.ModalResult != TModalResult::mrNone && window_->modal())
      window_->form().modal_result = static_cast<ui::ModalResult>(dialog_.ModalResult);
  });
  Refresh();
  if (handlers_running_ == 1 && IsWindowVisible(window_->hwnd())) ApplyPendingFocus();
}

void SearchWindowView::PublishHandlers(ui::Form& f) {
  dialog_.BindFields(f);
  // Each handler runs inside the window protocol: the described controls read into the dialog's
  // members, the handler, the members shown again.
  auto on = [&f](const char* name, std::function<void(const Sender&, EventArgs&)> h) { f.Publish(name, std::move(h)); };
  auto plain = [&](const char* name, std::function<void()> h) {
    on(name, [this, h](const Sender&, EventArgs&) { RunHandler(h); });
  };
  plain("B_OKClick", [this] { dialog_.B_OKClick(); });
  plain("OK1Click", [this] { dialog_.OK1Click(); });
  plain("B_CancelaClick", [this] { dialog_.B_CancelaClick(); });
  plain("Cancela1Click", [this] { dialog_.Cancela1Click(); });
  plain("B_LocalizaClick", [this] { dialog_.B_LocalizaClick(); });
  plain("Pesquisar1Click", [this] { dialog_.Pesquisar1Click(); });
  plain("Localizar1Click", [this] { dialog_.Localizar1Click(); });
  plain("Word_SearchChange", [this] { dialog_.Word_SearchChange(dialog_.Word_Search.Text); });
  plain("ComboBox1Change", [] {});  // the chosen entry is the field itself
  plain("ComboBox2Change", [] {});
  plain("RadioClick", [] {});  // the three marks are fields
  plain("chkAtivosClick", [this] {
    if (multiple_) multiple_->chkAtivosClick();
  });
  plain("chkInativosClick", [this] {
    if (multiple_) multiple_->chkInativosClick();
  });
  plain("b_SelecionarTodosClick", [this] {
    if (multiple_) multiple_->b_SelecionarTodosClick();
  });
  plain("b_DesmarcarTodosClick", [this] {
    if (multiple_) multiple_->b_DesmarcarTodosClick();
  });
  plain("b_InverterSelecaoClick", [this] {
    if (multiple_) multiple_->b_InverterSelecaoClick();
  });
  plain("cxGrid1DBTableView1DblClick", [this] { DoubleClick(); });
  plain("DBGrid1DblClick", [this] { DoubleClick(); });
  plain("DBGrid1TitleClick", [] {});
  on("FormShow", [this](const Sender&, EventArgs&) { ApplyPendingFocus(); });
  on("ControlKeyDown", [this](const Sender& s, EventArgs& a) {
    if (a.ctrl || a.alt || a.shift || refreshing_) return;
    Focus where = s == "Word_Search" ? Focus::Word_Search : s == grid_name_ ? Focus::Grid : Focus::Other;
    bool taken = false;
    RunHandler([&] { taken = dialog_.KeyDown(where, static_cast<int>(a.key)); });
    if (taken) a.key = 0;
  });
}

void SearchWindowView::DoubleClick() {
  RunHandler([this] {
    if (multiple_) multiple_->cxGrid1DBTableView1DblClick();
    if (single_) single_->DBGrid1DblClick();
  });
}

void SearchWindowView::ChangeTicks(int row) {
  if (!multiple_ || refreshing_) return;
  RunHandler([&] {
    multiple_->SelectRow(row);
    multiple_->ToggleTick(row);
  });
}

// ---- the view --------------------------------------------------------------------------------

void SearchWindowView::ShowModal() {
  dialog_.FormShow();
  if (dialog_.ModalResult != TModalResult::mrNone) return;
  Refresh();  // the window shows the state FormShow left
  app_.ShowModal(*window_);
  if (dialog_.ModalResult == TModalResult::mrNone) dialog_.Close();
  has_pending_focus_ = false;
}

void SearchWindowView::SetFocus(Focus where) {
  pending_focus_ = where;
  has_pending_focus_ = true;
  // A handler's focus moves once RunHandler has shown its state; the window's OnShow moves the
  // focus asked for before it showed.
  if (handlers_running_ == 0 && window_->hwnd() && IsWindowVisible(window_->hwnd())) ApplyPendingFocus();
}

void SearchWindowView::ApplyPendingFocus() {
  if (!has_pending_focus_) return;
  has_pending_focus_ = false;
  if (pending_focus_ == Focus::Word_Search) {
    if (window_->CanFocus("Word_Search")) {
      window_->SetActiveControl("Word_Search");
      SendMessageW(window_->Control("Word_Search"), EM_SETSEL, 0, -1);
      return;
    }
  }
  if (pending_focus_ != Focus::Other && window_->CanFocus(grid_name_)) window_->SetActiveControl(grid_name_);
}

void SearchWindowView::SetWaitCursor(bool waiting) {
  SetCursor(LoadCursorW(nullptr, waiting ? MAKEINTRESOURCEW(32514) : MAKEINTRESOURCEW(32512)));  // IDC_WAIT, IDC_ARROW
}

int SearchWindowView::TextWidth(const std::string& text) {
  // One memory device context with the grid's font for every measure: the best fit measures
  // every cell of a column, tens of thousands of them.
  if (!measure_dc_) {
    measure_dc_.reset(CreateCompatibleDC(nullptr));
    if (!measure_dc_) return 0;
    measure_font_.emplace(measure_dc_.get(), reinterpret_cast<HFONT>(SendMessageW(Grid(), WM_GETFONT, 0, 0)));
  }
  std::wstring wide = win32::Wide(text);
  SIZE size{0, 0};
  GetTextExtentPoint32W(measure_dc_.get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  return size.cx;
}

// ---- showing the dialog's state ----------------------------------------------------------------

void SearchWindowView::ShowSpecialControls() {
  // No field kind holds a list's entries: the two lists get theirs here, before the fields show
  // which entry is chosen. From here on the controls' change events are the view's own.
  refreshing_ = true;
  const TComboBox* lists[2] = {&dialog_.ComboBox1, &dialog_.ComboBox2};
  for (int k = 0; k < 2; ++k) {
    HWND combo = window_->Control(k == 0 ? "ComboBox1" : "ComboBox2");
    const TComboBox& list = *lists[k];
    std::optional<std::vector<std::string>>& shown = list_items_[k];
    if (!combo || (shown && *shown == list.Items)) continue;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& s : list.Items)
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win32::Wide(s).c_str()));
    shown = list.Items;
  }
}

void SearchWindowView::LayOut() {
  // The description laid out again for the client area as it is now and with the panels the
  // dialog shows: the bars keep their height and follow the width, the grid fills what they
  // leave, the letter-case buttons stay at the search panel's right edge.
  HWND hwnd = window_->hwnd();
  RECT client;
  GetClientRect(hwnd, &client);
  const int dpi = window_->dpi();
  ui::Window d = window_->form().description();
  d.At("Panel1").visible = dialog_.Panel1.Visible;
  if (multiple_) d.At("pnlMultiplasSelecao").visible = multiple_->pnlMultiplasSelecao.Visible;
  d = Resized(std::move(d), MulDiv(client.right, 96, dpi), MulDiv(client.bottom, 96, dpi));
  // Parents come before their children, so each control is placed in its parent's new place.
  for (const ui::Placement& p : ui::Layout(d)) {
    HWND control = window_->Control(p.name);
    if (!control || GetParent(control) == nullptr) continue;
    const ui::Control* c = d.Find(p.name);
    RECT now;
    GetWindowRect(control, &now);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&now), 2);
    POINT at{ui::Scale(p.left, dpi), ui::Scale(p.top, dpi)};
    MapWindowPoints(hwnd, GetParent(control), &at, 1);
    int width = ui::Scale(p.width, dpi);
    // A drop-down list keeps the height of its list.
    int height = c && c->kind == ui::ControlKind::ComboBox ? now.bottom - now.top : ui::Scale(p.height, dpi);
    if (p.name == grid_name_) height = std::max(0, height);
    if (now.left == at.x && now.top == at.y && now.right - now.left == width && now.bottom - now.top == height)
      continue;
    SetWindowPos(control, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CALLBACK SearchWindowView::FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                             DWORD_PTR data) noexcept {
  auto* self = reinterpret_cast<SearchWindowView*>(data);
  switch (msg) {
    case WM_NCDESTROY:
      win32::RemoveSubclass(hwnd, &SearchWindowView::FrameProc, kFrameSubclass);
      break;
    case WM_SIZE: {
      const LRESULT r = win32::CallNextProcedure(hwnd, msg, wp, lp);
      if (wp != SIZE_MINIMIZED && !self->refreshing_) {
        self->refreshing_ = true;
        try {
          self->LayOut();
          self->ShowColumns();
        } catch (...) {
          win32::LogCaughtException("The search window, sized");
        }
        self->refreshing_ = false;
      }
      return r;
    }
    case WM_GETMINMAXINFO: {
      // Not narrower than designed (the search row and the letter-case buttons side by side),
      // and high enough for the bars and a few rows.
      const LRESULT r = win32::CallNextProcedure(hwnd, msg, wp, lp);
      const ui::Window& d = self->window_->form().description();
      const int dpi = self->window_->dpi();
      RECT frame{0, 0, ui::Scale(d.client_width, dpi), ui::Scale(kMinimumHeight, dpi)};
      AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      info->ptMinTrackSize.x = frame.right - frame.left;
      info->ptMinTrackSize.y = frame.bottom - frame.top;
      return r;
    }
    default:
      break;
  }
  return win32::CallNextProcedure(hwnd, msg, wp, lp);
}

void SearchWindowView::ShowColumns() {
  HWND grid = Grid();
  std::vector<int> visible;
  // The single-selection grid's row indicator comes first: a narrow column without a title that
  // marks the current row.
  if (single_) visible.push_back(kIndicatorColumn);
  for (int i = 0; i < static_cast<int>(dialog_.Columns.size()); ++i) {
    const TGridColumn& c = dialog_.Columns[i];
    bool tick = multiple_ && i == TF_PesquisaGlobal7Report::grdColunSelecionado;
    if (c.Visible && (tick || !c.FieldName.empty())) visible.push_back(i);
  }
  // Widths: the dialog's best fit, or (automatic width) the tick column at its width and the
  // others sharing the rest of the grid.
  bool auto_width = multiple_ ? multiple_->ColumnAutoWidth : false;
  RECT client;
  GetClientRect(grid, &client);
  int free_width = client.right - GetSystemMetrics(SM_CXVSCROLL);
  int data_columns = 0;
  for (int i : visible) {
    if (i == kIndicatorColumn) continue;
    if (multiple_ && i == TF_PesquisaGlobal7Report::grdColunSelecionado)
      free_width -= dialog_.Columns[i].Width;
    else
      ++data_columns;
  }
  std::vector<int> widths;
  for (int i : visible) {
    if (i == kIndicatorColumn) {
      widths.push_back(ui::Scale(kIndicatorWidth, window_->dpi()));
      continue;
    }
    const TGridColumn& c = dialog_.Columns[i];
    int w = c.Width;
    if (multiple_ && i == TF_PesquisaGlobal7Report::grdColunSelecionado) {
      w = c.Width;
    } else if (auto_width && data_columns > 0) {
      w = std::max(c.MinWidth, free_width / data_columns);
    } else if (single_) {
      w = TextWidth(c.Caption);
      int rows = std::min(dialog_.RowCount(), 200);
      for (int r = 0; r < rows; ++r) w = std::max(w, TextWidth(dialog_.CellText(r, i)));
      w = std::min(w + 16, 300);
    }
    widths.push_back(std::max(w, c.MinWidth));
  }
  auto title = [this](int i) { return i == kIndicatorColumn ? std::string() : dialog_.Columns[i].Caption; };
  std::vector<std::string> signature;
  for (int i : visible)
    signature.push_back(title(i) + "\t" + (i == kIndicatorColumn ? "" : dialog_.Columns[i].FieldName));
  if (signature == column_signature_ && visible == visible_) {
    // The same columns: only the widths the dialog gives may have changed (the window was
    // sized); a width the user dragged stays until then.
    for (std::size_t k = 0; k < widths.size() && k < widths_.size(); ++k) {
      if (widths[k] != widths_[k]) SendMessageW(grid, LVM_SETCOLUMNWIDTH, k, MAKELPARAM(widths[k], 0));
    }
    widths_ = widths;
    return;
  }
  SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
  while (SendMessageW(grid, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (std::size_t k = 0; k < visible.size(); ++k) {
    std::wstring caption = win32::Wide(title(visible[k]));
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.fmt = LVCFMT_LEFT;
    col.cx = widths[k];
    col.pszText = caption.data();
    SendMessageW(grid, LVM_INSERTCOLUMNW, k, reinterpret_cast<LPARAM>(&col));
  }
  // Titles centred over left-aligned cells.
  HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
  for (std::size_t k = 0; header && k < visible.size(); ++k) {
    HDITEMW h{};
    h.mask = HDI_FORMAT;
    h.fmt = HDF_CENTER | HDF_STRING;
    SendMessageW(header, HDM_SETITEMW, k, reinterpret_cast<LPARAM>(&h));
  }
  SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
  visible_ = visible;
  column_signature_ = signature;
  widths_ = widths;
}

void SearchWindowView::Refresh() {
  if (!window_ || !window_->hwnd()) return;
  refreshing_ = true;
  struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
  } clear_refreshing{refreshing_};
  // The window protocol's showing step (the lists' entries, then every bound field: the
  // controls' texts and marks, the buttons', panels' and menu item's state), then what only this
  // window has: the layout for the panels shown, the grid's columns, rows and current row.
  ShowSpecialControls();
  window_->form().View().ShowFields();
  LayOut();
  ShowColumns();

  HWND grid = Grid();
  int rows = dialog_.RowCount();
  if (SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) != rows) SendMessageW(grid, LVM_SETITEMCOUNT, rows, LVSICF_NOSCROLL);
  int current = dialog_.CurrentRow();
  int selected = static_cast<int>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (selected != current) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    if (current >= 0) {
      item.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&item));
      SendMessageW(grid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(current), FALSE);
    }
  }
  InvalidateRect(grid, nullptr, FALSE);
}

// ---- the grid's notifications ------------------------------------------------------------------

bool SearchWindowView::GridNotify(NMHDR* header, LRESULT* result) {
  HWND grid = Grid();
  if (!grid) return false;  // still being built
  if (header->hwndFrom != grid) return false;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      LVITEMW& item = info->item;
      int sub = item.iSubItem;
      int column = sub >= 0 && sub < static_cast<int>(visible_.size()) ? visible_[sub] : -1;
      bool tick = multiple_ && column == TF_PesquisaGlobal7Report::grdColunSelecionado;
      if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        cell_text_ = tick || column < 0 ? std::wstring() : win32::Wide(dialog_.CellText(item.iItem, column));
        std::size_t n = std::min(cell_text_.size(), static_cast<std::size_t>(item.cchTextMax - 1));
        std::copy_n(cell_text_.c_str(), n, item.pszText);
        item.pszText[n] = 0;
      }
      if ((item.mask & LVIF_STATE) && multiple_ && sub == 0) {
        bool ticked = dialog_.CellText(item.iItem, TF_PesquisaGlobal7Report::grdColunSelecionado) == "1";
        item.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
        item.stateMask = LVIS_STATEIMAGEMASK;
      }
      *result = 0;
      return true;
    }
    case LVN_ITEMCHANGED: {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if (refreshing_ || !(change->uChanged & LVIF_STATE)) return false;
      int row = static_cast<int>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      if (row >= 0 && row != dialog_.CurrentRow()) {
        dialog_.SelectRow(row);
        InvalidateRect(grid, nullptr, FALSE);
      }
      *result = 0;
      return true;
    }
    case LVN_COLUMNCLICK: {
      auto* click = reinterpret_cast<NMLISTVIEW*>(header);
      if (single_ && click->iSubItem >= 0 && click->iSubItem < static_cast<int>(visible_.size())) {
        int column = visible_[click->iSubItem];
        if (column == kIndicatorColumn) {
          *result = 0;
          return true;
        }
        RunHandler([&] { single_->DBGrid1TitleClick(column); });
      }
      *result = 0;
      return true;
    }
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return true;
      }
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        int row = static_cast<int>(draw->nmcd.dwItemSpec);
        CellColours colours;
        if (multiple_) {
          colours = multiple_->cxGrid1DBTableView1CustomDrawCell(row);
        } else if (row == dialog_.CurrentRow()) {
          colours = {clWhite, kSelectedRowColour};
        }
        // The dialog's colours, not the list view's own selection colours.
        draw->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
        draw->clrText = colours.Text;
        draw->clrTextBk = colours.Background ? *colours.Background : GetSysColor(COLOR_WINDOW);
        *result = CDRF_NEWFONT | (single_ ? CDRF_NOTIFYPOSTPAINT : 0);
        return true;
      }
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT && single_ && !visible_.empty() &&
          visible_[0] == kIndicatorColumn) {
        // The row indicator: the fixed column's face, a black triangle at the current row.
        const int row = static_cast<int>(draw->nmcd.dwItemSpec);
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        SendMessageW(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
        RECT cell{bounds.left, bounds.top, bounds.left + static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 0, 0)),
                  bounds.bottom};
        HDC dc = draw->nmcd.hdc;
        FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        if (row == dialog_.CurrentRow()) {
          const int h = std::max(2, static_cast<int>(cell.bottom - cell.top) / 4);
          const int mid = static_cast<int>(cell.top + cell.bottom) / 2;
          const int x = static_cast<int>(cell.left) + (static_cast<int>(cell.right - cell.left) - h) / 2;
          POINT tri[3] = {{x, mid - h}, {x, mid + h}, {x + h, mid}};
          const win32::Selection brush(dc, GetStockObject(BLACK_BRUSH));
          const win32::Selection pen(dc, GetStockObject(BLACK_PEN));
          Polygon(dc, tri, 3);
        }
        *result = CDRF_DODEFAULT;
        return true;
      }
      *result = CDRF_DODEFAULT;
      return true;
    }
    default:
      return false;
  }
}

// ---- start-up and LibExit ------------------------------------------------------------------------

void CreateSearchWindows(win32::Application& app) {
  if (F_PesquisaGlobal7 && !g_single) g_single = new SearchWindowView(app, *F_PesquisaGlobal7);
  if (F_PesquisaGlobal7Report && !g_multiple) g_multiple = new SearchWindowView(app, *F_PesquisaGlobal7Report);
}

void FreeSearchWindows() noexcept {
  SearchWindowView* single = g_single;
  g_single = nullptr;
  delete single;
  SearchWindowView* multiple = g_multiple;
  g_multiple = nullptr;
  delete multiple;
}

}  // namespace r08::lookup
