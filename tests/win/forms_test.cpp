// The window layer and the form framework on real windows: a test window derived from the print
// form, driven with real keyboard and mouse input (SendInput) from a second thread while the
// user-interface thread runs a modal loop of ours or a plain host loop. Every window state a
// case reaches is saved as a BMP in the output folder (the runner turns them into PNGs).
// Usage: r08_forms_test.exe [--smoke] <output folder>   (Windows path); --smoke runs one
// single-threaded case, for 32-bit Wine on qemu-user.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "forms/date_edit_win32.h"
#include "forms/global_form.h"
#include "forms/lookup_combo_win32.h"
#include "forms/num_edit_win32.h"
#include "forms/print_form.h"
#include "harness.h"
#include "real_input.h"
#include "platform/win32/application.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/failure_log.h"
#include "platform/win32/form_window.h"
#include "platform/ui/control_builders.h"

// After <windows.h>, which the headers above bring in.
#include <commctrl.h>

namespace r08::wintest {
namespace {

using forms::TCF_Print_Form7;
using ui::ControlKind;
using ui::EventArgs;
using ui::Sender;
using win32::Application;
using win32::FormWindow;

Application* g_app = nullptr;

// ---- a log the handlers write on the UI thread and the driver reads --------------------------

class Log {
 public:
  Log() { InitializeCriticalSection(&lock_); }
  ~Log() { DeleteCriticalSection(&lock_); }
  void Add(const std::string& line) {
    EnterCriticalSection(&lock_);
    lines_.push_back(line);
    LeaveCriticalSection(&lock_);
  }
  std::vector<std::string> Lines() {
    EnterCriticalSection(&lock_);
    std::vector<std::string> copy = lines_;
    LeaveCriticalSection(&lock_);
    return copy;
  }
  void Clear() {
    EnterCriticalSection(&lock_);
    lines_.clear();
    LeaveCriticalSection(&lock_);
  }
  int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : Lines()) n += l == line;
    return n;
  }

 private:
  CRITICAL_SECTION lock_;
  std::vector<std::string> lines_;
};

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : " | ") + l;
  return out;
}

// ---- the test window: a descendant of the print form ------------------------------------------

enum class Mode { Normal, Throw, Abort, NestedLoop };

class TF_TesteImpressao : public TCF_Print_Form7 {
 public:
  explicit TF_TesteImpressao(Log& log) : TCF_Print_Form7(MakeDescription()), log_(log) {
    Publish("B_VisualizaClick", [this](const Sender& s, EventArgs&) { B_VisualizaClick(s); });
    Publish("edtNomeExit", [this](const Sender& s, EventArgs&) { log_.Add("exit " + s); });
    Publish("NumEdit1Exit", [this](const Sender& s, EventArgs&) { log_.Add("exit " + s); });
    Publish("NumEdit1OutOfRange", [this](const Sender& s, EventArgs&) { log_.Add("out of range " + s); });
    Publish("FecharClick", [this](const Sender& s, EventArgs&) { log_.Add("fechar " + s); });
  }

  static ui::Window MakeDescription() {
    ui::Window w = TCF_Print_Form7::Description();
    w.class_name = "TF_TesteImpressao";
    w.caption = "Teste do Formulário de Impressão";
    w.client_width = 481;
    w.client_height = 230;
    // Both buttons go to this window's handler, which tells them apart by Sender.
    w.At("B_Imprime").events["OnClick"] = "B_VisualizaClick";
    ui::Control label = ui::PlacedControl("lblNome", ControlKind::Label, 16, 52, 0, 0);
    label.caption = "Nome";
    ui::Control nome = ui::PlacedControl("edtNome", ControlKind::Edit, 16, 68, 180, 21, 0);
    nome.events["OnExit"] = "edtNomeExit";
    nome.hint = "Nome do teste";
    ui::Control obs_label = ui::PlacedControl("lblObs", ControlKind::Label, 16, 96, 0, 0);
    obs_label.caption = "Observação";
    ui::Control obs = ui::PlacedControl("edtObs", ControlKind::Memo, 16, 112, 180, 72, 1);
    ui::Control num_label = ui::PlacedControl("lblValor", ControlKind::Label, 220, 52, 0, 0);
    num_label.caption = "Valor";
    ui::Control num = ui::PlacedControl("NumEdit1", ControlKind::NumEdit, 220, 68, 110, 21, 2);
    num.properties["Decimals"] = "2";
    num.events["OnExit"] = "NumEdit1Exit";
    num.events["OnOutOfRange"] = "NumEdit1OutOfRange";
    ui::Control check = ui::PlacedControl("chkOpcao", ControlKind::CheckBox, 220, 100, 141, 17, 3);
    check.caption = "Exibir &Opção";
    check.checked = true;
    ui::Control combo = ui::PlacedControl("cmbZoom", ControlKind::ComboBox, 220, 124, 124, 21, 4);
    combo.items = {"Largura da Página", "Página Inteira", "100%"};
    ui::Control date = ui::PlacedControl("dteData", ControlKind::DateEdit, 220, 156, 105, 21, 5);
    w.controls.insert(w.controls.end(), {label, nome, obs_label, obs, num_label, num, check, combo, date});
    ui::Menu menu;
    menu.name = "PopupMenu1";
    menu.items = {{"Fechar1", "Fechar", ui::ParseShortCut("Esc"), "FecharClick"}};
    w.menus.push_back(menu);
    w.popup_menu = "PopupMenu1";
    return w;
  }

  void B_VisualizaClick(const Sender& sender) {
    TCF_Print_Form7::B_VisualizaClick(sender);
    std::string focus = View().ActiveControl();
    log_.Add("handler " + sender + (BotaoClicado ? " guarded" : " unguarded") +
             (focus.empty() ? "" : " focus " + focus));
    switch (mode.load()) {
      case Mode::Normal:
        break;
      case Mode::Throw:
        throw std::runtime_error("Falha provocada pelo teste");
      case Mode::Abort:
        ui::SilentAbort();
      case Mode::NestedLoop: {
        // A command that keeps handling messages while it works, as one that shows a window.
        MSG msg;
        while (!release_nested.load() && GetMessageW(&msg, nullptr, 0, 0)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
        log_.Add("nested loop ended");
        break;
      }
    }
  }

  std::atomic<Mode> mode{Mode::Normal};
  std::atomic<bool> release_nested{false};

 private:
  Log& log_;
};

// Real input, waits and screenshots: real_input.h.

// ---- running a window with a driver thread ----------------------------------------------------

struct Driver {
  std::function<void()> script;
  HWND window = nullptr;
};

// Waits until the window is shown and in the foreground, then lets Wine's focus events settle:
// a keyboard resync from the X server right after a window change can drop a held modifier.
void Settle(HWND hwnd) {
  WaitUntil([&] { return IsWindowVisible(hwnd) != FALSE; });
  Foreground(hwnd);
  Sleep(300);
}

DWORD WINAPI DriverThread(LPVOID p) {
  auto* d = static_cast<Driver*>(p);
  try {
    Settle(d->window);
    d->script();
  } catch (const CaseAborted&) {
  } catch (const std::exception& e) {
    RecordFailure(__FILE__, __LINE__, std::string("driver: ") + e.what());
  }
  // Whatever happened, the window closes so that the UI thread's loop ends.
  if (IsWindow(d->window)) PostMessageW(d->window, WM_CLOSE, 0, 0);
  return 0;
}

// Shows the window modally while `script` drives it from a second thread.
int RunModal(FormWindow& w, std::function<void()> script) {
  Driver d{std::move(script), w.hwnd()};
  HANDLE thread = CreateThread(nullptr, 0, DriverThread, &d, 0, nullptr);
  int result = g_app->ShowModal(w);
  WaitForSingleObject(thread, 20000);
  CloseHandle(thread);
  return result;
}

struct TestWindow {
  Log log;
  TF_TesteImpressao* form = nullptr;
  FormWindow* window = nullptr;
  TestWindow() {
    auto f = std::make_unique<TF_TesteImpressao>(log);
    form = f.get();
    window = &g_app->CreateForm(std::move(f));
  }
  ~TestWindow() {
    if (window) g_app->Free(*window);
  }
  HWND operator[](const char* name) const { return window->Control(name); }
  bool FocusIs(const char* name) const {
    return Foreground(window->hwnd()) && WaitUntil([&] { return Focus() == window->Control(name); });
  }
};

// ---- cases -----------------------------------------------------------------------------------

LRESULT CALLBACK RefusingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == WM_NCCREATE) return FALSE;  // creation fails, and Windows sets no error code
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// What a window procedure catches goes to the failure log with where it was caught and what it
// says; a log that fails itself lets nothing out.
void FailureLogNamesWhatWasCaught() {
  std::vector<std::string> written;
  win32::SetFailureLog([&](const std::string& text) { written.push_back(text); });
  struct Case {
    std::function<void()> raise;
    std::string expected;
  } cases[] = {
      {[] { throw std::runtime_error("disk full"); }, "Painting: disk full"},
      {[] { throw 42; }, "Painting: an exception that is not a std::exception"},
  };
  for (const Case& c : cases) {
    written.clear();
    try {
      c.raise();
    } catch (...) {
      win32::LogCaughtException("Painting");
    }
    CHECK_EQ(written.size(), std::size_t{1});
    if (!written.empty()) CHECK_EQ(written.front(), c.expected);
  }
  win32::SetFailureLog([](const std::string&) { throw std::runtime_error("the log is gone"); });
  bool escaped = false;
  try {
    try {
      throw std::runtime_error("x");
    } catch (...) {
      win32::LogCaughtException("Painting");
    }
  } catch (...) {
    escaped = true;
  }
  CHECK(!escaped);
  win32::SetFailureLog(nullptr);
}

