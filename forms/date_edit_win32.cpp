// The date editor's window: an "EDIT" whose typed characters and editing keys go through the
// mask's state machine, with a drop-down button drawn in its frame (the right end, as a combo
// box's) and the system month calendar in a pop-up below it that never takes the activation, so
// the focus stays in the editor and the editor's keys drive the calendar. The calendar of Wine
// has no keyboard handling of its own; these keys work the same everywhere.
#include "forms/date_edit_win32.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/base/datetime.h"
#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/handles.h"

namespace r08::forms {
namespace {

constexpr wchar_t kDropClass[] = L"R08DateDrop";
constexpr int kButtonWidth = 17;  // at 96 dpi, as a combo box's button

double DayOf(const SYSTEMTIME& st) {
  CivilTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  return EncodeDateTime(t);
}

SYSTEMTIME SystemTimeOf(double day) {
  const CivilTime t = DecodeDateTime(std::floor(day));
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  return st;
}

LRESULT CALLBACK DropProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

// The visual style's drop-down button, as the combo boxes of the same window draw theirs, through
// the theme library that the version 6 common controls have loaded (the module imports only the
// base system libraries); without it, or without a theme, the classic button is drawn.
bool DrawThemedComboButton(HWND hwnd, HDC dc, const RECT& r, bool pressed, bool enabled) {
  using OpenFn = HANDLE(WINAPI*)(HWND, LPCWSTR);
  using CloseFn = HRESULT(WINAPI*)(HANDLE);
  using DrawFn = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
  HMODULE library = GetModuleHandleW(L"uxtheme.dll");
  if (!library) return false;
  // Through a generic function pointer: the functions' real types differ from FARPROC's.
  auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void (*)()>(GetProcAddress(library, "OpenThemeData")));
  auto close = reinterpret_cast<CloseFn>(reinterpret_cast<void (*)()>(GetProcAddress(library, "CloseThemeData")));
  auto draw = reinterpret_cast<DrawFn>(reinterpret_cast<void (*)()>(GetProcAddress(library, "DrawThemeBackground")));
  if (!open || !close || !draw) return false;
  HANDLE theme = open(hwnd, L"COMBOBOX");
  if (!theme) return false;
  constexpr int kDropDownButton = 1, kNormal = 1, kPressed = 3, kDisabled = 4;
  const int state = !enabled ? kDisabled : pressed ? kPressed : kNormal;
  const bool drawn = SUCCEEDED(draw(theme, dc, kDropDownButton, state, &r, nullptr));
  close(theme);
  return drawn;
}

class DateEditWindow;

// The editor whose calendar is open (one at a time on the thread) and the mouse hook that closes
// it when a button goes down anywhere else, as an open drop-down list closes.
DateEditWindow* g_dropped = nullptr;
HHOOK g_mouse_hook = nullptr;
LRESULT CALLBACK MouseHook(int code, WPARAM wp, LPARAM lp) noexcept;

void RegisterDropClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DropProc;
  wc.hInstance = win32::ThisModule();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kDropClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the date editor's calendar window: " +
                             win32::LastErrorText("RegisterClassExW"));
  done = true;
}

class DateEditWindow : public win32::ControlBehaviour, public DateEditHost {
 public:
  DateEditWindow(const ui::Control& c, win32::FormWindow& window)
      : window_(window), model_(c.name, c.Property("FieldName", c.name)) {}
  ~DateEditWindow() override { DestroyDrop(); }

  TDateEdit& model() { return model_; }

