// The search dialogs on real windows over an embedded suite database with a demo slaughter day:
// the report window's three lookups, driven with real keyboard and mouse input from a second
// thread while the user-interface thread runs the dialog's modal loop. Every state a case reaches
// is saved as a picture in the output folder (the runner turns them into PNGs).
// Usage: r08_lookup_test.exe <output folder>   (Windows path)
//        r08_lookup_test.exe --bench [ROWS...]   the time to open the multi-selection dialog on
//        ROWS qualifications (default 1000 10000 50000) up to its first painting, and of one search
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "harness.h"
#include "real_input.h"
#include "lookup/lookup_instances.h"
#include "lookup/lookup_window_win32.h"
#include "lookup/pesquisa_global7.h"
#include "lookup/pesquisa_global7_report.h"
#include "platform/base/datetime.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "platform/win32/application.h"
#include "platform/win32/form_window.h"
#include "reports/camara_resfriamento/statements.h"
#include "suite/demo_day.h"
#include "suite/suite_server.h"

// After <windows.h>, which the headers above bring in.
#include <commctrl.h>

namespace r08::wintest {
namespace {

using lookup::F_PesquisaGlobal7Report;
using win32::Application;

Application* g_app = nullptr;
std::string g_database;
double g_day = 0;
constexpr const char* kUser = "TESTER";
constexpr const char* kPassword = "s3cret-Pass";
constexpr const char* kRolePassword = "ROLEPASSWORD0123456789ABCDEFG";

// Real input, waits and screenshots: real_input.h.

// ---- the dialogs ------------------------------------------------------------------------------

lookup::SearchWindowView* g_multiple = nullptr;
lookup::SearchWindowView* g_single = nullptr;

// Runs open() on this (the user-interface) thread while script drives the window.
template <class Open>
auto RunOpen(lookup::SearchWindowView& view, Open open, std::function<void(HWND)> script) {
  decltype(open()) result{};
  HWND window = view.window().hwnd();
  RunDriven(
      window, [&] { result = open(); }, [&] { script(window); });
  return result;
}

std::optional<std::vector<std::string>> OpenReport(const std::string& sql, std::function<void(HWND)> script) {
  F_PesquisaGlobal7Report->parametrosPesquisa.Sql = sql;
  F_PesquisaGlobal7Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
  return RunOpen(
      *g_multiple, [] { return F_PesquisaGlobal7Report->Open(); }, std::move(script));
}

int Rows(HWND grid) { return static_cast<int>(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0)); }


std::wstring Header(HWND grid, int column) {
  wchar_t buffer[128] = {};
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT;
  c.pszText = buffer;
  c.cchTextMax = 128;
  SendMessageW(grid, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
  return buffer;
}

bool Ticked(HWND grid, int row) {
  auto state = static_cast<UINT>(SendMessageW(grid, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
  return (state >> 12) == 2;
}

int Current(HWND grid) {
  return static_cast<int>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The screen point in the middle of a cell.
POINT CellPoint(HWND grid, int row, int sub) {
  RECT r{};
  r.top = sub;
  r.left = LVIR_BOUNDS;
  SendMessageW(grid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  if (sub == 0) p.x = r.left + 30;
  ClientToScreen(grid, &p);
  return p;
}

// The screen point in the middle of a row's check box, found by the list view's own hit test.
POINT CheckBoxPoint(HWND grid, int row) {
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  int y = (r.top + r.bottom) / 2, first = -1, last = -1;
  for (int x = r.left; x < r.left + 40; ++x) {
    LVHITTESTINFO hit{};
    hit.pt = {x, y};
    SendMessageW(grid, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.iItem == row && (hit.flags & LVHT_ONITEMSTATEICON)) {
      if (first < 0) first = x;
      last = x;
    }
  }
  if (first < 0) throw std::runtime_error("row " + std::to_string(row) + " shows no check box");
  POINT p{(first + last) / 2, y};
  ClientToScreen(grid, &p);
  return p;
}

POINT Middle(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND Control(const char* name) { return g_multiple->window().Control(name); }

// A tool-bar button's state as its bar keeps it (TBSTATE_ENABLED, TBSTATE_HIDDEN), the button
// found by its caption; 0xFF when the bar has no such button.
BYTE ToolButtonState(lookup::SearchWindowView& view, const std::string& name) {
  const ui::Window& d = view.window().form().description();
  const ui::Control* button = d.Find(name);
  const ui::Control* bar = d.ParentOf(name);
  HWND tool_bar = button && bar ? view.window().Control(bar->name) : nullptr;
  if (!tool_bar) return 0xFF;
  const std::wstring caption = win32::Wide(button->caption);
  const int count = static_cast<int>(SendMessageW(tool_bar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    if (!SendMessageW(tool_bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b))) continue;
    if (b.fsStyle & BTNS_SEP) continue;
    wchar_t text[64] = {};
    SendMessageW(tool_bar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(b.idCommand), reinterpret_cast<LPARAM>(text));
    if (caption == text) return b.fsState;
  }
  return 0xFF;
}
bool ToolButtonShown(lookup::SearchWindowView& view, const std::string& name) {
  const BYTE state = ToolButtonState(view, name);
  return state != 0xFF && !(state & TBSTATE_HIDDEN);
}
bool ToolButtonEnabled(lookup::SearchWindowView& view, const std::string& name) {
  const BYTE state = ToolButtonState(view, name);
  return state != 0xFF && (state & TBSTATE_ENABLED);
}

std::string Texts(const std::optional<std::vector<std::string>>& list) {
  if (!list) return "nothing";
  std::string out = "{";
  for (const std::string& s : *list) out += (out.size() > 1 ? "," : "") + s;
  return out + "}";
}

void RenameTable(const char* from, const char* to) {
  sqlite3* db = nullptr;
  if (sqlite3_open(g_database.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open the database");
  std::string sql = std::string("ALTER TABLE \"") + from + "\" RENAME TO \"" + to + "\"";
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(sql + ": " + message);
}

// A drag with the left button from one screen point to another, in steps.
void Drag(POINT from, POINT to) {
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  auto input = [&](POINT p, DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = MulDiv(p.x, 65535, cx - 1);
    in.mi.dy = MulDiv(p.y, 65535, cy - 1);
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
    Sleep(30);
  };
  input(from, MOUSEEVENTF_MOVE);
  WaitUntil([&] {
    POINT at{};
    return GetCursorPos(&at) && at.x == from.x && at.y == from.y;
  }, 2000);
  Sleep(100);
  input(from, MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN);
  for (int step = 1; step <= 10; ++step)
    input({from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10}, MOUSEEVENTF_MOVE);
  Sleep(100);
  input(to, MOUSEEVENTF_LEFTUP);
  Sleep(100);
}

// ---- cases -----------------------------------------------------------------------------------

// Qualifications: the state filter hides the inactive one until "Inativos" is ticked, then it
// shows in red; a tick by the mouse on row 3 and one by the keyboard on row 1; OK returns the
// codes in row order, not in tick order.
void QualificationsTickedWithMouseAndKeyboard() {
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE_MSG(WaitUntil([&] { return Rows(grid) == 5; }), std::to_string(Rows(grid)));
    CHECK_EQ(TextOf(w), std::wstring(L"Pesquisa "));
    CHECK_EQ(Header(grid, 1), std::wstring(L"Destino"));
    CHECK_EQ(Header(grid, 2), std::wstring(L"Descrição"));
    CHECK_EQ(ListViewCell(grid, 0, 1), std::wstring(L"UE"));
    CHECK_EQ(ListViewCell(grid, 3, 2), std::wstring(L"Chile"));
    CHECK_EQ(TextOf(Control("ComboBox1")), std::wstring(L"Descrição"));
    CHECK_EQ(TextOf(Control("ComboBox2")), std::wstring(L"Contendo"));
    CHECK(IsWindowVisible(Control("pnlAtivo")) && IsWindowVisible(Control("pnlMultiplasSelecao")));
    CHECK(WaitUntil([] { return Focus() == Control("Word_Search"); }));
    Screenshot(w, L"lookup-qualifications");
    ClickAt(Middle(Control("chkInativos")));
    REQUIRE_MSG(WaitUntil([&] { return Rows(grid) == 6; }), Where(Middle(Control("chkInativos"))));
    CHECK_EQ(ListViewCell(grid, 5, 1), std::wstring(L"RUS"));
    Screenshot(w, L"lookup-qualifications-inactive-red");
    ClickAt(CheckBoxPoint(grid, 3));
    CHECK_MSG(WaitUntil([&] { return Ticked(grid, 3); }), Where(CheckBoxPoint(grid, 3)));
    CHECK(WaitUntil([&] { return Focus() == grid && Current(grid) == 3; }));
    Tap(VK_UP);
    Tap(VK_UP);
    CHECK(WaitUntil([&] { return Current(grid) == 1; }));
    Tap(VK_SPACE);
    CHECK(WaitUntil([&] { return Ticked(grid, 1); }));
    CHECK(!Ticked(grid, 0) && !Ticked(grid, 2) && Ticked(grid, 3));
    Screenshot(w, L"lookup-qualifications-ticked");
    Tap(VK_RETURN);  // in the grid: OK
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_EQ(Texts(result), std::string("{CHN,CHL}"));
}

// A word typed in the search box, Enter: the search (upper case on both sides), the focus in the
// grid; ticks by the space bar; Enter there is OK.
void WordEnterTicksAndOk() {
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    REQUIRE(WaitUntil([] { return Focus() == Control("Word_Search"); }));
    // Localizar is enabled while the search box holds a word; OK and Cancela always.
    CHECK_EQ(ToolButtonEnabled(*g_multiple, "B_Localiza"), !TextOf(Control("Word_Search")).empty());
    CHECK(ToolButtonShown(*g_multiple, "B_Localiza"));
    CHECK(ToolButtonEnabled(*g_multiple, "B_OK") && ToolButtonEnabled(*g_multiple, "B_Cancela"));
    Type(L"ch");
    CHECK(WaitUntil([] { return TextOf(Control("Word_Search")) == L"ch"; }));
    CHECK(WaitUntil([] { return ToolButtonEnabled(*g_multiple, "B_Localiza"); }));
    Tap(VK_RETURN);  // in the search box: the search, then the grid
    REQUIRE_MSG(WaitUntil([&] { return Rows(grid) == 2; }), std::to_string(Rows(grid)));
    CHECK_EQ(ListViewCell(grid, 0, 2), std::wstring(L"China"));
    CHECK_EQ(ListViewCell(grid, 1, 2), std::wstring(L"Chile"));
    CHECK(WaitUntil([&] { return Focus() == grid; }));
    Screenshot(w, L"lookup-search-ch");
    Tap(VK_DOWN);
    CHECK(WaitUntil([&] { return Current(grid) == 1; }));
    Tap(VK_SPACE);
    Tap(VK_UP);
    CHECK(WaitUntil([&] { return Current(grid) == 0; }));
    Tap(VK_SPACE);
    CHECK(WaitUntil([&] { return Ticked(grid, 0) && Ticked(grid, 1); }));
    Screenshot(w, L"lookup-search-ch-ticked");
    Tap(VK_RETURN);
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_EQ(Texts(result), std::string("{CHN,CHL}"));
}

// Chambers of the demo day: the word of the last lookup is still there; emptied, every chamber;
// a double-click on a row returns that row's code.
void ChambersDoubleClick() {
  std::wstring expected;
  auto result = OpenReport(reports::SqlPesquisaCamaras(1, FormatDate(g_day)), [&](HWND w) {
    HWND grid = g_multiple->Grid();
    CHECK_EQ(TextOf(Control("Word_Search")), std::wstring(L"ch"));
    REQUIRE(WaitUntil([] { return Focus() == Control("Word_Search"); }));
    Tap(VK_DELETE);  // the word is selected
    Tap(VK_RETURN);
    REQUIRE_MSG(WaitUntil([&] { return Rows(grid) >= 3; }), std::to_string(Rows(grid)));
    CHECK_EQ(Header(grid, 1), std::wstring(L"Código"));
    expected = ListViewCell(grid, 2, 1);
    Screenshot(w, L"lookup-chambers");
    POINT p = CellPoint(grid, 2, 2);
    ClickAt(p);
    CHECK(WaitUntil([&] { return Current(grid) == 2; }));
    // The second click of a double-click, at once.
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    ClickAt(p);
    CHECK_MSG(WaitUntil([&] { return !IsWindowVisible(w); }), Where(p));
  });
  CHECK_EQ(Texts(result), "{" + Utf8(expected) + "}");
}

// Lots of the demo day: the farmer and property column; Esc returns nothing.
void LotsEscReturnsNothing() {
  auto result = OpenReport(reports::SqlPesquisaLotes(1, FormatDate(g_day)), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE_MSG(WaitUntil([&] { return Rows(grid) >= 2; }), std::to_string(Rows(grid)));
    CHECK_EQ(Header(grid, 1), std::wstring(L"Sequência"));
    CHECK_EQ(Header(grid, 2), std::wstring(L"Propriedade Rural"));
    CHECK(!IsWindowVisible(Control("pnlAtivo")));
    Screenshot(w, L"lookup-lots");
    ClickAt(CheckBoxPoint(grid, 0));
    CHECK(WaitUntil([&] { return Ticked(grid, 0); }));
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_EQ(Texts(result), std::string("nothing"));
}

// F3 runs the search from anywhere; a single row confirms itself.
void F3SearchesAndOneRowConfirms() {
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    REQUIRE(WaitUntil([] { return Focus() == Control("Word_Search"); }));
    Type(L"europ");
    CHECK(WaitUntil([] { return TextOf(Control("Word_Search")) == L"europ"; }));
    Tap(VK_F3);
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_EQ(Texts(result), std::string("{UE}"));
}

// A statement that fails while the window is open: the server's message in the error box, the
// window usable afterwards.
void FailingStatementShowsTheServersMessage() {
  F_PesquisaGlobal7Report->Word_Search.Text.clear();  // the last lookup's word would find one row
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE(WaitUntil([] { return Focus() == Control("Word_Search"); }));
    Tap(VK_DELETE);
    Tap(VK_RETURN);
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    RenameTable("TARVO_PEC.DESTINO_ABATE", "TARVO_PEC.DESTINO_ABATE_X");
    Tap(VK_F3);
    HWND box = nullptr;
    bool shown = WaitUntil([&] { return (box = FindDialog()) != nullptr; });
    if (shown) {
      std::wstring text = DialogText(box);
      CHECK_MSG(text.find(L"DESTINO_ABATE") != std::wstring::npos, Utf8(text));
      // The standard error box, owned by the dialog's window; behind it the grid already shows
      // what the failed search left: no rows.
      CHECK_EQ(TextOf(box), std::wstring(L"Erro"));
      CHECK(GetWindow(box, GW_OWNER) == w);
      CHECK_EQ(Rows(grid), 0);
      Screenshot(box, L"lookup-failure-message", 0);
      Screenshot(w, L"lookup-failure-window", 0);
      Foreground(box);
      Tap(VK_RETURN);
      CHECK(WaitUntil([] { return FindDialog() == nullptr; }));
    }
    RenameTable("TARVO_PEC.DESTINO_ABATE_X", "TARVO_PEC.DESTINO_ABATE");
    REQUIRE_MSG(shown, "no error box");
    // Every search starts by reopening the caller's statement: the failed one left no rows.
    CHECK_EQ(Rows(grid), 0);
    Foreground(w);
    Tap(VK_F3);
    CHECK(WaitUntil([&] { return Rows(grid) == 5 && FindDialog() == nullptr; }));
    ClickAt(CheckBoxPoint(grid, 4));
    CHECK(WaitUntil([&] { return Ticked(grid, 4); }));
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_EQ(Texts(result), std::string("nothing"));
}

// The keyboard in the multi-selection dialog: {Esc, Alt+Up, Enter} on the open column list close
// only the list (the tick stays, the dialog stays open); Tab goes round in reading order with the
// letter-case buttons one stop and the arrows moving inside them; after the search box's context
// menu closed by Esc, {typed letters, Alt+I} take effect at once; OK returns the tick.
void KeyboardListsTabOrderAndMenus() {
  F_PesquisaGlobal7Report->Word_Search.Text.clear();
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    HWND columns = Control("ComboBox1");
    HWND word = Control("Word_Search");
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    ClickAt(CheckBoxPoint(grid, 0));
    REQUIRE(WaitUntil([&] { return Ticked(grid, 0); }));
    auto dropped = [&] { return SendMessageW(columns, CB_GETDROPPEDSTATE, 0, 0) != 0; };
    const struct {
      WORD key, modifier;
      const char* name;
    } closers[] = {{VK_ESCAPE, 0, "Esc"}, {VK_UP, VK_MENU, "Alt+Up"}, {VK_RETURN, 0, "Enter"}};
    bool shot = false;
    for (const auto& c : closers) {
      ClickAt(Middle(columns));
      REQUIRE_MSG(WaitUntil(dropped), std::string(c.name) + ": the column list did not open");
      if (!shot) {
        Screenshot(w, L"lookup-column-list-open");
        shot = true;
      }
      Tap(c.key, {c.modifier});
      CHECK_MSG(WaitUntil([&] { return !dropped(); }), std::string(c.name) + " left the list open");
      Sleep(300);
      CHECK_MSG(IsWindowVisible(w), std::string(c.name) + " closed the dialog");
      if (!IsWindowVisible(w)) return;
      CHECK_MSG(Ticked(grid, 0), std::string(c.name) + ": the tick was lost");
      CHECK_MSG(WaitUntil([&] { return Focus() == columns; }), std::string(c.name) + ": the focus left the list");
    }
    Screenshot(w, L"lookup-column-list-closed");

    // Tab from the column list, round: one stop for the letter-case buttons, the checked one.
    const char* const names[] = {"ComboBox1", "ComboBox2", "Word_Search", "chkAtivos", "chkInativos", "RadioMaiuscula",
                                 "RadioMinuscula", "RadioIdentico"};
    auto focused = [&] {
      HWND f = Focus();
      if (f == grid) return std::string("grid");
      for (const char* n : names)
        if (Control(n) == f) return std::string(n);
      return std::string("?");
    };
    const char* const tabs[] = {"ComboBox2", "Word_Search", "chkAtivos", "chkInativos", "RadioMaiuscula", "grid",
                                "ComboBox1"};
    for (const char* expected : tabs) {
      Tap(VK_TAB);
      CHECK_MSG(WaitUntil([&] { return focused() == expected; }, 3000),
                std::string("Tab: ") + focused() + " instead of " + expected);
    }
    // Shift+Tab back to the letter-case buttons; the arrows move and check inside them.
    Tap(VK_TAB, {VK_SHIFT});
    Tap(VK_TAB, {VK_SHIFT});
    CHECK_MSG(WaitUntil([&] { return focused() == "RadioMaiuscula"; }, 3000), "Shift+Tab: " + focused());
    const struct {
      WORD key;
      const char* to;
    } arrows[] = {{VK_DOWN, "RadioMinuscula"}, {VK_DOWN, "RadioIdentico"}, {VK_DOWN, "RadioMaiuscula"},
                  {VK_UP, "RadioIdentico"}, {VK_RIGHT, "RadioMaiuscula"}, {VK_LEFT, "RadioIdentico"}};
    for (const auto& a : arrows) {
      Tap(a.key);
      CHECK_MSG(WaitUntil([&] { return focused() == a.to; }, 3000), std::string("arrow to ") + a.to + ": " + focused());
      CHECK_MSG(WaitUntil([&] { return SendMessageW(Control(a.to), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 3000),
                std::string(a.to) + " not checked");
    }
    Screenshot(w, L"lookup-radio-by-arrows");
    Tap(VK_TAB);
    CHECK_MSG(WaitUntil([&] { return focused() == "grid"; }, 3000), std::string("Tab from the buttons: ") + focused());
    Tap(VK_TAB, {VK_SHIFT});
    CHECK_MSG(WaitUntil([&] { return focused() == "RadioIdentico"; }, 3000), "Shift+Tab into the buttons: " + focused());
    Tap(VK_UP);  // back to "Minúsculas"
    CHECK(WaitUntil([&] { return SendMessageW(Control("RadioMinuscula"), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 3000));

    // The search box's context menu, then the keys.
    // (Closed by Esc only: Wine moves no pointer while its menu is open, so real input cannot click
    // beside it.)
    for (bool by_esc : {true}) {
      const std::string how = by_esc ? "menu closed by Esc" : "menu closed by a click";
      ClickAt(Middle(word));
      REQUIRE(WaitUntil([&] { return Focus() == word; }));
      SendMessageW(word, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
      RightClickAt(Middle(word));
      REQUIRE_MSG(WaitUntil([] { return OpenPopupMenu() != nullptr; }), how + ": no context menu");
      if (by_esc) {
        Screenshot(w, L"lookup-search-box-menu");
        Tap(VK_ESCAPE);
      } else {
        ClickAt(Middle(word));  // Wine moves no pointer while its menu is open: a click on the menu's corner
      }
      if (!WaitUntil([] { return OpenPopupMenu() == nullptr; })) Tap(VK_ESCAPE);  // not left open for the next case
      REQUIRE_MSG(WaitUntil([] { return OpenPopupMenu() == nullptr; }), how + ": the menu stayed");
      REQUIRE_MSG(IsWindowVisible(w), how + ": the dialog closed");
      ClickAt(Middle(word));
      REQUIRE(WaitUntil([&] { return Focus() == word; }));
      Type(L"ch");
      CHECK_MSG(WaitUntil([&] { return TextOf(word) == L"ch"; }, 2000), how + ": the search box shows " + Utf8(TextOf(word)));
      const wchar_t* radio = by_esc ? L"RadioIdentico" : L"RadioMaiuscula";
      Tap(by_esc ? 'I' : 'M', {VK_MENU});
      CHECK_MSG(WaitUntil([&] { return SendMessageW(Control(Utf8(radio).c_str()), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 2000),
                how + ": the first Alt+" + (by_esc ? "I" : "M") + " checked nothing");
      CHECK_MSG(IsWindowVisible(w), how + ": the dialog closed");
    }
    Tap('M', {VK_MENU});  // "Maiúsculas" again, as the dialog starts
    CHECK(WaitUntil([&] { return SendMessageW(Control("RadioMaiuscula"), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 2000));
    SendMessageW(word, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    Screenshot(w, L"lookup-after-menus");
    ClickToolButton(g_multiple->window(), "B_OK");
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_EQ(Texts(result), std::string("{UE}"));
}

// What the user chooses in the window is what the search uses: the letter case "Idêntico" by a
// click (exact "L" finds only "Lista Geral", which confirms itself; upper case would find Chile
// too); then "Iniciado" and the column "Destino" from their lists by the keyboard (exact "CH" at
// the start: no description, two codes).
void ChoicesInTheWindowReachTheSearch() {
  F_PesquisaGlobal7Report->Word_Search.Text.clear();
  auto confirmed = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    REQUIRE(WaitUntil([] { return Focus() == Control("Word_Search"); }));
    Type(L"L");
    CHECK(WaitUntil([] { return TextOf(Control("Word_Search")) == L"L"; }));
    ClickAt(Middle(Control("RadioIdentico")));
    REQUIRE(WaitUntil([] { return SendMessageW(Control("RadioIdentico"), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    Tap(VK_F3);
    CHECK_MSG(WaitUntil([&] { return !IsWindowVisible(w); }), std::to_string(Rows(grid)) + " rows");
  });
  CHECK_EQ(Texts(confirmed), std::string("{LST}"));

  F_PesquisaGlobal7Report->Word_Search.Text.clear();
  auto cancelled = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    CHECK(SendMessageW(Control("RadioIdentico"), BM_GETCHECK, 0, 0) == BST_CHECKED);  // kept from the last search
    auto choose_first = [](const char* name) {
      HWND list = Control(name);
      ClickAt(Middle(list));
      REQUIRE_MSG(WaitUntil([&] { return SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) != 0; }), name);
      Tap(VK_HOME);
      Tap(VK_RETURN);  // in the open list: closes it with the choice
      REQUIRE_MSG(WaitUntil([&] { return SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) == 0; }), name);
    };
    choose_first("ComboBox2");
    CHECK_EQ(TextOf(Control("ComboBox2")), std::wstring(L"Iniciado"));
    ClickAt(Middle(Control("Word_Search")));
    REQUIRE(WaitUntil([] { return Focus() == Control("Word_Search"); }));
    Type(L"CH");
    CHECK(WaitUntil([] { return TextOf(Control("Word_Search")) == L"CH"; }));
    Tap(VK_F3);
    CHECK_MSG(WaitUntil([&] { return Rows(grid) == 0; }), std::to_string(Rows(grid)) + " rows by Descrição");
    choose_first("ComboBox1");
    CHECK_EQ(TextOf(Control("ComboBox1")), std::wstring(L"Destino"));
    Tap(VK_F3);
    REQUIRE_MSG(WaitUntil([&] { return Rows(grid) == 2; }), std::to_string(Rows(grid)) + " rows by Destino");
    CHECK_EQ(ListViewCell(grid, 0, 1), std::wstring(L"CHN"));
    CHECK_EQ(ListViewCell(grid, 1, 1), std::wstring(L"CHL"));
    ClickAt(Middle(Control("RadioMaiuscula")));  // as the dialog starts, for the cases after this one
    CHECK(WaitUntil([] { return SendMessageW(Control("RadioMaiuscula"), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    ClickToolButton(g_multiple->window(), "B_Cancela");
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK(!cancelled);
  F_PesquisaGlobal7Report->Word_Search.Text.clear();
}

// After the error box the focus is back in the search box, where F3 was pressed.
void KeyboardFocusBackAfterTheErrorBox() {
  F_PesquisaGlobal7Report->Word_Search.Text.clear();
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    HWND word = Control("Word_Search");
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    REQUIRE(WaitUntil([&] { return Focus() == word; }));
    RenameTable("TARVO_PEC.DESTINO_ABATE", "TARVO_PEC.DESTINO_ABATE_X");
    Tap(VK_F3);
    HWND box = nullptr;
    const bool shown = WaitUntil([&] { return (box = FindDialog()) != nullptr; });
    if (shown) {
      Foreground(box);
      Tap(VK_RETURN);
      CHECK(WaitUntil([] { return FindDialog() == nullptr; }));
    }
    RenameTable("TARVO_PEC.DESTINO_ABATE_X", "TARVO_PEC.DESTINO_ABATE");
    REQUIRE_MSG(shown, "no error box");
    CHECK_MSG(WaitUntil([&] { return Focus() == word; }, 3000), "after the error box the focus is not in the search box");
    Screenshot(w, L"lookup-focus-after-error");
    Type(L"eu");  // the keys go to the search box without a click
    CHECK_MSG(WaitUntil([&] { return TextOf(word) == L"eu"; }, 2000), "the search box shows " + Utf8(TextOf(word)));
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_EQ(Texts(result), std::string("nothing"));
}

// 50,000 rows: the window opens and goes to the last row at once (virtual list view). Prints the
// time from Open to the visible window and to the last row on screen.
void FiftyThousandRows() {
  F_PesquisaGlobal7Report->Word_Search.Text.clear();
  auto start = std::chrono::steady_clock::now();
  double shown_ms = 0, end_ms = 0;
  auto result = OpenReport(
      "SELECT 0 SEL, G.CODIGO \"Código\", G.NOME \"Nome\" FROM TARVO_PEC.TESTE_GRANDE G ORDER BY G.CODIGO",
      [&](HWND w) {
        shown_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        HWND grid = g_multiple->Grid();
        REQUIRE_MSG(WaitUntil([&] { return Rows(grid) == 50000; }), std::to_string(Rows(grid)));
        REQUIRE(WaitUntil([] { return Focus() == Control("Word_Search"); }));
        ClickAt(CellPoint(grid, 0, 1));
        auto t0 = std::chrono::steady_clock::now();
        Tap(VK_END);
        CHECK(WaitUntil([&] { return Current(grid) == 49999; }));
        end_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        CHECK_EQ(ListViewCell(grid, 49999, 1), std::wstring(L"50000"));
        Screenshot(w, L"lookup-50000-rows-end");
        Tap(VK_SPACE);
        CHECK(WaitUntil([&] { return Ticked(grid, 49999); }));
        Tap(VK_RETURN);
        CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
      });
  CHECK_EQ(Texts(result), std::string("{50000}"));
  std::printf("50,000 rows: window shown %.0f ms after Open (statement, load, best fit), End key to the last row %.0f ms\n",
              shown_ms, end_ms);
}

// The single-selection dialog: a click on a column title orders by it; Enter returns the value of
// the current row with its type.
void SingleSelectionTitleClickAndEnter() {
  db::Value value;
  value = RunOpen(
      *g_single,
      [] {
        return lookup::F_PesquisaGlobal7->Open(
            "SELECT DA.ID_DESTINO_ABATE, DA.SIGLA \"Sigla\", DA.DESCRICAO \"Descrição\" FROM TARVO_PEC.DESTINO_ABATE DA",
            1, 3, 3, lookup::pgStyle::pgWordSearch, "Sigla");
      },
      [](HWND w) {
        HWND grid = g_single->Grid();
        REQUIRE_MSG(WaitUntil([&] { return Rows(grid) == 7; }), std::to_string(Rows(grid)));
        // The row indicator first, without a title; then the statement's columns.
        CHECK_EQ(Header(grid, 0), std::wstring());
        CHECK(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 0, 0) < 20);
        CHECK_EQ(Header(grid, 2), std::wstring(L"Sigla"));
        CHECK_EQ(ListViewCell(grid, 0, 2), std::wstring(L"CHL"));  // ordered by Sigla
        Screenshot(w, L"lookup-single");
        RECT header_rect{};
        HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
        SendMessageW(header, HDM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&header_rect));
        POINT p{(header_rect.left + header_rect.right) / 2, (header_rect.top + header_rect.bottom) / 2};
        ClientToScreen(header, &p);
        ClickAt(p);
        CHECK_MSG(WaitUntil([&] { return ListViewCell(grid, 0, 3) == L"Chile"; }), Utf8(ListViewCell(grid, 0, 3)));
        Screenshot(w, L"lookup-single-ordered-by-description");
        ClickAt(CellPoint(grid, 1, 1));
        CHECK(WaitUntil([&] { return Current(grid) == 1; }));
        Tap(VK_RETURN);
        CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
      });
  CHECK_EQ(value.AsString(), std::string("2"));  // China
}

// The single-selection dialog without its search (pgSingle): no search panel, F3 does nothing
// (the word left from before would find one row and confirm it), Enter in the grid confirms.
void SingleStyleF3DoesNothing() {
  lookup::F_PesquisaGlobal7->Word_Search.Text = "china";
  db::Value value = RunOpen(
      *g_single,
      [] {
        return lookup::F_PesquisaGlobal7->Open(
            "SELECT DA.ID_DESTINO_ABATE, DA.SIGLA \"Sigla\", DA.DESCRICAO \"Descrição\" FROM TARVO_PEC.DESTINO_ABATE DA",
            2, 3, 3, lookup::pgStyle::pgSingle, "Sigla");
      },
      [](HWND w) {
        HWND grid = g_single->Grid();
        REQUIRE(WaitUntil([&] { return Rows(grid) == 7; }));
        CHECK(!IsWindowVisible(g_single->window().Control("Panel1")));
        // Without the search neither Localizar nor the unused Tabela shows; OK and Cancela do.
        CHECK(!ToolButtonShown(*g_single, "B_Localiza") && !ToolButtonShown(*g_single, "B_Tabela"));
        CHECK(ToolButtonShown(*g_single, "B_OK") && ToolButtonShown(*g_single, "B_Cancela"));
        REQUIRE(WaitUntil([&] { return Focus() == grid; }));
        Tap(VK_F3);
        Sleep(500);
        CHECK(IsWindowVisible(w));
        CHECK_EQ(Rows(grid), 7);
        Screenshot(w, L"lookup-single-style");
        Tap(VK_DOWN);
        CHECK(WaitUntil([&] { return Current(grid) == 1; }));
        Tap(VK_RETURN);
        CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
      });
  CHECK_EQ(value.AsString(), std::string("CHN"));
}

// The selection bar's glyph buttons by the mouse: all ticked, inverted (none), all ticked again,
// none; their hints; the tool bar's glyphs beside. Row order of the result as always.
void SelectionBarGlyphButtons() {
  F_PesquisaGlobal7Report->Word_Search.Text.clear();
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    auto ticks = [&] {
      std::string t;
      for (int r = 0; r < Rows(grid); ++r) t += Ticked(grid, r) ? '1' : '0';
      return t;
    };
    // Each button is a small bar of its own, its glyph filling most of it, no caption.
    for (const char* name : {"b_SelecionarTodos", "b_DesmarcarTodos", "b_InverterSelecao"}) {
      RECT r{};
      GetWindowRect(Control(name), &r);
      CHECK_MSG(r.right - r.left <= 30 && r.bottom - r.top >= 20, name);
    }
    ClickAt(Middle(Control("b_SelecionarTodos")));
    CHECK_MSG(WaitUntil([&] { return ticks() == "11111"; }), ticks());
    Screenshot(w, L"lookup-select-all");
    ClickAt(Middle(Control("b_InverterSelecao")));
    CHECK_MSG(WaitUntil([&] { return ticks() == "00000"; }), ticks());
    ClickAt(CheckBoxPoint(grid, 1));
    CHECK_MSG(WaitUntil([&] { return ticks() == "01000"; }), ticks());
    ClickAt(Middle(Control("b_InverterSelecao")));
    CHECK_MSG(WaitUntil([&] { return ticks() == "10111"; }), ticks());
    Screenshot(w, L"lookup-inverted");
    ClickAt(Middle(Control("b_DesmarcarTodos")));
    CHECK_MSG(WaitUntil([&] { return ticks() == "00000"; }), ticks());
    ClickAt(Middle(Control("b_InverterSelecao")));
    CHECK_MSG(WaitUntil([&] { return ticks() == "11111"; }), ticks());
    ClickAt(CheckBoxPoint(grid, 0));
    CHECK_MSG(WaitUntil([&] { return ticks() == "01111"; }), ticks());
    Tap(VK_RETURN);
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_MSG(result && result->size() == 4 && result->front() != "UE", Texts(result));
}

// The height of the pixels of one colour in a screen rectangle (0 when none).
int ColourHeight(RECT r, const std::function<bool(int red, int green, int blue)>& test) {
  const std::vector<DWORD> px = Capture(r);
  const int w = r.right - r.left;
  int top = -1, bottom = -1;
  for (std::size_t i = 0; i < px.size(); ++i) {
    const DWORD p = px[i];
    if (!test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) continue;
    const int y = static_cast<int>(i) / w;
    if (top < 0) top = y;
    bottom = y;
  }
  return top < 0 ? 0 : bottom - top + 1;
}

// The tool-bar glyphs are drawn at the screen's dpi: the OK tick, the Cancela cross and the
// selection bar's ticks as tall as on glyphs of their size at this dpi (12 and 17 pixels at
// 96 dpi, twice that at 192), not on the 16 pixels of a standard tool bar.
void ToolBarGlyphsDrawnAtTheScreensDpi() {
  F_PesquisaGlobal7Report->Word_Search.Text.clear();
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    const int dpi = ScreenDpi();
    REQUIRE(WaitUntil([&] { return Rows(g_multiple->Grid()) == 5; }));
    Sleep(300);
    auto green = [](int r, int g, int b) { return g > 110 && r < 60 && b < 60; };
    auto red = [](int r, int g, int b) { return r > 170 && g < 60 && b < 60; };
    // The marks' heights on the glyphs' 24-unit grid: the tick and the cross span 14 units plus
    // their 3.5-unit pen, the two ticks of "SelectAll" 15 units plus their 2.4-unit pen.
    struct Glyph {
      const char* button;
      int size;        // the glyph's size at 96 dpi
      double share;    // of it, the coloured mark's height
      bool (*colour)(int, int, int);
    } glyphs[] = {
        {"B_OK", 12, 17.5 / 24, +green},
        {"B_Cancela", 12, 17.5 / 24, +red},
        {"b_SelecionarTodos", 17, 17.4 / 24, +green},
    };
    for (const Glyph& g : glyphs) {
      RECT r{};
      HWND bar = nullptr;
      if (!g_multiple->window().ToolButtonRect(g.button, &bar, &r)) {
        GetWindowRect(Control(g.button), &r);
      } else {
        MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
      }
      const int want = static_cast<int>(MulDiv(g.size, dpi, 96) * g.share + 0.5);
      const int got = ColourHeight(r, g.colour);
      CHECK_MSG(got >= want - 2 && got <= want + 2, std::string(g.button) + ": mark " + std::to_string(got) +
                                                        " pixels high, " + std::to_string(want) + " wanted at " +
                                                        std::to_string(dpi) + " dpi");
    }
    Screenshot(w, (L"lookup-glyphs-" + std::to_wstring(dpi) + L"dpi").c_str());
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK(!result);
}

// The window is sized by its frame: the grid follows it, the tool bar, the search panel and the
// selection bar keep their heights, the letter-case buttons stay at the right edge; the columns
// of an automatic width share the new width. Sized back, everything is where it was.
void SizedWindowGridFollows() {
  F_PesquisaGlobal7Report->Word_Search.Text.clear();
  auto result = OpenReport(reports::SqlPesquisaDestinos(), [](HWND w) {
    HWND grid = g_multiple->Grid();
    REQUIRE(WaitUntil([&] { return Rows(grid) == 5; }));
    CHECK((GetWindowLongPtrW(w, GWL_STYLE) & WS_THICKFRAME) != 0);
    auto client_of = [&](HWND h) {
      RECT r{};
      GetWindowRect(h, &r);
      MapWindowPoints(HWND_DESKTOP, w, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    RECT client{};
    GetClientRect(w, &client);
    const RECT grid0 = client_of(grid), bar0 = client_of(Control("pnlMultiplasSelecao")),
               radio0 = client_of(Control("RadioMaiuscula")), word0 = client_of(Control("Word_Search"));
    const int column0 = static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 1, 0));
    RECT frame{};
    GetWindowRect(w, &frame);
    // The bottom right corner of the frame dragged with the mouse, 200 to the right and 150 down.
    Drag({frame.right - 2, frame.bottom - 2}, {frame.right - 2 + 200, frame.bottom - 2 + 150});
    RECT client1{};
    CHECK(WaitUntil([&] {
      GetClientRect(w, &client1);
      return client1.right == client.right + 200 && client1.bottom == client.bottom + 150;
    }));
    CHECK(WaitUntil([&] { return client_of(grid).bottom == grid0.bottom + 150; }));
    const RECT grid1 = client_of(grid), bar1 = client_of(Control("pnlMultiplasSelecao")),
               radio1 = client_of(Control("RadioMaiuscula")), word1 = client_of(Control("Word_Search"));
    CHECK_EQ(grid1.top, grid0.top);
    CHECK_EQ(grid1.right, grid0.right + 200);
    CHECK_EQ(bar1.top, bar0.top + 150);
    CHECK_EQ(bar1.bottom - bar1.top, bar0.bottom - bar0.top);
    CHECK_EQ(bar1.right, client1.right);
    CHECK_EQ(radio1.left, radio0.left + 200);
    CHECK_EQ(word1.left, word0.left);
    CHECK_MSG(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 1, 0) >= column0 + 90,
              std::to_string(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 1, 0)) + " vs " + std::to_string(column0));
    Screenshot(w, L"lookup-sized-larger");
    SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CHECK(WaitUntil([&] { return client_of(grid).bottom == grid0.bottom; }));
    CHECK_EQ(client_of(Control("RadioMaiuscula")).left, radio0.left);
    CHECK_EQ(client_of(Control("pnlMultiplasSelecao")).top, bar0.top);
    // Not smaller than its designed width: the search row and the letter-case buttons side by side.
    SetWindowPos(w, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Sleep(200);
    RECT small{};
    GetClientRect(w, &small);
    CHECK_MSG(small.right >= client.right, std::to_string(small.right));
    CHECK(client_of(Control("RadioMaiuscula")).left >= client_of(Control("Word_Search")).right);
    SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(w); }));
  });
  CHECK_EQ(Texts(result), std::string("nothing"));
}

const TestCase kCases[] = {
    {"QualificationsTickedWithMouseAndKeyboard", QualificationsTickedWithMouseAndKeyboard},
    {"WordEnterTicksAndOk", WordEnterTicksAndOk},
    {"ChambersDoubleClick", ChambersDoubleClick},
    {"LotsEscReturnsNothing", LotsEscReturnsNothing},
    {"F3SearchesAndOneRowConfirms", F3SearchesAndOneRowConfirms},
    {"FailingStatementShowsTheServersMessage", FailingStatementShowsTheServersMessage},
    {"FiftyThousandRows", FiftyThousandRows},
    {"SingleSelectionTitleClickAndEnter", SingleSelectionTitleClickAndEnter},
    {"SingleStyleF3DoesNothing", SingleStyleF3DoesNothing},
    {"SelectionBarGlyphButtons", SelectionBarGlyphButtons},
    {"SizedWindowGridFollows", SizedWindowGridFollows},
    {"ToolBarGlyphsDrawnAtTheScreensDpi", ToolBarGlyphsDrawnAtTheScreensDpi},
    {"KeyboardListsTabOrderAndMenus", KeyboardListsTabOrderAndMenus},
    {"KeyboardFocusBackAfterTheErrorBox", KeyboardFocusBackAfterTheErrorBox},
    {"ChoicesInTheWindowReachTheSearch", ChoicesInTheWindowReachTheSearch},
};

// The suite database with a demo day and a large table for the virtual grid.
std::filesystem::path PrepareDatabase() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::filesystem::path folder = std::filesystem::path(temp) / ("r08-lookup-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  g_database = (folder / "suite.db").string();
  suite::DemoOptions options;
  options.animals = 600;
  g_day = suite::CreateDemoDatabase(g_database, kUser, kPassword, options, kRolePassword).day.date;
  sqlite3* db = nullptr;
  sqlite3_open(g_database.c_str(), &db);
  char* error = nullptr;
  int rc = sqlite3_exec(db,
                        "CREATE TABLE \"TARVO_PEC.TESTE_GRANDE\" (CODIGO INTEGER, NOME TEXT);"
                        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 50000)"
                        " INSERT INTO \"TARVO_PEC.TESTE_GRANDE\" SELECT I, 'Linha número ' || I FROM N;",
                        nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("large table: " + message);
  return folder;
}

// ---- the benchmark -------------------------------------------------------------------------------

struct BenchFigures {
  double shown = 0, painted = 0, search = 0;
  int rows = 0, found = 0;
};

// The time from Open to the visible window and to its first painting (nothing left to paint), and
// from Enter in the search box (word "china") to the found rows painted; then Esc.
struct BenchRun {
  std::chrono::steady_clock::time_point start;
  BenchFigures f;
  HWND window = nullptr;
};

DWORD WINAPI BenchDriver(LPVOID p) {
  using Clock = std::chrono::steady_clock;
  auto* run = static_cast<BenchRun*>(p);
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  HWND w = run->window, grid = g_multiple->Grid();
  auto painted = [&] { return !GetUpdateRect(w, nullptr, FALSE) && !GetUpdateRect(grid, nullptr, FALSE); };
  auto until = [](const std::function<bool()>& condition) {
    for (int i = 0; i < 600000 && !condition(); ++i) Sleep(1);
  };
  until([&] { return IsWindowVisible(w) != FALSE; });
  run->f.shown = ms(run->start, Clock::now());
  until(painted);
  run->f.painted = ms(run->start, Clock::now());
  run->f.rows = Rows(grid);
  Foreground(w);
  WaitUntil([] { return Focus() == Control("Word_Search"); });
  Type(L"china");
  WaitUntil([] { return TextOf(Control("Word_Search")) == L"china"; });
  Sleep(200);
  const int before = Rows(grid);
  INPUT enter{};
  enter.type = INPUT_KEYBOARD;
  enter.ki.wVk = VK_RETURN;
  enter.ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC));
  auto t0 = Clock::now();
  SendInput(1, &enter, sizeof enter);
  until([&] { return Rows(grid) != before; });
  until(painted);
  run->f.search = ms(t0, Clock::now());
  run->f.found = Rows(grid);
  SendKey(VK_RETURN, true);
  Tap(VK_ESCAPE);
  if (!WaitUntil([&] { return !IsWindowVisible(w); })) PostMessageW(w, WM_CLOSE, 0, 0);
  return 0;
}

int Bench(const std::vector<int>& sizes) {
  const std::string narrow =
      "SELECT 0 SEL, DA.SIGLA \"Destino\", DA.DESCRICAO \"Descrição\", DA.ATIVO"
      " FROM TARVO_PEC.DESTINO_ABATE DA WHERE DA.TIPO_DESTINO = 'B' ORDER BY DA.PRIORIDADE";
  const std::string wide =
      "SELECT 0 SEL, DA.SIGLA \"Destino\", DA.DESCRICAO \"Descrição\", DA.PRIORIDADE \"Prioridade\","
      " DA.TIPO_DESTINO \"Tipo\", DA.ATIVO FROM TARVO_PEC.DESTINO_ABATE DA WHERE DA.TIPO_DESTINO = 'B'"
      " ORDER BY DA.PRIORIDADE";
  std::printf("%-31s %-7s %-7s %-7s %-12s %-14s %-10s\n", "dialog", "rows", "shown", "found", "shown ms",
              "first paint ms", "search ms");
  for (int n : sizes) {
    // Qualification rows of type 'B' in place of the last run's.
    suite::QualificationRows qualifications;
    qualifications.count = n;
    qualifications.first_id = 100000;
    qualifications.type = "B";
    qualifications.replace_type = true;
    suite::AddQualificationRows(g_database, qualifications);
    for (const std::string* sql : {&narrow, &wide}) {
      std::vector<BenchFigures> runs;
      for (int i = 0; i < 3; ++i) {
        BenchRun run;
        run.window = g_multiple->window().hwnd();
        F_PesquisaGlobal7Report->Word_Search.Text.clear();
        F_PesquisaGlobal7Report->parametrosPesquisa.Sql = *sql;
        F_PesquisaGlobal7Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
        HANDLE thread = CreateThread(nullptr, 0, BenchDriver, &run, 0, nullptr);
        run.start = std::chrono::steady_clock::now();
        F_PesquisaGlobal7Report->Open();
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        runs.push_back(run.f);
      }
      std::sort(runs.begin(), runs.end(), [](const BenchFigures& a, const BenchFigures& b) { return a.painted < b.painted; });
      const BenchFigures& m = runs[1];
      std::printf("%-31s %-7d %-7d %-7d %-12.1f %-14.1f %-10.1f\n",
                  sql == &narrow ? "multi, 3 columns (auto width)" : "multi, 5 columns (best fit)", n, m.rows, m.found,
                  m.shown, m.painted, m.search);
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace
}  // namespace r08::wintest

int wmain(int argc, wchar_t** argv) {
  using namespace r08;
  using namespace r08::wintest;
  const bool bench = argc > 1 && std::wstring(argv[1]) == L"--bench";
  g_out = argc > 1 && !bench ? argv[1] : L".";
  g_ui_thread = GetCurrentThreadId();
  int status = 1;
  try {
    std::filesystem::path folder = PrepareDatabase();
    db::sqlite::RegisterEmbeddedServer(suite::SuiteSessionSetup());
    data::TGlobal_Library library;
    data::ModuleSettings settings;
    settings.role_password = kRolePassword;
    data::ConnectWithSettingsText(library, settings, data::ConnectionSettingsText(g_database, kUser, kPassword, "1"));
    std::string program = (folder / "program").string() + "\\";
    std::filesystem::create_directories(folder / "program");
    library.program_folder = [program] { return program; };
    data::Global_Library = &library;
    lookup::CreateSearchDialogs(library);
    {
      Application app(GetModuleHandleW(nullptr));
      g_app = &app;
      lookup::SearchWindowView single(app, *lookup::F_PesquisaGlobal7);
      lookup::SearchWindowView multiple(app, *F_PesquisaGlobal7Report);
      g_single = &single;
      g_multiple = &multiple;
      if (bench) {
        std::vector<int> sizes;
        for (int i = 2; i < argc; ++i) sizes.push_back(_wtoi(argv[i]));
        if (sizes.empty()) sizes = {1000, 10000, 50000};
        status = Bench(sizes);
      } else {
        status = RunTests(kCases);
      }
      g_single = g_multiple = nullptr;
    }
    lookup::FreeSearchDialogs();
    data::Global_Library = nullptr;
  } catch (const std::exception& e) {
    std::printf("set-up failed: %s\n", e.what());
    return 1;
  }
  return status;
}