void ErrorTextNamesTheFailureWithoutSuccess() {
  std::string zero = win32::ErrorText(0);
  CHECK_MSG(zero.find("Sucesso") == std::string::npos && zero.find("success") == std::string::npos, zero);
  CHECK_MSG(zero.find("no reason") != std::string::npos, zero);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RefusingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"R08RefusingWindow";
  RegisterClassExW(&wc);
  SetLastError(0);
  HWND h = CreateWindowExW(0, L"R08RefusingWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  REQUIRE(h == nullptr);
  std::string text = win32::LastErrorText("CreateWindowExW");
  CHECK_MSG(text.rfind("CreateWindowExW failed: ", 0) == 0, text);
  CHECK_MSG(text.find("Sucesso") == std::string::npos && text.find("success") == std::string::npos, text);
  std::string access = win32::ErrorText(ERROR_ACCESS_DENIED);
  CHECK_MSG(access.find("(error 5)") != std::string::npos, access);
  // A window whose description cannot be built says which control and why.
  Log log;
  auto form = std::make_unique<TF_TesteImpressao>(log);
  form->description().controls.push_back(ui::PlacedControl("grdDados", ControlKind::Grid, 0, 0, 10, 10, 9));
  try {
    g_app->CreateForm(std::move(form));
    CHECK_MSG(false, "a window with a data grid was built");
  } catch (const std::runtime_error& e) {
    std::string what = e.what();
    CHECK_MSG(what.find("grdDados") != std::string::npos && what.find("Sucesso") == std::string::npos, what);
  }
}

void WindowMatchesItsDescription() {
  TestWindow t;
  FormWindow& w = *t.window;
  const ui::Window& d = t.form->description();
  int dpi = w.dpi();
  RunModal(w, [&] {
    REQUIRE(WaitUntil([&] { return IsWindowVisible(w.hwnd()) != FALSE; }));
    CHECK(t.FocusIs("edtNome"));  // the first tab stop gets the focus when shown
    CHECK_EQ(TextOf(w.hwnd()), std::wstring(L"Teste do Formulário de Impressão"));
    RECT client;
    GetClientRect(w.hwnd(), &client);
    CHECK_EQ(client.right, ui::Scale(481, dpi));
    CHECK_EQ(client.bottom, ui::Scale(230, dpi));
    LONG_PTR style = GetWindowLongPtrW(w.hwnd(), GWL_STYLE);
    CHECK(!(style & WS_MINIMIZEBOX) && !(style & WS_MAXIMIZEBOX) && (style & WS_SYSMENU) && !(style & WS_THICKFRAME));
    // Every control where the layout puts it, relative to the client area.
    for (const ui::Placement& p : ui::Layout(d)) {
      HWND h = w.Control(p.name);
      const ui::Control* c = d.Find(p.name);
      if (!h || c->kind == ControlKind::ToolButton || c->kind == ControlKind::SpeedButton) continue;
      RECT r;
      GetWindowRect(h, &r);
      MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&r), 2);
      CHECK_MSG(r.left == ui::Scale(p.left, dpi) && r.top == ui::Scale(p.top, dpi),
                p.name + " at " + std::to_string(r.left) + "," + std::to_string(r.top));
      if (c->kind != ControlKind::Label && c->kind != ControlKind::ComboBox)
        CHECK_MSG(r.right - r.left == ui::Scale(p.width, dpi) && r.bottom - r.top == ui::Scale(p.height, dpi),
                  p.name + " size " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
    }
    // The tool bar's buttons: lefts 5, 70, 143, 65 x 26, captions with their accelerators.
    struct Button {
      const char* name;
      int left;
      const wchar_t* caption;
    } buttons[] = {{"B_Visualiza", 5, L"&Visualiza"}, {"B_Imprime", 70, L"&Imprime"}, {"B_Sair", 143, L"&Sair"}};
    for (const Button& b : buttons) {
      HWND bar = nullptr;
      RECT r{};
      REQUIRE(w.ToolButtonRect(b.name, &bar, &r));
      CHECK_MSG(r.left == ui::Scale(b.left, dpi) && r.right - r.left == ui::Scale(65, dpi) &&
                    r.bottom - r.top == ui::Scale(26, dpi),
                std::string(b.name) + " at " + std::to_string(r.left) + " size " + std::to_string(r.right - r.left) +
                    "x" + std::to_string(r.bottom - r.top));
      wchar_t text[64] = {};
      TBBUTTON info{};
      for (int i = 0; SendMessageW(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&info)); ++i) {
        RECT ir{};
        SendMessageW(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&ir));
        if (ir.left == r.left) SendMessageW(bar, TB_GETBUTTONTEXTW, info.idCommand, reinterpret_cast<LPARAM>(text));
      }
      CHECK_EQ(std::wstring(text), std::wstring(b.caption));
      // The tool bar's font: MS Sans Serif, bold, 11 pixels at 96 dpi.
      LOGFONTW lf{};
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)), sizeof lf, &lf);
      CHECK_EQ(std::wstring(lf.lfFaceName), std::wstring(L"MS Sans Serif"));
      CHECK(lf.lfWeight == FW_BOLD && lf.lfHeight == -ui::Scale(11, dpi));
    }
    // The white strip and its separator line: the pixel colours on screen.
    RECT strip;
    GetWindowRect(w.Control("Panel_ToolBar"), &strip);
    std::vector<DWORD> px = Capture(strip);
    int sw = strip.right - strip.left, sh = strip.bottom - strip.top;
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * sw + x] & 0xFFFFFF; };
    CHECK_EQ(at(sw - 3, 2), 0xFFFFFFu);       // white margin above the buttons
    CHECK(at(sw - 3, sh - 2) != 0xFFFFFFu);   // the line's shadow
    CHECK_EQ(at(sw - 3, sh - 4), 0xFFFFFFu);  // white tool bar right of the buttons
    // Fonts of the window's controls: MS Sans Serif 8 points.
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w.Control("edtNome"), WM_GETFONT, 0, 0)), sizeof lf, &lf);
    CHECK_EQ(std::wstring(lf.lfFaceName), std::wstring(L"MS Sans Serif"));
    CHECK(lf.lfHeight == -ui::Scale(11, dpi) && lf.lfWeight == FW_NORMAL);
    // Common Controls 6: only version 6 buttons know their ideal size.
    SIZE ideal{0, 0};
    CHECK_MSG(SendMessageW(w.Control("chkOpcao"), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) != 0,
              "BCM_GETIDEALSIZE not answered: not Common Controls 6");
    CHECK_EQ(SendMessageW(w.Control("chkOpcao"), BM_GETCHECK, 0, 0), BST_CHECKED);
    CHECK_EQ(SendMessageW(w.Control("cmbZoom"), CB_GETCOUNT, 0, 0), 3);
    Screenshot(w.hwnd(), L"print-form");
    // The hint of B_Imprime as a tooltip under the mouse.
    HWND bar = nullptr;
    RECT r{};
    w.ToolButtonRect("B_Imprime", &bar, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &p);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = MulDiv(p.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = MulDiv(p.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof move);
    Sleep(30);
    move.mi.dx += 40;
    SendInput(1, &move, sizeof move);
    HWND tip = nullptr;
    WaitUntil(
        [&] {
          tip = reinterpret_cast<HWND>(SendMessageW(bar, TB_GETTOOLTIPS, 0, 0));
          return tip && IsWindowVisible(tip);
        },
        3000);
    if (tip && IsWindowVisible(tip)) {
      wchar_t text[128] = {};
      TOOLINFOW ti{};
      ti.cbSize = sizeof ti;
      ti.lpszText = text;
      SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
      Screenshot(w.hwnd(), L"print-form-hint", 30);
      CHECK_MSG(IsWindowVisible(tip), "tooltip");
    } else {
      CHECK_MSG(false, "no tooltip appeared over B_Imprime");
    }
  });
}