  // ControlBehaviour
  void Attached(HWND hwnd) override {
    hwnd_ = hwnd;
    model_.AttachHost(this);
    // The frame takes the button: the client area is recalculated without it.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  bool Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
    switch (msg) {
      case WM_NCCALCSIZE: {
        *result = win32::CallNextProcedure(hwnd, msg, wp, lp);
        RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
        r->right = std::max(r->left, r->right - ButtonWidth());
        return true;
      }
      case WM_NCPAINT:
        *result = win32::CallNextProcedure(hwnd, msg, wp, lp);
        PaintButton();
        return true;
      case WM_NCHITTEST: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        *result = InButton(p) ? HTBORDER : win32::CallNextProcedure(hwnd, msg, wp, lp);
        return true;
      }
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (!InButton(p) || !IsWindowEnabled(hwnd)) return false;
        model_.ButtonClicked();
        *result = 0;
        return true;
      }
      case WM_CHAR:
        // Copy, cut and paste: the native control's clipboard work, which sends WM_COPY,
        // WM_CUT and WM_PASTE back here.
        if (wp == 3 || wp == 22 || wp == 24) return false;
        model_.KeyPress(static_cast<char16_t>(wp));
        *result = 0;
        return true;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (!model_.KeyDown(static_cast<unsigned>(wp), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                            msg == WM_SYSKEYDOWN && (lp & (1 << 29))))
          return false;
        *result = 0;
        return true;
      case WM_PASTE:
        model_.Paste(ClipboardText());
        *result = 0;
        return true;
      case WM_CUT:
        win32::CallNextProcedure(hwnd, WM_COPY, 0, 0);
        model_.ClearSelection();
        *result = 0;
        return true;
      case WM_CLEAR:
        model_.ClearSelection();
        *result = 0;
        return true;
      case WM_UNDO:
      case EM_UNDO:
        *result = 0;  // the mask keeps no history
        return true;
      case WM_KILLFOCUS: {
        const HWND to = reinterpret_cast<HWND>(wp);
        if (!(drop_ && to && (to == drop_ || IsChild(drop_, to)))) model_.CloseCalendar();
        return false;
      }
      case WM_LBUTTONDOWN: {
        bool had_focus = GetFocus() == hwnd;
        *result = win32::CallNextProcedure(hwnd, msg, wp, lp);
        if (!had_focus && GetFocus() == hwnd) SendMessageW(hwnd, EM_SETSEL, 0, -1);
        return true;
      }
      case WM_DESTROY:
        DestroyDrop();
        return false;
      default:
        return false;
    }
  }
  bool KeyDown(unsigned key, bool shift, bool ctrl, bool alt) override {
    return model_.KeyDown(key, shift, ctrl, alt);
  }
  void FocusArrived() override { model_.FocusArrived(); }
  bool FocusLeaving() override { return model_.FocusLeaving(); }

  // DateEditHost
  std::u16string Text() override {
    const std::wstring w = win32::WindowText(hwnd_);
    return std::u16string(w.begin(), w.end());
  }
  void SetText(const std::u16string& text) override {
    std::wstring w(text.begin(), text.end());
    SetWindowTextW(hwnd_, w.c_str());
  }
  void GetSelection(int* start, int* length) override {
    DWORD s = 0, e = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    *start = static_cast<int>(s);
    *length = static_cast<int>(e) - static_cast<int>(s);
  }
  void SetSelection(int start, int length) override {
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), start + length);
  }
  void SetFocus() override {
    if (GetFocus() != hwnd_) ::SetFocus(hwnd_);
  }
  void Beep() override { MessageBeep(0); }
  void ShowRefusal(const std::string& message) override {
    win32::ShowErrorBox(GetAncestor(hwnd_, GA_ROOT), message);
  }
  void OpenCalendar(double day) override {
    DestroyDrop();
    RegisterDropClass();
    win32::EnsureCommonControls();
    win32::CommonControlsScope context;
    HWND top = GetAncestor(hwnd_, GA_ROOT);
    const DWORD style = WS_POPUP | WS_BORDER, ex_style = WS_EX_TOOLWINDOW;
    drop_ = CreateWindowExW(ex_style, kDropClass, nullptr, style, 0, 0, 10, 10, top, nullptr, win32::ThisModule(), this);
    if (!drop_) throw std::runtime_error("Cannot open the calendar: " + win32::LastErrorText("CreateWindowExW"));
    calendar_ = CreateWindowExW(0, MONTHCAL_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, drop_, nullptr,
                                win32::ThisModule(), nullptr);
    if (!calendar_) {
      DestroyDrop();
      throw std::runtime_error("Cannot open the calendar: " + win32::LastErrorText("CreateWindowExW"));
    }
    // The editor's font, scaled to the screen's dpi: the calendar sizes itself from it.
    SendMessageW(calendar_, WM_SETFONT, SendMessageW(hwnd_, WM_GETFONT, 0, 0), FALSE);
    RECT need{0, 0, 0, 0};
    SendMessageW(calendar_, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    SetWindowPos(calendar_, nullptr, 0, 0, need.right - need.left, need.bottom - need.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{0, 0, need.right - need.left, need.bottom - need.top};
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // Below the editor, left-aligned; above it where the screen ends.
    RECT editor, work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(hwnd_, &editor);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int x = editor.left, y = editor.bottom;
    if (y + h > work.bottom) y = editor.top - h;
    if (x + w > work.right) x = work.right - w;
    if (x < work.left) x = work.left;
    HighlightCalendarDay(day);
    SetWindowPos(drop_, HWND_TOP, x, y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    WatchMouse(true);
    RedrawFrame();
  }
  void HighlightCalendarDay(double day) override {
    if (!calendar_) return;
    SYSTEMTIME st = SystemTimeOf(day);
    SendMessageW(calendar_, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  }
  void CloseCalendar() override {
    if (!drop_) return;
    // The calendar may be inside its own click (the pick): hidden now, destroyed when it is done.
    HWND drop = drop_;
    drop_ = calendar_ = nullptr;
    WatchMouse(false);
    SetWindowLongPtrW(drop, GWLP_USERDATA, 0);
    ShowWindow(drop, SW_HIDE);
    PostMessageW(drop, WM_CLOSE, 0, 0);
    RedrawFrame();
  }

  void Picked(const SYSTEMTIME& st) { model_.CalendarPicked(DayOf(st)); }

  // A mouse button went down on `target`: outside the calendar and the editor's button, the
  // calendar closes.
  void MouseDown(HWND target, POINT screen) {
    if (!drop_ || target == drop_ || IsChild(drop_, target)) return;
    if (target == hwnd_ && InButton(screen)) return;  // the button toggles it itself
    model_.CloseCalendar();
  }

 private:
  int ButtonWidth() const { return ui::Scale(kButtonWidth, window_.dpi()); }

  // The button's rectangle in screen coordinates: right of the client area, as high as it.
  RECT ButtonRect() const {
    RECT client;
    GetClientRect(hwnd_, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    return RECT{origin.x + client.right, origin.y, origin.x + client.right + ButtonWidth(), origin.y + client.bottom};
  }
  bool InButton(POINT screen) const {
    RECT r = ButtonRect();
    return PtInRect(&r, screen) != FALSE;
  }
  void PaintButton() {
    RECT r = ButtonRect(), window;
    GetWindowRect(hwnd_, &window);
    OffsetRect(&r, -window.left, -window.top);
    const win32::WindowDc frame(hwnd_, win32::WindowDc::Area::WholeWindow);
    HDC dc = frame.get();
    if (!dc) return;
    const bool enabled = IsWindowEnabled(hwnd_) != FALSE;
    FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    if (!DrawThemedComboButton(hwnd_, dc, r, drop_ != nullptr, enabled)) {
      UINT state = DFCS_SCROLLCOMBOBOX;
      if (drop_) state |= DFCS_PUSHED | DFCS_FLAT;
      if (!enabled) state |= DFCS_INACTIVE;
      DrawFrameControl(dc, &r, DFC_SCROLL, state);
    }
  }
  void RedrawFrame() {
    if (hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  }
  void WatchMouse(bool on) {
    if (on) {
      if (g_dropped && g_dropped != this) g_dropped->model_.CloseCalendar();
      g_dropped = this;
      if (!g_mouse_hook) g_mouse_hook = SetWindowsHookExW(WH_MOUSE, MouseHook, nullptr, GetCurrentThreadId());
    } else if (g_dropped == this) {
      g_dropped = nullptr;
      if (g_mouse_hook) UnhookWindowsHookEx(g_mouse_hook);
      g_mouse_hook = nullptr;
    }
  }
  void DestroyDrop() {
    WatchMouse(false);
    if (drop_ && IsWindow(drop_)) {
      SetWindowLongPtrW(drop_, GWLP_USERDATA, 0);
      DestroyWindow(drop_);
    }
    drop_ = calendar_ = nullptr;
  }
  std::u16string ClipboardText() {
    std::u16string text;
    if (!OpenClipboard(hwnd_)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
        for (; *p; ++p) text += static_cast<char16_t>(*p);
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return text;
  }

  win32::FormWindow& window_;
  TDateEdit model_;
  HWND hwnd_ = nullptr;
  HWND drop_ = nullptr;      // the pop-up that holds the calendar while it is open
  HWND calendar_ = nullptr;  // the system month calendar
};

LRESULT CALLBACK DropProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  auto* editor = reinterpret_cast<DateEditWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // the focus stays in the editor
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (editor && header->code == MCN_SELECT) {
        const SYSTEMTIME st = reinterpret_cast<const NMSELCHANGE*>(lp)->stSelStart;
        if (win32::Application* app = win32::Application::Current())
          app->Guard([&] { editor->Picked(st); });
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK MouseHook(int code, WPARAM wp, LPARAM lp) noexcept {
  if (code == HC_ACTION && g_dropped) {
    switch (wp) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_NCMBUTTONDOWN: {
        const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lp);
        DateEditWindow* editor = g_dropped;
        if (win32::Application* app = win32::Application::Current())
          app->Guard([&] { editor->MouseDown(mouse->hwnd, mouse->pt); });
        break;
      }
      default:
        break;
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

std::unique_ptr<win32::ControlBehaviour> MakeDateEdit(const ui::Control& c, win32::FormWindow& window) {
  return std::make_unique<DateEditWindow>(c, window);
}

TDateEdit* DateEditOf(win32::FormWindow& window, const std::string& name) {
  auto* behaviour = dynamic_cast<DateEditWindow*>(window.Behaviour(name));
  return behaviour ? &behaviour->model() : nullptr;
}

}  // namespace r08::forms