void EnterMovesFocusAndTypesNothing() {
  TestWindow t;
  RunModal(*t.window, [&] {
    REQUIRE(t.FocusIs("edtNome"));
    Type(L"abc");
    REQUIRE(WaitUntil([&] { return TextOf(t["edtNome"]) == L"abc"; }));
    Tap(VK_RETURN);
    CHECK(t.FocusIs("edtObs"));
    CHECK_EQ(TextOf(t["edtNome"]), std::wstring(L"abc"));
    CHECK_MSG(WaitUntil([&] { return t.log.Count("exit edtNome") == 1; }), Join(t.log.Lines()));
    // In a memo Enter moves on as well instead of starting a new line.
    Type(L"x");
    Tap(VK_RETURN);
    CHECK(t.FocusIs("NumEdit1"));
    CHECK_EQ(TextOf(t["edtObs"]), std::wstring(L"x"));
    Tap(VK_RETURN);
    CHECK(t.FocusIs("chkOpcao"));
    Tap(VK_RETURN);
    CHECK(t.FocusIs("cmbZoom"));
    Tap(VK_RETURN);
    CHECK(t.FocusIs("dteData"));
    // The last tab stop wraps to the first.
    Tap(VK_RETURN);
    CHECK(t.FocusIs("edtNome"));
    // Shift+Tab goes back, wrapping to the last.
    Tap(VK_TAB, {VK_SHIFT});
    CHECK(t.FocusIs("dteData"));
    Tap(VK_TAB);
    CHECK(t.FocusIs("edtNome"));
    CHECK_EQ(TextOf(t["edtNome"]), std::wstring(L"abc"));
    Screenshot(t.window->hwnd(), L"enter-rule");
  });
}

void ShortcutsReachTheHandlerWithTheButtonAsSender() {
  TestWindow t;
  RunModal(*t.window, [&] {
    REQUIRE(t.FocusIs("edtNome"));
    Type(L"lote 7");
    Tap('V', {VK_MENU});
    CHECK_MSG(WaitUntil([&] { return t.log.Count("handler B_Visualiza guarded") == 1; }), Join(t.log.Lines()));
    // The edited control's exit ran before the handler, which found no control focused.
    std::vector<std::string> lines = t.log.Lines();
    CHECK_MSG(lines.size() >= 2 && lines[0] == "exit edtNome" && lines[1] == "handler B_Visualiza guarded",
              Join(lines));
    t.log.Clear();
    struct Case {
      std::function<void()> input;
      const char* expected;
    } cases[] = {
        {[] { Tap('P', {VK_CONTROL}); }, "handler B_Imprime guarded"},
        {[] { Tap('I', {VK_CONTROL}); }, "handler B_Visualiza guarded"},
        {[] { Tap('I', {VK_MENU}); }, "handler B_Imprime guarded"},
        {[&] { ClickToolButton(*t.window, "B_Imprime"); }, "handler B_Imprime guarded"},
        {[&] { ClickToolButton(*t.window, "B_Visualiza"); }, "handler B_Visualiza guarded"},
    };
    // The edit box has the focus again after each command, so each command leaves it first.
    for (const Case& c : cases) {
      t.log.Clear();
      c.input();
      CHECK_MSG(WaitUntil([&] { return t.log.Count(c.expected) == 1; }),
                std::string(c.expected) + ": " + Join(t.log.Lines()));
      Sleep(300);  // nothing more comes of it
      CHECK_MSG(t.log.Lines() == (std::vector<std::string>{"exit edtNome", c.expected}),
                std::string(c.expected) + ": " + Join(t.log.Lines()));
    }
    // A click on a tool-bar button takes no focus from the edit box.
    SetForegroundWindow(t.window->hwnd());
    t.log.Clear();
    // Alt+O is the check box's accelerator: it toggles it.
    Tap('O', {VK_MENU});
    CHECK(WaitUntil([&] { return SendMessageW(t["chkOpcao"], BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
    // Ctrl+F4 is "&Sair": the modal window closes.
    Tap(VK_F4, {VK_CONTROL});
    CHECK(WaitUntil([&] { return !IsWindowVisible(t.window->hwnd()); }));
  });
  CHECK_EQ(t.form->modal_result, ui::mrCancel);
}

void ASecondCommandDuringARunningOneIsDropped() {
  TestWindow t;
  RunModal(*t.window, [&] {
    REQUIRE(t.FocusIs("edtNome"));
    t.form->mode = Mode::NestedLoop;
    ClickToolButton(*t.window, "B_Visualiza");
    REQUIRE_MSG(WaitUntil([&] { return t.log.Count("handler B_Visualiza guarded") == 1; }), Join(t.log.Lines()));
    // While the command handles messages, a second click and the shortcut arrive.
    ClickToolButton(*t.window, "B_Imprime");
    Tap('P', {VK_CONTROL});
    Sleep(400);
    CHECK_MSG(t.log.Count("handler B_Imprime guarded") == 0 && t.log.Lines().size() == 2, Join(t.log.Lines()));
    CHECK(FindDialog() == nullptr);  // dropped silently: no message
    t.form->release_nested = true;
    PostMessageW(t.window->hwnd(), WM_NULL, 0, 0);
    CHECK(WaitUntil([&] { return t.log.Count("nested loop ended") == 1; }));
    CHECK(!t.form->BotaoClicado);
    t.form->mode = Mode::Normal;
    ClickToolButton(*t.window, "B_Imprime");
    CHECK_MSG(WaitUntil([&] { return t.log.Count("handler B_Imprime guarded") == 1; }), Join(t.log.Lines()));
  });
}

void AFailingHandlerShowsTheErrorBoxAndTheWindowGoesOn() {
  TestWindow t;
  RunModal(*t.window, [&] {
    REQUIRE(t.FocusIs("edtNome"));
    t.form->mode = Mode::Throw;
    Tap('P', {VK_CONTROL});
    HWND box = nullptr;
    REQUIRE_MSG(WaitUntil([&] { return (box = FindDialog()) != nullptr; }),
                "no error box; " + Join(t.log.Lines()) + "; " + Where(POINT{0, 0}));
    std::wstring text = DialogText(box);
    CHECK_MSG(text.find(L"Falha provocada pelo teste.") != std::wstring::npos, Utf8(text));
    CHECK_MSG(text.find(L"Erro") != std::wstring::npos, Utf8(text));
    Screenshot(box, L"error-box", 0);
    Screenshot(t.window->hwnd(), L"error-box-over-window", 60);
    Settle(box);
    Tap(VK_RETURN);  // OK
    REQUIRE(WaitUntil([&] { return FindDialog() == nullptr; }));
    Settle(t.window->hwnd());
    CHECK(!t.form->BotaoClicado);
    // The window still works: the next command runs, a silent abort shows nothing.
    t.form->mode = Mode::Abort;
    Tap('V', {VK_MENU});
    CHECK(WaitUntil([&] { return t.log.Count("handler B_Visualiza guarded") == 1; }));
    Sleep(300);
    CHECK_MSG(FindDialog() == nullptr, "the silent abort showed a message");
    t.form->mode = Mode::Normal;
    Tap('P', {VK_CONTROL});
    CHECK_MSG(WaitUntil([&] { return t.log.Count("handler B_Imprime guarded") == 2; }), Join(t.log.Lines()));
    SetForegroundWindow(t.window->hwnd());
    t.window->SetActiveControl("");
  });
}

// The face the numeric edit should paint: the text at the alignment's place in the window colour.
std::vector<DWORD> ExpectedFace(HWND edit, const std::wstring& text) {
  RECT client;
  GetClientRect(edit, &client);
  std::vector<DWORD> pixels = DrawnPixels(client.right, client.bottom, [&](HDC mem) {
    HGDIOBJ old_font = SelectObject(mem, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    SIZE size;
    GetTextExtentPoint32W(mem, text.c_str(), static_cast<int>(text.size()), &size);
    DWORD margins = static_cast<DWORD>(SendMessageW(edit, EM_GETMARGINS, 0, 0));
    int x = client.right - size.cx - (1 + LOWORD(margins)) - 1;  // right-aligned
    SetBkColor(mem, GetSysColor(COLOR_WINDOW));
    SetTextColor(mem, RGB(0, 0, 0));
    ExtTextOutW(mem, x, 1, ETO_CLIPPED | ETO_OPAQUE, &client, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(mem, old_font);
  });
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// What the control paints of its client area, asked for as a copy (WM_PRINTCLIENT) into memory.
std::vector<DWORD> ClientPixels(HWND h) {
  RECT client;
  GetClientRect(h, &client);
  std::vector<DWORD> pixels = DrawnPixels(client.right, client.bottom, [&](HDC mem) {
    SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
  });
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

void NumEditFiltersKeysAndPaintsItsFace() {
  TestWindow t;
  RunModal(*t.window, [&] {
    HWND num = t["NumEdit1"];
    forms::TNumEdit* model = forms::NumEditOf(*t.window, "NumEdit1");
    REQUIRE(num && model);
    CHECK_EQ(TextOf(num), std::wstring(L"0,00"));
    CHECK(t.FocusIs("edtNome"));
    Tap(VK_TAB);
    Tap(VK_TAB);
    REQUIRE(t.FocusIs("NumEdit1"));
    // The focus arrived: all the text is selected, so the first digit replaces it.
    DWORD s = 0, e = 0;
    SendMessageW(num, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    CHECK(s == 0 && e == 4);
    Type(L"12a34.5678");
    CHECK_MSG(WaitUntil([&] { return TextOf(num) == L"1234,56"; }), Utf8(TextOf(num)));
    Tap(VK_HOME);
    Type(L"-");
    CHECK_MSG(WaitUntil([&] { return TextOf(num) == L"-1234,56"; }), Utf8(TextOf(num)));
    Tap(VK_HOME);
    Type(L"9");  // in front of the minus sign: refused
    Sleep(200);
    CHECK_EQ(TextOf(num), std::wstring(L"-1234,56"));
    Tap(VK_END);
    Type(L"-");
    CHECK(WaitUntil([&] { return TextOf(num) == L"1234,56"; }));
    Screenshot(t.window->hwnd(), L"numedit-focused");
    // Leaving it: the text stays as typed, the face shows the number format.
    Tap(VK_TAB);
    REQUIRE(t.FocusIs("chkOpcao"));
    CHECK(WaitUntil([&] { return t.log.Count("exit NumEdit1") == 1; }));
    CHECK_EQ(TextOf(num), std::wstring(L"1234,56"));
    Sleep(300);
    std::vector<DWORD> shown = ClientPixels(num);
    CHECK_MSG(shown == ExpectedFace(num, L"1.234,56"), "the unfocused face is not 1.234,56 right-aligned");
    CHECK(shown != ExpectedFace(num, L"1234,56"));
    Screenshot(t.window->hwnd(), L"numedit-face");
    // A click into the unfocused box selects all its text. The press and release go to the box as
    // messages: under Wine the pointer can drift back between them (where the X server last saw
    // it), and an edit control extends its selection on any move while the button is down.
    PostClick(num);
    REQUIRE(t.FocusIs("NumEdit1"));
    Sleep(100);
    SendMessageW(num, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    CHECK_MSG(s == 0 && e == 7, std::to_string(s) + "-" + std::to_string(e));
  });
}

void NumEditOutOfRangeKeepsTheFocus() {
  TestWindow t;
  forms::TNumEdit* model = forms::NumEditOf(*t.window, "NumEdit1");
  REQUIRE(model);
  model->MinValue = 1;
  model->MaxValue = 10;
  model->SetValue(5);
  RunModal(*t.window, [&] {
    HWND num = t["NumEdit1"];
    REQUIRE(t.FocusIs("edtNome"));
    PostClick(num);  // see NumEditFiltersKeysAndPaintsItsFace
    REQUIRE(t.FocusIs("NumEdit1"));
    Type(L"11");
    REQUIRE(WaitUntil([&] { return TextOf(num) == L"11"; }));
    Tap(VK_TAB);
    CHECK_MSG(WaitUntil([&] { return t.log.Count("out of range NumEdit1") == 1; }), Join(t.log.Lines()));
    Sleep(300);
    CHECK(Focus() == num);
    CHECK_EQ(t.log.Count("exit NumEdit1"), 0);
    DWORD s = 0, e = 0;
    SendMessageW(num, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    CHECK(s == 0 && e == 2);
    CHECK_EQ(TextOf(num), std::wstring(L"11"));
    Screenshot(t.window->hwnd(), L"numedit-out-of-range");
    Type(L"7");
    Tap(VK_TAB);
    CHECK(t.FocusIs("chkOpcao"));
    CHECK(WaitUntil([&] { return t.log.Count("exit NumEdit1") == 1; }));
  });
}

DWORD WINAPI QuitAfterScript(LPVOID p) {
  auto* d = static_cast<Driver*>(p);
  try {
    Settle(d->window);
    d->script();
  } catch (const CaseAborted&) {
  } catch (const std::exception& e) {
    RecordFailure(__FILE__, __LINE__, std::string("driver: ") + e.what());
  }
  PostThreadMessageW(g_ui_thread, WM_QUIT, 0, 0);
  return 0;
}

void NonModalWindowWorksUnderAPlainHostLoop() {
  TestWindow t;
  g_app->Show(*t.window);
  REQUIRE(g_app->HookInstalled());
  Driver d;
  d.window = t.window->hwnd();
  d.script = [&] {
    REQUIRE(t.FocusIs("edtNome"));
    Type(L"ab");
    Tap(VK_TAB);
    CHECK(t.FocusIs("edtObs"));
    Tap(VK_RETURN);
    CHECK(t.FocusIs("NumEdit1"));
    CHECK_EQ(TextOf(t["edtObs"]), std::wstring());
    Tap(VK_TAB, {VK_SHIFT});
    CHECK(t.FocusIs("edtObs"));
    Tap('P', {VK_CONTROL});
    CHECK_MSG(WaitUntil([&] { return t.log.Count("handler B_Imprime guarded") == 1; }), Join(t.log.Lines()));
    Tap('V', {VK_MENU});
    CHECK_MSG(WaitUntil([&] { return t.log.Count("handler B_Visualiza guarded") == 1; }), Join(t.log.Lines()));
    Tap(VK_ESCAPE);
    CHECK_MSG(WaitUntil([&] { return t.log.Count("fechar Fechar1") == 1; }), Join(t.log.Lines()));
    Screenshot(t.window->hwnd(), L"non-modal");
    // Closing a window shown without waiting hides it.
    Tap(VK_F4, {VK_CONTROL});
    CHECK(WaitUntil([&] { return !IsWindowVisible(t.window->hwnd()); }));
    CHECK(IsWindow(t.window->hwnd()));
  };
  HANDLE thread = CreateThread(nullptr, 0, QuitAfterScript, &d, 0, nullptr);
  // The host's loop: nothing of the module's keyboard handling in it.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  WaitForSingleObject(thread, 20000);
  CloseHandle(thread);
}

// A second window shown modally from a handler of the first: the first takes no input meanwhile.
class TF_Interna : public TCF_Print_Form7 {
 public:
  TF_Interna() : TCF_Print_Form7(Description()) { description().caption = "Janela Interna"; }
};

void ModalLoopsNest() {
  TestWindow t;
  std::atomic<bool> outer_disabled{false}, inner_seen{false};
  std::atomic<int> inner_result{-1};
  std::atomic<HWND> inner_hwnd{nullptr};
  t.form->Publish("B_VisualizaClick", [&](const Sender&, EventArgs&) {
    FormWindow& inner = g_app->CreateForm(std::make_unique<TF_Interna>());
    inner_hwnd = inner.hwnd();
    inner_result = g_app->ShowModal(inner);
    g_app->Release(inner);
  });
  t.form->BindEvents();
  t.form->Created();
  RunModal(*t.window, [&] {
    REQUIRE(t.FocusIs("edtNome"));
    Tap('V', {VK_MENU});
    REQUIRE(WaitUntil([&] { return inner_hwnd.load() && IsWindowVisible(inner_hwnd.load()); }));
    inner_seen = true;
    Settle(inner_hwnd.load());
    outer_disabled = !IsWindowEnabled(t.window->hwnd());
    CHECK_EQ(g_app->ModalDepth(), 2);
    Screenshot(inner_hwnd.load(), L"nested-modal", 0);
    Tap(VK_F4, {VK_CONTROL});  // closes the inner window
    REQUIRE(WaitUntil([&] { return inner_result.load() != -1; }));
    CHECK(WaitUntil([&] { return IsWindowEnabled(t.window->hwnd()) != FALSE; }));
    CHECK(WaitUntil([&] { return !IsWindow(inner_hwnd.load()); }));  // released
    CHECK_EQ(g_app->ModalDepth(), 1);
    Settle(t.window->hwnd());
    Tap(VK_F4, {VK_CONTROL});  // and now the outer one
  });
  CHECK(inner_seen.load());
  CHECK(outer_disabled.load());
  CHECK_EQ(inner_result.load(), static_cast<int>(ui::mrCancel));
  CHECK_EQ(g_app->ModalDepth(), 0);
}

void ReleaseFreesTheWindowAfterItsPendingMessages() {
  Log log;
  auto f = std::make_unique<TF_TesteImpressao>(log);
  FormWindow& w = g_app->CreateForm(std::move(f));
  HWND h = w.hwnd();
  std::size_t before = g_app->forms().size();
  PostMessageW(h, WM_CLOSE, 0, 0);  // pending when the window is released
  g_app->Release(w);
  CHECK(IsWindow(h));
  g_app->ProcessMessages();
  CHECK(!IsWindow(h));
  CHECK_EQ(g_app->forms().size(), before - 1);
}

void TearDownRemovesTheHook() {
  {
    TestWindow t;
    CHECK(g_app->HookInstalled());
    t.window = nullptr;  // freed by the tear-down below
  }
  g_app->DestroyHandle();
  CHECK(!g_app->HookInstalled());
  CHECK(g_app->forms().empty());
}

// A window with the controls the search dialogs and the report window use: a lookup list bound to
// a data set, radio buttons, a date editor, a speed button outside a tool bar, and two menus whose
// Enter shortcut goes to the focused control's menu first, then to the window's.
class TF_TesteControles : public forms::TCF_Global_Form7 {
 public:
  explicit TF_TesteControles(Log& log) : TCF_Global_Form7(MakeDescription()), log_(log) {
    auto note = [this](const char* what) {
      return [this, what](const Sender& s, EventArgs&) { log_.Add(std::string(what) + " " + s); };
    };
    Publish("Localizar1Click", note("localizar"));
    Publish("OK1Click", note("ok"));
    Publish("Cancela1Click", [this](const Sender&, EventArgs&) {
      log_.Add("cancela");
      modal_result = ui::mrCancel;
    });
    Publish("LinhaCloseUp", note("closeup"));
    Publish("PesquisaClick", note("pesquisa"));
    Publish("Aviso1Click", [this](const Sender&, EventArgs&) {
      win32::MessageDlg(GetActiveWindow(), "Atenção! Informe a Data do Abate antes de informar o Lote. ",
                        win32::MessageKind::Warning);
      log_.Add("aviso fechado");
    });
  }
  static ui::Window MakeDescription() {
    ui::Window w = TCF_Global_Form7::Description();
    w.class_name = "TF_TesteControles";
    w.caption = "Pesquisa ";
    w.client_width = 420;
    w.client_height = 200;
    ui::Control word = ui::PlacedControl("Word_Search", ControlKind::Edit, 16, 48, 196, 21, 0);
    word.popup_menu = "PopupMenu2";
    ui::Control line = ui::PlacedControl("DBLookupComboBoxLinha", ControlKind::LookupCombo, 16, 80, 250, 21, 1);
    line.events["OnCloseUp"] = "LinhaCloseUp";
    ui::Control date = ui::PlacedControl("cxDateEditDataAbate", ControlKind::DateEdit, 16, 112, 105, 21, 2);
    ui::Control upper = ui::PlacedControl("RadioMaiuscula", ControlKind::RadioButton, 240, 112, 100, 17, 3);
    upper.caption = "&Maiúsculas";
    upper.checked = true;
    upper.font = ui::Font{"Tahoma", -9, true, ui::kBlack, ui::Font::Charset::Default};
    ui::Control lower = ui::PlacedControl("RadioMinuscula", ControlKind::RadioButton, 240, 132, 100, 17, 4);
    lower.caption = "Mi&núsculas";
    lower.font = upper.font;
    ui::Control search = ui::PlacedControl("b_pesquisaDestino", ControlKind::SpeedButton, 220, 48, 23, 22);
    search.caption = "...";
    search.hint = "Pesquisar";
    search.flat = true;
    search.events["OnClick"] = "PesquisaClick";
    w.controls.insert(w.controls.end(), {word, line, date, upper, lower, search});
    w.menus.push_back({"PopupMenu1",
                       {{"OK1", "OK", ui::ParseShortCut("Enter"), "OK1Click"},
                        {"Cancela1", "Cancela", ui::ParseShortCut("Esc"), "Cancela1Click"},
                        {"Aviso1", "Aviso", ui::ParseShortCut("Ctrl+W"), "Aviso1Click"}}});
    w.menus.push_back({"PopupMenu2", {{"Localizar1", "Localizar", ui::ParseShortCut("Enter"), "Localizar1Click"}}});
    w.popup_menu = "PopupMenu1";
    return w;
  }

 private:
  Log& log_;
};

// The window protocol on real controls: a handler published with its state sees what the
// controls held and its changes show in them.
class TF_TesteCampos : public forms::TCF_Global_Form7 {
 public:
  explicit TF_TesteCampos(Log& log) : TCF_Global_Form7(MakeDescription()), log_(log) {
    BindField("edtNome", &nome);
    BindField("cmbTipo", &tipo);
    BindField("edtObs", &obs);
    BindField("chkAtivo", &ativo);
    BindField("lblResumo", &resumo);
    PublishWithState("AplicarClick", [this](const Sender&, EventArgs&) {
      std::string lines;
      for (const std::string& line : obs) lines += line + ";";
      log_.Add("saw " + nome + "|" + std::to_string(tipo) + "|" + lines + "|" + (ativo ? "on" : "off"));
      nome += "!";
      tipo = 2;
      obs.push_back("fim");
      ativo = !ativo;
      resumo = "Resumo de " + nome;
    });
  }
  static ui::Window MakeDescription() {
    ui::Window w = TCF_Global_Form7::Description();
    w.class_name = "TF_TesteCampos";
    w.caption = "Campos";
    w.client_width = 360;
    w.client_height = 230;
    ui::Control nome = ui::PlacedControl("edtNome", ControlKind::Edit, 16, 48, 150, 21, 0);
    ui::Control tipo = ui::PlacedControl("cmbTipo", ControlKind::ComboBox, 16, 78, 150, 21, 1);
    tipo.items = {"Bovinos", "Suínos", "Ovinos"};
    ui::Control obs = ui::PlacedControl("edtObs", ControlKind::Memo, 16, 108, 150, 60, 2);
    ui::Control ativo = ui::PlacedControl("chkAtivo", ControlKind::CheckBox, 190, 48, 120, 17, 3);
    ativo.caption = "Ativo";
    ui::Control aplicar = ui::PlacedControl("btnAplicar", ControlKind::Button, 190, 78, 90, 25, 4);
    aplicar.caption = "&Aplicar";
    aplicar.events["OnClick"] = "AplicarClick";
    ui::Control resumo = ui::PlacedControl("lblResumo", ControlKind::Label, 16, 190, 0, 0);
    for (ui::Control* c : {&nome, &tipo, &obs, &ativo, &resumo}) c->field = c->name;
    w.controls.insert(w.controls.end(), {nome, tipo, obs, ativo, aplicar, resumo});
    return w;
  }
  std::string nome, resumo;
  int tipo = -1;
  std::vector<std::string> obs;
  bool ativo = false;

 private:
  Log& log_;
};

void FieldsAreReadBeforeAndShownAfterAHandler() {
  Log log;
  FormWindow& w = g_app->CreateForm(std::make_unique<TF_TesteCampos>(log));
  RunModal(w, [&] {
    REQUIRE(Foreground(w.hwnd()) && WaitUntil([&] { return Focus() == w.Control("edtNome"); }));
    Type(L"ana");
    REQUIRE(WaitUntil([&] { return TextOf(w.Control("edtNome")) == L"ana"; }));
    Tap('A', {VK_MENU});
    CHECK_MSG(WaitUntil([&] { return log.Count("saw ana|-1||off") == 1; }), Join(log.Lines()));
    CHECK(WaitUntil([&] { return TextOf(w.Control("edtNome")) == L"ana!"; }));
    CHECK_EQ(SendMessageW(w.Control("cmbTipo"), CB_GETCURSEL, 0, 0), LRESULT{2});
    CHECK_EQ(TextOf(w.Control("edtObs")), std::wstring(L"fim"));
    CHECK_EQ(SendMessageW(w.Control("chkAtivo"), BM_GETCHECK, 0, 0), LRESULT{BST_CHECKED});
    CHECK_EQ(TextOf(w.Control("lblResumo")), std::wstring(L"Resumo de ana!"));
    RECT label{};
    GetWindowRect(w.Control("lblResumo"), &label);
    CHECK_MSG(label.right - label.left > 40, "the label did not grow with its caption");
    // A second run reads what the first one showed.
    Tap('A', {VK_MENU});
    CHECK_MSG(WaitUntil([&] { return log.Count("saw ana!|2|fim;|on") == 1; }), Join(log.Lines()));
    Screenshot(w.hwnd(), L"fields-shown");
  });
  g_app->Free(w);
}

// The window protocol's numeric field and a label that keeps its size: the handler sees the number
// typed into the numeric edit, the number it sets shows there, and a caption shown in a label
// described AutoSize False leaves the label as wide as it was.
class TF_TesteNumero : public forms::TCF_Global_Form7 {
 public:
  explicit TF_TesteNumero(Log& log) : TCF_Global_Form7(MakeDescription()), log_(log) {
    BindField("NumValor", &valor);
    BindField("lblFixo", &fixo);
    BindField("lblLivre", &livre);
    PublishWithState("DobrarClick", [this](const Sender&, EventArgs&) {
      char seen[32];
      std::snprintf(seen, sizeof seen, "saw %.2f", valor);
      log_.Add(seen);
      valor = valor * 2 + 0.25;
      fixo = livre = "Valor dobrado: " + std::to_string(static_cast<int>(valor));
    });
  }
  static ui::Window MakeDescription() {
    ui::Window w = TCF_Global_Form7::Description();
    w.class_name = "TF_TesteNumero";
    w.caption = "Número";
    w.client_width = 360;
    w.client_height = 160;
    ui::Control valor = ui::PlacedControl("NumValor", ControlKind::NumEdit, 16, 48, 100, 21, 0);
    valor.properties["Decimals"] = "2";
    ui::Control dobrar = ui::PlacedControl("btnDobrar", ControlKind::Button, 190, 46, 90, 25, 1);
    dobrar.caption = "&Dobrar";
    dobrar.events["OnClick"] = "DobrarClick";
    ui::Control fixo = ui::PlacedControl("lblFixo", ControlKind::Label, 16, 90, 40, 13);
    fixo.properties["AutoSize"] = "False";
    ui::Control livre = ui::PlacedControl("lblLivre", ControlKind::Label, 16, 120, 40, 13);
    for (ui::Control* c : {&valor, &fixo, &livre}) c->field = c->name;
    w.controls.insert(w.controls.end(), {valor, dobrar, fixo, livre});
    return w;
  }
  double valor = 0;
  std::string fixo, livre;

 private:
  Log& log_;
};

void NumericFieldsAndFixedLabels() {
  Log log;
  FormWindow& w = g_app->CreateForm(std::make_unique<TF_TesteNumero>(log));
  RunModal(w, [&] {
    HWND num = w.Control("NumValor");
    REQUIRE(Foreground(w.hwnd()) && WaitUntil([&] { return Focus() == num; }));
    auto width = [&](const char* label) {
      RECT r{};
      GetWindowRect(w.Control(label), &r);
      return r.right - r.left;
    };
    const int fixed_width = width("lblFixo");
    Type(L"12,5");
    REQUIRE(WaitUntil([&] { return TextOf(num) == L"12,5"; }));
    Tap('D', {VK_MENU});
    CHECK_MSG(WaitUntil([&] { return log.Count("saw 12.50") == 1; }), Join(log.Lines()));
    // The number set shows in its fixed format.
    CHECK_MSG(WaitUntil([&] { return TextOf(num) == L"25,25"; }), Utf8(TextOf(num)));
    CHECK_EQ(TextOf(w.Control("lblFixo")), std::wstring(L"Valor dobrado: 25"));
    CHECK_EQ(width("lblFixo"), fixed_width);
    CHECK_MSG(width("lblLivre") > fixed_width, "the auto-sized label did not grow with its caption");
    // A second run reads the number the first one showed.
    Tap('D', {VK_MENU});
    CHECK_MSG(WaitUntil([&] { return log.Count("saw 25.25") == 1; }), Join(log.Lines()));
    CHECK(WaitUntil([&] { return TextOf(num) == L"50,75"; }));
  });
  g_app->Free(w);
}

void ControlsTheNextWindowsUse() {
  Log log;
  db::RowSet rows;
  rows.fields = {{"ID_LINHA_PRODUCAO", db::FieldType::Integer}, {"DESCRICAO", db::FieldType::String}};
  rows.rows = {{db::Value::Int32(10), db::Value::Text("Linha Bovinos")},
               {db::Value::Int32(20), db::Value::Text("Linha Suínos")},
               {db::Value::Int32(30), db::Value::Text("Linha Ovinos")}};
  db::DataSet lines;
  lines.Load(rows);
  FormWindow& w = g_app->CreateForm(std::make_unique<TF_TesteControles>(log));
  forms::BindLookup(w, "DBLookupComboBoxLinha", &lines, "ID_LINHA_PRODUCAO", "DESCRICAO");
  forms::SetLookupKeyValue(w, "DBLookupComboBoxLinha", db::Value::Int32(20));
  forms::DateEditOf(w, "cxDateEditDataAbate")->SetDate(46370);  // 14/12/2026
  RunModal(w, [&] {
    auto focus_is = [&](const char* name) {
      return Foreground(w.hwnd()) && WaitUntil([&] { return Focus() == w.Control(name); });
    };
    REQUIRE(focus_is("Word_Search"));
    CHECK_EQ(forms::LookupKeyValue(w, "DBLookupComboBoxLinha").AsInteger(), 20);
    CHECK_EQ(TextOf(w.Control("DBLookupComboBoxLinha")), std::wstring(L"Linha Suínos"));
    CHECK_EQ(forms::DateEditOf(w, "cxDateEditDataAbate")->Date(), 46370.0);
    // Enter in the search box is the box's own menu item; elsewhere the window's.
    Tap(VK_RETURN);
    CHECK_MSG(WaitUntil([&] { return log.Count("localizar Localizar1") == 1; }), Join(log.Lines()));
    CHECK(focus_is("Word_Search"));
    Tap(VK_TAB);
    REQUIRE(focus_is("DBLookupComboBoxLinha"));
    Tap(VK_RETURN);
    CHECK_MSG(WaitUntil([&] { return log.Count("ok OK1") == 1; }), Join(log.Lines()));
    CHECK_EQ(log.Count("localizar Localizar1"), 1);
    // The lookup list: the next row by keyboard, its key follows; closing the list is an event.
    Tap(VK_DOWN);
    CHECK(WaitUntil([&] { return forms::LookupKeyValue(w, "DBLookupComboBoxLinha").AsInteger() == 30; }));
    Tap(VK_F4);
    WaitUntil([&] { return SendMessageW(w.Control("DBLookupComboBoxLinha"), CB_GETDROPPEDSTATE, 0, 0) != 0; }, 3000);
    Screenshot(w.hwnd(), L"controls-lookup-open", 80);
    Tap(VK_F4);
    CHECK_MSG(WaitUntil([&] { return log.Count("closeup DBLookupComboBoxLinha") == 1; }), Join(log.Lines()));
    // The radio buttons' accelerators.
    Tap('N', {VK_MENU});
    CHECK(WaitUntil([&] { return SendMessageW(w.Control("RadioMinuscula"), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    CHECK_EQ(SendMessageW(w.Control("RadioMaiuscula"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A speed button outside a tool bar: clicked, it takes no focus.
    HWND bar = nullptr;
    RECT r{};
    REQUIRE(w.ToolButtonRect("b_pesquisaDestino", &bar, &r));
    CHECK(r.right - r.left == ui::Scale(23, w.dpi()) && r.bottom - r.top == ui::Scale(22, w.dpi()));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &p);
    ClickAt(p);
    CHECK_MSG(WaitUntil([&] { return log.Count("pesquisa b_pesquisaDestino") == 1; }), Join(log.Lines()));
    CHECK(focus_is("RadioMinuscula"));
    // The warning message dialog: its icon, the Portuguese caption, one OK button.
    Tap('W', {VK_CONTROL});
    HWND box = nullptr;
    REQUIRE_MSG(WaitUntil([&] { return (box = FindDialog()) != nullptr; }), "no message dialog");
    CHECK_EQ(TextOf(box), std::wstring(L"Aviso"));
    std::wstring text = DialogText(box);
    CHECK_MSG(text.find(L"Atenção! Informe a Data do Abate antes de informar o Lote. ") != std::wstring::npos,
              Utf8(text));
    int buttons = 0;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      wchar_t cls[32] = {};
      GetClassNameW(c, cls, 32);
      if (std::wstring(cls) == L"Button" && IsWindowVisible(c)) ++buttons;
    }
    CHECK_EQ(buttons, 1);
    Screenshot(box, L"message-warning", 0);
    Settle(box);
    Tap(VK_RETURN);
    CHECK_MSG(WaitUntil([&] { return log.Count("aviso fechado") == 1; }), Join(log.Lines()));
    Settle(w.hwnd());
    Screenshot(w.hwnd(), L"controls");
    // Esc is the window's Cancel.
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return log.Count("cancela") == 1; }));
  });
  CHECK_EQ(w.form().modal_result, ui::mrCancel);
  g_app->Free(w);
}

// ---- the single-threaded smoke (for 32-bit Wine on qemu-user, which runs one thread well) ------

// Handles the thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, int ms = 8000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (condition()) return true;
    g_app->ProcessMessages();
    Sleep(10);
  }
  return condition();
}

void SmokeWindowFromItsDescriptionTakesInput() {
  Log log;
  auto f = std::make_unique<TF_TesteImpressao>(log);
  TF_TesteImpressao* form = f.get();
  FormWindow& w = g_app->CreateForm(std::move(f));
  g_app->Show(w);
  auto focus_is = [&](const char* name) { return PumpUntil([&] { return Focus() == w.Control(name); }); };
  REQUIRE(PumpUntil([&] { return IsWindowVisible(w.hwnd()) != FALSE; }));
  CHECK(focus_is("edtNome"));
  RECT client;
  GetClientRect(w.hwnd(), &client);
  CHECK_EQ(client.right, ui::Scale(481, w.dpi()));
  HWND bar = nullptr;
  RECT r{};
  CHECK(w.ToolButtonRect("B_Sair", &bar, &r) && r.left == ui::Scale(143, w.dpi()));
  SIZE ideal{0, 0};
  CHECK_MSG(SendMessageW(w.Control("chkOpcao"), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) != 0,
            "not Common Controls 6");
  PumpUntil([] { return false; }, 300);
  Screenshot(w.hwnd(), L"i686-print-form", 0);
  Type(L"ab");
  Tap(VK_RETURN);
  CHECK(focus_is("edtObs"));
  CHECK_EQ(TextOf(w.Control("edtNome")), std::wstring(L"ab"));
  Tap(VK_TAB);
  CHECK(focus_is("NumEdit1"));
  Type(L"1.5x");
  CHECK(PumpUntil([&] { return TextOf(w.Control("NumEdit1")) == L"1,5"; }));
  Tap('P', {VK_CONTROL});
  CHECK_MSG(PumpUntil([&] { return log.Count("handler B_Imprime guarded") == 1; }), Join(log.Lines()));
  Tap('V', {VK_MENU});
  CHECK_MSG(PumpUntil([&] { return log.Count("handler B_Visualiza guarded") == 1; }), Join(log.Lines()));
  PumpUntil([] { return false; }, 300);
  Screenshot(w.hwnd(), L"i686-after-input", 0);
  Tap(VK_F4, {VK_CONTROL});
  CHECK(PumpUntil([&] { return !IsWindowVisible(w.hwnd()); }));
  (void)form;
  g_app->Free(w);
}

const TestCase kSmokeCases[] = {
    {"SmokeWindowFromItsDescriptionTakesInput", SmokeWindowFromItsDescriptionTakesInput},
};

// A window with the preview's tool bar: tall flat speed buttons with their glyph above the caption,
// and the page buttons with a glyph and no caption.
class TF_TesteGlifos : public forms::TCF_Global_Form7 {
 public:
  TF_TesteGlifos() : TCF_Global_Form7(MakeDescription()) {}
  static ui::Window MakeDescription() {
    ui::Window w = TCF_Global_Form7::Description();
    w.class_name = "TF_TesteGlifos";
    w.caption = "Glifos";
    w.client_width = 480;
    w.client_height = 140;
    w.At("Panel_ToolBar").height = 60;
    ui::Control& bar = w.At("ToolBar1");
    bar.height = 54;
    int left = 0;
    for (auto [name, caption, glyph] : {std::tuple{"B_Sair", "&Sair", "Exit"}, {"B_Imprime", "&Imprime", "Print"},
                                        {"B_Visualiza", "&Visualiza", "Preview"}, {"B_Configura", "&Configura", "Setup"}}) {
      ui::Control b = ui::PlacedControl(name, ControlKind::SpeedButton, left, 0, 65, 50);
      left += 65;
      b.caption = caption;
      b.flat = true;
      b.font = ui::Font{"MS Sans Serif", -11, true, ui::kNavy, ui::Font::Charset::Ansi};
      b.properties["Layout"] = "GlyphTop";
      b.properties["Glyph"] = glyph;
      bar.children.push_back(b);
    }
    left = 16;
    for (auto [name, hint, glyph] : {std::tuple{"SpeedButton3", "Primeira página", "First"},
                                     {"SpeedButton4", "Página anterior", "Prior"},
                                     {"SpeedButton5", "Próxima página", "Next"},
                                     {"SpeedButton6", "Última página", "Last"}}) {
      ui::Control b = ui::PlacedControl(name, ControlKind::SpeedButton, left, 90, 25, 25);
      left += 27;
      b.hint = hint;
      b.flat = true;
      b.properties["Glyph"] = glyph;
      w.controls.push_back(b);
    }
    return w;
  }
};

// The glyph index a tool button shows (I_IMAGENONE for none), and whether its bar has images.
int GlyphOf(FormWindow& w, const std::string& name, bool* bar_has_images) {
  HWND bar = nullptr;
  RECT r{};
  if (!w.ToolButtonRect(name, &bar, &r)) throw std::runtime_error("no tool button " + name);
  *bar_has_images = SendMessageW(bar, TB_GETIMAGELIST, 0, 0) != 0;
  const int count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT item{};
    TBBUTTON b{};
    if (SendMessageW(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item)) && EqualRect(&item, &r) &&
        SendMessageW(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b)))
      return b.iBitmap;
  }
  throw std::runtime_error("tool button " + name + " not found in its bar");
}

void SpeedButtonsShowTheirGlyphs() {
  FormWindow& w = g_app->CreateForm(std::make_unique<TF_TesteGlifos>());
  RunModal(w, [&] {
    const int expected[] = {0, 1, 2, 3};
    int i = 0;
    for (const char* name : {"B_Sair", "B_Imprime", "B_Visualiza", "B_Configura"}) {
      bool images = false;
      CHECK_EQ(GlyphOf(w, name, &images), expected[i++]);
      CHECK_MSG(images, std::string(name) + ": its tool bar has no glyphs");
    }
    for (const char* name : {"SpeedButton3", "SpeedButton4", "SpeedButton5", "SpeedButton6"}) {
      bool images = false;
      CHECK_EQ(GlyphOf(w, name, &images), 0);
      CHECK_MSG(images, std::string(name) + ": no glyph");
    }
    // The glyph lies above the caption: the tall button is taller than its caption line and a glyph.
    HWND bar = nullptr;
    RECT r{};
    REQUIRE(w.ToolButtonRect("B_Sair", &bar, &r));
    CHECK_MSG(r.bottom - r.top >= 45, "B_Sair is " + std::to_string(r.bottom - r.top) + " pixels high");
    Screenshot(w.hwnd(), L"glyphs");
  });
  g_app->Free(w);
}

// A data grid in a window of the base form: a list view in report view with three columns, as the
// grid kind the search dialogs register.
class GridOfThreeColumns : public win32::ControlBehaviour {
 public:
  DWORD Style(DWORD base) override { return base | LVS_REPORT | LVS_SINGLESEL; }
  void Attached(HWND hwnd) override {
    for (int i = 0; i < 3; ++i) {
      std::wstring caption = L"Campo " + std::to_wstring(i + 1);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.cx = 80;
      column.pszText = caption.data();
      SendMessageW(hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
  }
  bool Message(HWND, UINT, WPARAM, LPARAM, LRESULT*) override { return false; }
};

class TF_TesteGrade : public forms::TCF_Global_Form7 {
 public:
  TF_TesteGrade() : TCF_Global_Form7(MakeDescription()) {}
  static ui::Window MakeDescription() {
    ui::Window w = TCF_Global_Form7::Description();
    w.class_name = "TF_TesteGrade";
    w.caption = "Grade";
    w.client_width = 320;
    w.client_height = 200;
    w.controls.push_back(ui::PlacedControl("edtCodigo", ControlKind::Edit, 16, 48, 120, 21, 0));
    w.controls.push_back(ui::PlacedControl("DBGrid1", ControlKind::Grid, 16, 80, 280, 100, 1));
    return w;
  }
};

// The Enter rule in a data grid: the grid keeps the focus and its selected column moves right,
// round to the first after the last.
void EnterInAGridMovesItsSelectedColumn() {
  win32::RegisterControlBehaviour(ControlKind::Grid, WC_LISTVIEWW,
                                  [](const ui::Control&, FormWindow&) -> std::unique_ptr<win32::ControlBehaviour> {
                                    return std::make_unique<GridOfThreeColumns>();
                                  });
  FormWindow& w = g_app->CreateForm(std::make_unique<TF_TesteGrade>());
  HWND grid = w.Control("DBGrid1");
  RunModal(w, [&] {
    auto focus_is = [&](const char* name) {
      return Foreground(w.hwnd()) && WaitUntil([&] { return Focus() == w.Control(name); });
    };
    REQUIRE(focus_is("edtCodigo"));
    SendMessageW(grid, LVM_SETSELECTEDCOLUMN, 0, 0);
    Tap(VK_RETURN);
    REQUIRE(focus_is("DBGrid1"));
    for (int expected : {1, 2, 0, 1}) {
      Tap(VK_RETURN);
      CHECK_MSG(WaitUntil([&] { return SendMessageW(grid, LVM_GETSELECTEDCOLUMN, 0, 0) == expected; }),
                "column " + std::to_string(SendMessageW(grid, LVM_GETSELECTEDCOLUMN, 0, 0)) + ", not " +
                    std::to_string(expected));
      CHECK(focus_is("DBGrid1"));
    }
  });
  g_app->Free(w);
}

const TestCase kCases[] = {
    {"ErrorTextNamesTheFailureWithoutSuccess", ErrorTextNamesTheFailureWithoutSuccess},
    {"FailureLogNamesWhatWasCaught", FailureLogNamesWhatWasCaught},
    {"WindowMatchesItsDescription", WindowMatchesItsDescription},
    {"EnterMovesFocusAndTypesNothing", EnterMovesFocusAndTypesNothing},
    {"ShortcutsReachTheHandlerWithTheButtonAsSender", ShortcutsReachTheHandlerWithTheButtonAsSender},
    {"ASecondCommandDuringARunningOneIsDropped", ASecondCommandDuringARunningOneIsDropped},
    {"AFailingHandlerShowsTheErrorBoxAndTheWindowGoesOn", AFailingHandlerShowsTheErrorBoxAndTheWindowGoesOn},
    {"NumEditFiltersKeysAndPaintsItsFace", NumEditFiltersKeysAndPaintsItsFace},
    {"NumEditOutOfRangeKeepsTheFocus", NumEditOutOfRangeKeepsTheFocus},
    {"NonModalWindowWorksUnderAPlainHostLoop", NonModalWindowWorksUnderAPlainHostLoop},
    {"ModalLoopsNest", ModalLoopsNest},
    {"ControlsTheNextWindowsUse", ControlsTheNextWindowsUse},
    {"FieldsAreReadBeforeAndShownAfterAHandler", FieldsAreReadBeforeAndShownAfterAHandler},
    {"NumericFieldsAndFixedLabels", NumericFieldsAndFixedLabels},
    {"ReleaseFreesTheWindowAfterItsPendingMessages", ReleaseFreesTheWindowAfterItsPendingMessages},
    {"TearDownRemovesTheHook", TearDownRemovesTheHook},
    {"SpeedButtonsShowTheirGlyphs", SpeedButtonsShowTheirGlyphs},
    {"EnterInAGridMovesItsSelectedColumn", EnterInAGridMovesItsSelectedColumn},
};

}  // namespace
}  // namespace r08::wintest

int wmain(int argc, wchar_t** argv) {
  using namespace r08::wintest;
  bool smoke = argc > 1 && std::wstring(argv[1]) == L"--smoke";
  if (smoke) {
    --argc;
    ++argv;
  }
  g_out = argc > 1 ? argv[1] : L".";
  g_ui_thread = GetCurrentThreadId();
  r08::forms::RegisterFormControls();
  r08::win32::Application app(GetModuleHandleW(nullptr));
  g_app = &app;
  int status = smoke ? RunTests(kSmokeCases) : RunTests(kCases);
  g_app = nullptr;
  return status;
}
