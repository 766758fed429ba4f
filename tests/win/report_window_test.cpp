// The report entry inside a host: r08_report_window_test.exe loads R08Camaras.dll from its own
// folder, connects it to a demo day with DBSyncXE and SetEmpresa, opens the report window through
// Ex_F_RMapeamentoCamaraResfriamentoV6 and drives it with real keyboard and mouse input from a
// second thread, the way a person at the plant would, while this thread runs the host's plain
// message loop (or sits in the module's modal loop). It knows the module only through its exports
// and what the screen shows: windows are found by caption, controls by their place.
//
// Usage: r08_report_window_test.exe <folder> <demo database ini> [--cycles N]
// The folder holds the DLL; the test writes R08Camaras.ini beside it (statement trace, printing
// into a folder, the embedded server's clock offset) and saves its screenshots there.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/win/harness.h"
#include "tests/win/process_usage.h"
#include "tests/win/real_input.h"

namespace r08::wintest {
namespace {

const wchar_t kCaption[] = L"R08 - Mapeamento de Câmaras de Resfriamento";
const wchar_t kPreviewCaption[] = L"Visualização";
const wchar_t kLookupCaption[] = L"Pesquisa ";

struct Settings {
  std::wstring folder;  // Windows path, no trailing backslash
  std::string connection;
  std::string database;  // the demo database's path, as its ini names it
  std::wstring role_password;
};
Settings g;

std::wstring In(const wchar_t* name) { return g.folder + L"\\" + name; }

// The demo ini names the database by its Linux path; under Wine drive Z: is the Linux root.
std::wstring WindowsPathOf(std::wstring path) {
  if (path.empty() || path[0] != L'/') return path;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return L"Z:" + path;
}

// R08Camaras.ini beside the DLL: the embedded engine, the role password, a statement trace,
// printing into a folder (or, without `print_to_folder`, to a printer chosen in the print dialog),
// and the server clock `offset_hours` away from the machine's.
void WriteIni(double offset_hours, bool print_to_folder) {
  const std::wstring ini = In(L"R08Camaras.ini");
  DeleteFileW(ini.c_str());
  auto put = [&](const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    if (!WritePrivateProfileStringW(section, key, value.c_str(), ini.c_str()))
      throw std::runtime_error("cannot write " + Utf8(ini));
  };
  put(L"Database", L"Backend", L"sqlite");
  put(L"Database", L"RolePasswordProtected", Wide(ProtectRolePassword(Utf8(g.role_password))));
  put(L"Database", L"Trace", In(L"trace.log"));
  wchar_t hours[32];
  std::swprintf(hours, 32, L"%g", offset_hours);
  if (offset_hours != 0) put(L"Database", L"ServerClockOffsetHours", hours);
  CreateDirectoryW(In(L"printed").c_str(), nullptr);
  if (print_to_folder) put(L"Printer", L"PrintToFolder", In(L"printed"));
}

// The module loaded, connected and given its company; LibExit and FreeLibrary at the end.
class Module {
 public:
  explicit Module(double clock_offset_hours = 0, bool print_to_folder = true)
      : exports_(Prepared(clock_offset_hours, print_to_folder)) {
    exports_.Connect(g.connection, 1);
  }

  // The entry with EDX = flag; a structured exception it raises is returned described.
  std::string Entry(int edx) { return exports_.Entry(0x5A5A5A5A, edx); }
  void LibExit() { exports_.LibExit(); }

 private:
  // The settings file written and the trace cleared; the DLL's path.
  static std::wstring Prepared(double clock_offset_hours, bool print_to_folder) {
    WriteIni(clock_offset_hours, print_to_folder);
    DeleteFileW(In(L"trace.log").c_str());
    return In(L"R08Camaras.dll");
  }

  ModuleExports exports_;
};

// ---- the host's side: this thread calls the entry, then runs a plain message loop ----------------

struct Driver {
  std::function<void()> script;
};

DWORD WINAPI DriverThread(LPVOID p) {
  auto* d = static_cast<Driver*>(p);
  try {
    d->script();
  } catch (const CaseAborted&) {
  } catch (const std::exception& e) {
    RecordFailure(__FILE__, __LINE__, std::string("driver: ") + e.what());
  }
  return 0;
}

// Runs `call` on this thread (it may sit in a modal loop) while `script` drives the windows from a
// second thread; afterwards handles messages, as a host's loop does, until the script has ended.
void Drive(const std::function<void()>& call, std::function<void()> script) {
  Driver d{std::move(script)};
  HANDLE thread = CreateThread(nullptr, 0, DriverThread, &d, 0, nullptr);
  call();
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 300000) {
    DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, 1000, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) RecordFailure(__FILE__, __LINE__, "the driver never ended");
  CloseHandle(thread);
}

// ---- finding things on the screen ------------------------------------------------------------------

struct Found {
  const wchar_t* caption;
  bool visible_only;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectTop(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  if (f->visible_only && !IsWindowVisible(hwnd)) return TRUE;
  if (TextOf(hwnd) == f->caption) f->windows.push_back(hwnd);
  return TRUE;
}

// The UI thread's top-level windows with that caption.
std::vector<HWND> Windows(const wchar_t* caption, bool visible_only = true) {
  Found f{caption, visible_only, {}};
  EnumThreadWindows(g_ui_thread, CollectTop, reinterpret_cast<LPARAM>(&f));
  return f.windows;
}

HWND WaitWindow(const wchar_t* caption, int ms = 20000) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        std::vector<HWND> w = Windows(caption);
        found = w.empty() ? nullptr : w.back();
        return found != nullptr;
      },
      ms);
  return found;
}

struct ChildSearch {
  HWND top;
  int x, y;
  const wchar_t* cls;
  HWND found = nullptr;
};

BOOL CALLBACK FindChildAt(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<ChildSearch*>(lp);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (s->cls && _wcsicmp(cls, s->cls) != 0) return TRUE;
  RECT r;
  GetWindowRect(hwnd, &r);
  POINT p{r.left, r.top};
  ScreenToClient(s->top, &p);
  if (std::abs(p.x - s->x) <= 2 && std::abs(p.y - s->y) <= 2) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The screen's dots per inch (the window scales its 96-dpi places by it).
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int Scaled(int pixels) {
  static const int dpi = ScreenDpi();
  return (pixels * dpi + 48) / 96;
}

// The control of that class whose top left corner lies at (x, y) of the window's client area,
// given at 96 dpi.
HWND ChildAt(HWND top, int x, int y, const wchar_t* cls) {
  ChildSearch s{top, Scaled(x), Scaled(y), cls};
  EnumChildWindows(top, FindChildAt, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

struct TextSearch {
  std::wregex pattern;
  HWND found = nullptr;
};

BOOL CALLBACK FindChildText(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<TextSearch*>(lp);
  if (std::regex_match(TextOf(hwnd), s->pattern)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND ChildWithText(HWND top, const std::wstring& pattern) {
  TextSearch s{std::wregex(pattern)};
  EnumChildWindows(top, FindChildText, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

BOOL CALLBACK FindListView(HWND hwnd, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (_wcsicmp(cls, WC_LISTVIEWW) != 0) return TRUE;
  *reinterpret_cast<HWND*>(lp) = hwnd;
  return FALSE;
}

POINT Middle(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Clicks the tool-bar button with that caption, in any tool bar of the window.
struct ButtonSearch {
  std::wstring caption;
  HWND bar = nullptr;
  RECT rect{};
};

BOOL CALLBACK FindButton(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<ButtonSearch*>(lp);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (_wcsicmp(cls, TOOLBARCLASSNAMEW) != 0) return TRUE;
  const int count = static_cast<int>(SendMessageW(hwnd, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    SendMessageW(hwnd, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    if (b.fsStyle & BTNS_SEP) continue;
    wchar_t text[128] = {};
    SendMessageW(hwnd, TB_GETBUTTONTEXTW, static_cast<WPARAM>(b.idCommand), reinterpret_cast<LPARAM>(text));
    if (s->caption == text) {
      s->bar = hwnd;
      SendMessageW(hwnd, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s->rect));
      return FALSE;
    }
  }
  return TRUE;
}

void ClickButton(HWND top, const wchar_t* caption) {
  ButtonSearch s{caption};
  EnumChildWindows(top, FindButton, reinterpret_cast<LPARAM>(&s));
  REQUIRE_MSG(s.bar, "no tool-bar button " + Utf8(caption));
  POINT p{(s.rect.left + s.rect.right) / 2, (s.rect.top + s.rect.bottom) / 2};
  ClientToScreen(s.bar, &p);
  ClickAt(p);
}

// ---- the report window's controls, by their places in the window ------------------------------------

struct Janela {
  HWND top;
  HWND Linha() const { return ChildAt(top, 115, 74, L"ComboBox"); }
  HWND Data() const { return ChildAt(top, 115, 100, L"Edit"); }
  HWND BotaoLote() const { return ChildAt(top, 198, 203, TOOLBARCLASSNAMEW); }
  HWND Destinos() const { return ChildAt(top, 115, 126, L"Edit"); }
  HWND Lote() const { return ChildAt(top, 115, 203, L"Edit"); }
  HWND Camara() const { return ChildAt(top, 115, 280, L"Edit"); }
  HWND BotaoCamara() const { return ChildAt(top, 199, 280, TOOLBARCLASSNAMEW); }
  HWND RotuloDestinos() const { return ChildAt(top, 223, 129, L"Static"); }
  HWND RotuloLote() const { return ChildAt(top, 223, 206, L"Static"); }
  HWND RotuloCamara() const { return ChildAt(top, 223, 283, L"Static"); }
  HWND ConformePara() const { return ChildAt(top, 115, 366, L"Button"); }
  HWND Assinaturas() const { return ChildAt(top, 115, 391, L"Button"); }
};

std::wstring DateText(int day, int month, int year) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%02d/%02d/%04d", day, month, year);
  return text;
}

bool IsDate(HWND editor, int day, int month, int year) { return TextOf(editor) == DateText(day, month, year); }

// Types a date into the date editor: clicked (which selects its text), then the eight digits,
// which fill day, month and year in turn.
void TypeDate(HWND editor, int day, int month, int year) {
  RECT r;
  GetWindowRect(editor, &r);
  ClickAt(POINT{r.left + Scaled(12), (r.top + r.bottom) / 2});
  REQUIRE(WaitUntil([&] { return Focus() == editor; }));
  Tap('A', {VK_CONTROL});
  std::wstring digits = DateText(day, month, year);
  digits.erase(std::remove(digits.begin(), digits.end(), L'/'), digits.end());
  Type(digits.c_str());
  REQUIRE_MSG(WaitUntil([&] { return IsDate(editor, day, month, year); }, 5000),
              "the date editor shows " + Utf8(TextOf(editor)));
}

// Replaces a memo's text by typed lines (Ctrl+Enter starts a new line: Enter moves on).
void TypeLines(HWND memo, const std::vector<std::wstring>& lines) {
  ClickAt(Middle(memo));
  REQUIRE(WaitUntil([&] { return Focus() == memo; }));
  Tap('A', {VK_CONTROL});
  Tap(VK_DELETE);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) Tap(VK_RETURN, {VK_CONTROL});
    Type(lines[i].c_str());
  }
  std::wstring expected;
  for (std::size_t i = 0; i < lines.size(); ++i) expected += (i ? L"\r\n" : L"") + lines[i];
  REQUIRE_MSG(WaitUntil([&] { return TextOf(memo) == expected; }, 5000), "the memo holds " + Utf8(TextOf(memo)));
}

// The standard message boxes: the dialog's caption and text, closed with Enter.
std::wstring TakeMessage(const wchar_t* screenshot, std::wstring* caption = nullptr, HWND* owner = nullptr) {
  HWND box = nullptr;
  WaitUntil([&] { return (box = FindDialog()) != nullptr; }, 20000);
  if (!box) return L"(no message box)";
  // The box's texts, " / " between them: the message is the last.
  std::wstring text = DialogText(box);
  const std::size_t last = text.rfind(L" / ");
  if (last != std::wstring::npos) text = text.substr(last + 3);
  if (caption) *caption = TextOf(box);
  if (owner) *owner = GetWindow(box, GW_OWNER);
  Screenshot(box, screenshot, 0);
  Foreground(box);
  Tap(VK_RETURN);
  WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
  return text;
}

std::string ReadTrace() {
  std::string text;
  ReadWholeFile(In(L"trace.log"), &text);
  return text;
}

// The values the trace shows written under a filter key since `from` (one bound row a line:
// "   [1] :CHAVE = 4 (Integer) :DADOS = 2 (Integer)").
std::vector<std::string> KeyValues(const std::string& trace, std::size_t from, int key) {
  std::vector<std::string> values;
  const std::regex row(R"(\s+\[\d+\] :CHAVE = (\d+) \(\w+\) :DADOS = '?(.*?)'? \(\w+\)\r?)");
  std::size_t at = from;
  while (at < trace.size()) {
    std::size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    std::smatch m;
    const std::string line = trace.substr(at, end - at);
    if (std::regex_match(line, m, row) && std::stoi(m[1]) == key) values.push_back(m[2]);
    at = end + 1;
  }
  return values;
}

// The printed pages recorded in the folder, and every text drawn on them.
struct Printed {
  int pages = 0;
  std::wstring text;
};

int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM lp) {
  if (record->iType == EMR_EXTTEXTOUTW) {
    const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + t->emrtext.offString);
    reinterpret_cast<std::wstring*>(lp)->append(chars, t->emrtext.nChars).append(L"\n");
  }
  return 1;
}

Printed ReadPrinted() {
  Printed p;
  for (int i = 1;; ++i) {
    wchar_t name[64];
    std::swprintf(name, 64, L"printed\\R08-page-%03d.emf", i);
    HENHMETAFILE emf = GetEnhMetaFileW(In(name).c_str());
    if (!emf) break;
    ++p.pages;
    EnumEnhMetaFile(nullptr, emf, CollectText, &p.text, nullptr);
    DeleteEnhMetaFile(emf);
  }
  return p;
}

void ClearPrinted() {
  for (int i = 1;; ++i) {
    wchar_t name[64];
    std::swprintf(name, 64, L"printed\\R08-page-%03d.emf", i);
    if (!DeleteFileW(In(name).c_str())) break;
  }
}

// The preview: waits for its last page count, returns it; screenshots page 1 and the last page.
int PreviewToTheEnd(const wchar_t* first_shot, const wchar_t* last_shot) {
  HWND preview = WaitWindow(kPreviewCaption, 30000);
  REQUIRE_MSG(preview, "the preview window never opened");
  HWND status = nullptr;
  std::wsmatch m;
  std::wstring text;
  const std::wregex final_status(L"P\u00e1gina 1 de (\\d+)");
  REQUIRE_MSG(WaitUntil(
                  [&] {
                    status = ChildWithText(preview, L"P\u00e1gina 1 de \\d+");
                    return status != nullptr;
                  },
                  60000),
              "no final page count in the preview's status");
  text = TextOf(status);
  REQUIRE(std::regex_match(text, m, final_status));
  const int pages = std::stoi(m[1]);
  Foreground(preview);
  if (first_shot) Screenshot(preview, first_shot);
  Tap(VK_END, {VK_CONTROL});
  const std::wstring last = L"P\u00e1gina " + std::to_wstring(pages) + L" de " + std::to_wstring(pages);
  CHECK_MSG(WaitUntil([&] { return TextOf(status) == last; }), "the status says " + Utf8(TextOf(status)));
  if (last_shot) Screenshot(preview, last_shot);
  Tap(VK_ESCAPE);
  CHECK_MSG(WaitUntil([&] { return !IsWindow(preview) || !IsWindowVisible(preview); }), "Esc left the preview open");
  return pages;
}

// ---- the cases -----------------------------------------------------------------------------------------

// The whole path of a person at the plant, in a non-modal window under the host's own loop.
void NonModalWindowFromLineToPrint() {
  Module module;
  std::string error;
  Drive([&] { error = module.Entry(0x0100); },  // the low byte of EDX is 0: not modal
        [&] {
          HWND top = WaitWindow(kCaption);
          REQUIRE_MSG(top, "the report window never showed");
          Janela j{top};
          Foreground(top);
          RECT client;
          GetClientRect(top, &client);
          CHECK_EQ(client.right, 508);
          CHECK_EQ(client.bottom, 435);
          REQUIRE(j.Linha() && j.Data() && j.Destinos() && j.Lote() && j.Camara());
          CHECK_EQ(TextOf(j.RotuloDestinos()), std::wstring(L"<Todas>"));
          CHECK_EQ(TextOf(j.ConformePara()), std::wstring(L"Exibir Conforme Para"));
          CHECK(SendMessageW(j.ConformePara(), BM_GETCHECK, 0, 0) == BST_CHECKED);
          CHECK(SendMessageW(j.Assinaturas(), BM_GETCHECK, 0, 0) == BST_UNCHECKED);
          // Today's date, the first line (the session company's) and the focus in the line list.
          SYSTEMTIME now;
          GetLocalTime(&now);
          CHECK(IsDate(j.Data(), now.wDay, now.wMonth, now.wYear));
          CHECK_EQ(SendMessageW(j.Linha(), CB_GETCURSEL, 0, 0), 0);
          CHECK_EQ(SendMessageW(j.Linha(), CB_GETCOUNT, 0, 0), 3);
          CHECK(WaitUntil([&] { return Focus() == j.Linha(); }));
          Screenshot(top, L"report-window-opened");

          // The second line, picked in the drop-down list.
          ClickAt(Middle(j.Linha()));
          REQUIRE(WaitUntil([&] { return SendMessageW(j.Linha(), CB_GETDROPPEDSTATE, 0, 0) != 0; }));
          Tap(VK_DOWN);
          Tap(VK_RETURN);
          CHECK(WaitUntil([&] { return SendMessageW(j.Linha(), CB_GETDROPPEDSTATE, 0, 0) == 0; }));
          CHECK_MSG(WaitUntil([&] { return SendMessageW(j.Linha(), CB_GETCURSEL, 0, 0) == 1; }),
                    "the list shows row " + std::to_string(SendMessageW(j.Linha(), CB_GETCURSEL, 0, 0)));
          TypeDate(j.Data(), 14, 12, 2026);
          // Two chambers, one with leading blanks; the label follows when the memo is left.
          TypeLines(j.Camara(), {L"401", L"  402"});
          CHECK_EQ(TextOf(j.RotuloCamara()), std::wstring(L"<Todas>"));
          Tap(VK_TAB);
          CHECK_MSG(WaitUntil([&] { return TextOf(j.RotuloCamara()).empty(); }),
                    "the chamber label says " + Utf8(TextOf(j.RotuloCamara())));

          // F3 in the lots memo: the search dialog over the lots of the line's company that day.
          ClickAt(Middle(j.Lote()));
          REQUIRE(WaitUntil([&] { return Focus() == j.Lote(); }));
          Tap(VK_F3, {VK_SHIFT});
          HWND dialog = WaitWindow(kLookupCaption);
          REQUIRE_MSG(dialog, "F3 opened no search dialog");
          HWND grid = nullptr;
          EnumChildWindows(dialog, FindListView, reinterpret_cast<LPARAM>(&grid));
          std::vector<std::wstring> chosen;
          REQUIRE(grid);
          REQUIRE(WaitUntil([&] { return SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) >= 3; }));
          auto tick_box = [&](int row) {
            RECT r{};
            r.left = LVIR_BOUNDS;
            SendMessageW(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
            for (int x = r.left; x < r.left + 40; ++x) {
              LVHITTESTINFO hit{};
              hit.pt = {x, (r.top + r.bottom) / 2};
              SendMessageW(grid, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
              if (hit.iItem == row && (hit.flags & LVHT_ONITEMSTATEICON)) {
                POINT p{x + 4, hit.pt.y};
                ClientToScreen(grid, &p);
                return p;
              }
            }
            POINT p{r.left + 8, (r.top + r.bottom) / 2};
            ClientToScreen(grid, &p);
            return p;
          };
          auto ticked = [&](int row) {
            auto state = static_cast<UINT>(SendMessageW(grid, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
            return (state >> 12) == 2;
          };
          for (int row : {0, 2}) {
            ClickAt(tick_box(row));
            CHECK_MSG(WaitUntil([&] { return ticked(row); }), "row " + std::to_string(row) + " was not ticked");
            // The code column follows the tick column in the grid.
            for (int sub = 1; sub < 4; ++sub) {
              const std::wstring c = ListViewCell(grid, row, sub);
              if (!c.empty() && std::all_of(c.begin(), c.end(), iswdigit)) {
                chosen.push_back(c);
                break;
              }
            }
          }
          REQUIRE(chosen.size() == 2);
          Screenshot(dialog, L"report-window-lots-lookup");
          Tap(VK_RETURN);  // OK
          CHECK(WaitUntil([&] { return !IsWindowVisible(dialog); }));
          CHECK_MSG(WaitUntil([&] { return TextOf(j.Lote()) == chosen[0] + L"\r\n" + chosen[1]; }),
                    "the lots memo holds " + Utf8(TextOf(j.Lote())));
          CHECK(WaitUntil([&] { return Focus() == j.Lote(); }));
          CHECK(WaitUntil([&] { return TextOf(j.RotuloLote()).empty(); }));
          Screenshot(top, L"report-window-filters-filled");

          // Visualiza: the trace shows the filters written, the preview the chosen chambers.
          const std::size_t trace_at = ReadTrace().size();
          ClickButton(top, L"&Visualiza");
          const int pages = PreviewToTheEnd(L"report-window-preview-page1", L"report-window-preview-summary");
          CHECK(pages >= 2);
          const std::string trace = ReadTrace();
          std::vector<std::string> chambers = KeyValues(trace, trace_at, 1);
          std::vector<std::string> lots = KeyValues(trace, trace_at, 4);
          CHECK_MSG(chambers == (std::vector<std::string>{"401", "402"}), "key 1 got " + std::to_string(chambers.size()) + " values");
          CHECK_MSG(lots == (std::vector<std::string>{Utf8(chosen[0]), Utf8(chosen[1])}),
                    "key 4 got " + std::to_string(lots.size()) + " values");
          CHECK(WaitUntil([&] { return IsWindowEnabled(top) != FALSE; }));

          // Without "Conforme Para", then printed: the recorded pages are the report's.
          ClickAt(Middle(j.ConformePara()));
          CHECK(WaitUntil([&] { return SendMessageW(j.ConformePara(), BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
          ClickButton(top, L"&Visualiza");
          const int pages_without = PreviewToTheEnd(L"report-window-preview-no-conforme-para", nullptr);
          std::wstring caption;
          ClearPrinted();
          ClickButton(top, L"&Imprime");
          CHECK(WaitUntil([&] { return ReadPrinted().pages == pages_without; }, 30000));
          // Printing into the folder says how many pages went where.
          {
            wchar_t last[32];
            std::swprintf(last, 32, L"R08-page-%03d.emf", pages_without);
            CHECK_EQ(TakeMessage(L"report-window-printed-to-folder", &caption),
                     std::to_wstring(pages_without) + L" p\u00e1ginas gravadas em " + In(L"printed") +
                         L" (R08-page-001.emf a " + last + L")");
            CHECK_EQ(caption, std::wstring(L"Informa\u00e7\u00e3o"));
          }
          CHECK(Windows(kPreviewCaption).empty());  // printing opens no preview
          Printed printed = ReadPrinted();
          CHECK_EQ(printed.pages, pages_without);
          CHECK(printed.text.find(L"41 - C\u00e2mara Fria 41") != std::wstring::npos);
          CHECK(printed.text.find(L"42 - C\u00e2mara Fria 42") != std::wstring::npos);
          CHECK(printed.text.find(L"Abate de Bovinos") != std::wstring::npos);

          // A chamber typed with a trailing blank: the error names the list and the line and marks
          // the blank; the window stays usable.
          TypeLines(j.Camara(), {L"401 "});
          ClickButton(top, L"&Visualiza");
          CHECK_EQ(TakeMessage(L"report-window-error-trailing-blank", &caption),
                   std::wstring(L"C\u00e2mara, linha 1: '401\u00b7' n\u00e3o \u00e9 um n\u00famero inteiro "
                                L"v\u00e1lido (\u00b7 = espa\u00e7o em branco)."));
          CHECK_EQ(caption, std::wstring(L"Erro"));
          CHECK(Windows(kPreviewCaption).empty());
          // The look-up button checks the lines before its dialog opens: the third line is no number.
          TypeLines(j.Camara(), {L"401", L"", L"abc"});
          REQUIRE(j.BotaoCamara());
          ClickAt(Middle(j.BotaoCamara()));
          CHECK_EQ(TakeMessage(L"report-window-error-lookup", &caption),
                   std::wstring(L"C\u00e2mara, linha 3: 'abc' n\u00e3o \u00e9 um n\u00famero inteiro v\u00e1lido."));
          CHECK_EQ(caption, std::wstring(L"Erro"));
          CHECK(Windows(kLookupCaption).empty());
          TypeLines(j.Camara(), {L"401"});
          // A day without slaughter.
          TypeDate(j.Data(), 12, 12, 2026);
          ClickButton(top, L"&Visualiza");
          HWND owner = nullptr;
          CHECK_EQ(TakeMessage(L"report-window-no-mapping", &caption, &owner),
                   std::wstring(L"Nenhum Mapeamento Encontrado Nesta Data! "));
          CHECK_EQ(caption, std::wstring(L"Informa\u00e7\u00e3o"));
          CHECK(owner == top);  // the window's own message box
          CHECK(Windows(kPreviewCaption).empty());

          // Sair closes the window, which the module then frees.
          ClickButton(top, L"&Sair");
          CHECK_MSG(WaitUntil([&] { return !IsWindow(top); }), "Sair left the window behind");
        });
  CHECK_MSG(error.empty(), error);
}

// A modal call with the server's clock four hours away: the warning, and no window.
void ModalRefusedWhenTheServerClockIsFourHoursAway() {
  Module module(4);
  std::string error;
  std::wstring text, caption;
  bool window_seen = false;
  Drive([&] { error = module.Entry(0x12345601); },
        [&] {
          text = TakeMessage(L"report-window-clock-warning", &caption);
          window_seen = !Windows(kCaption, false).empty();
        });
  CHECK_MSG(error.empty(), error);
  CHECK_EQ(text, std::wstring(L"Data/hora do servidor \u00e9 muito diferente do computador local."));
  CHECK_EQ(caption, std::wstring(L"Aviso"));
  CHECK(!window_seen);
  CHECK(Windows(kCaption, false).empty());
}

// A modal call with the clocks together: the window shows, the call returns when it closes, and
// the window is gone afterwards.
void ModalWindowReturnsWhenClosedAndIsFreed() {
  Module module(2.9);  // within three hours of the machine
  std::string error;
  bool returned_while_open = false;
  HWND shown = nullptr;
  bool entry_returned = false;
  Drive(
      [&] {
        error = module.Entry(0x01);
        entry_returned = true;
      },
      [&] {
        shown = WaitWindow(kCaption);
        REQUIRE_MSG(shown, "the modal window never showed");
        returned_while_open = entry_returned;
        Screenshot(shown, L"report-window-modal");
        Foreground(shown);
        Tap(VK_F4, {VK_CONTROL});  // Sair
        WaitUntil([&] { return !IsWindow(shown); });
      });
  CHECK_MSG(error.empty(), error);
  CHECK(shown != nullptr);
  CHECK(!returned_while_open);
  CHECK(!IsWindow(shown));
  CHECK(Windows(kCaption, false).empty());
}

// Two non-modal calls give two independent windows; LibExit with them open frees them all.
void SecondCallSecondWindowAndLibExitFreesThem() {
  std::vector<HWND> windows;
  {
    Module module;
    std::string first, second;
    Drive([&] { first = module.Entry(0); },
          [&] { CHECK(WaitWindow(kCaption) != nullptr); });
    Drive([&] { second = module.Entry(0); },
          [&] {
            CHECK(WaitUntil([&] { return Windows(kCaption).size() == 2; }));
            windows = Windows(kCaption);
          });
    CHECK_MSG(first.empty() && second.empty(), first + second);
    REQUIRE(windows.size() == 2);
    CHECK(windows[0] != windows[1]);
    // Closing one frees it and leaves the other open and usable.
    PostMessageW(windows[0], WM_CLOSE, 0, 0);
    Drive([] {}, [&] { CHECK(WaitUntil([&] { return !IsWindow(windows[0]); })); });
    CHECK(IsWindowVisible(windows[1]));
    module.LibExit();
    CHECK(!IsWindow(windows[1]));
    CHECK(Windows(kCaption, false).empty());
  }
}

// Imprime with no folder to print into: the common print dialog (here, without a printer, its
// message that there is none; with one, the dialog is cancelled), no preview, nothing printed,
// and the window still works.
void ImprimeGoesThroughThePrintDialogWithoutThePreview() {
  Module module(0, false);
  const std::wstring printed_page = In(L"printed\\R08-page-001.emf");
  DeleteFileW(printed_page.c_str());
  std::string error;
  Drive([&] { error = module.Entry(0); },
        [&] {
          HWND top = WaitWindow(kCaption);
          REQUIRE_MSG(top, "the report window never showed");
          Janela j{top};
          Foreground(top);
          TypeDate(j.Data(), 14, 12, 2026);
          ClickButton(top, L"&Imprime");
          HWND box = nullptr;
          CHECK_MSG(WaitUntil([&] { return (box = FindDialog()) != nullptr; }, 30000), "no print dialog");
          CHECK(Windows(kPreviewCaption).empty());
          if (box) {
            const std::wstring text = CancelPrintDialog(box, L"report-window-print-dialog");
            CHECK_MSG(IsPrintDialogText(text), "the print dialog did not close, or showed " + Utf8(text));
          }
          Sleep(300);
          CHECK_MSG(FindDialog() == nullptr, "a message followed the cancelled print dialog");
          CHECK(Windows(kPreviewCaption).empty());
          CHECK(GetFileAttributesW(printed_page.c_str()) == INVALID_FILE_ATTRIBUTES);
          // The window takes the next command: Sair closes it.
          Foreground(top);
          ClickButton(top, L"&Sair");
          CHECK_MSG(WaitUntil([&] { return !IsWindow(top); }), "Sair left the window behind");
        });
  CHECK_MSG(error.empty(), error);
}

// ---- the date editor by keyboard and mouse ------------------------------------------------------------

struct DropSearch {
  HWND found = nullptr;
};

BOOL CALLBACK FindDrop(HWND hwnd, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (std::wstring(cls) == L"R08DateDrop" && IsWindowVisible(hwnd)) {
    reinterpret_cast<DropSearch*>(lp)->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The date editor's drop-down calendar (the system month calendar in a pop-up), or null.
HWND OpenCalendar() {
  DropSearch s;
  EnumThreadWindows(g_ui_thread, FindDrop, reinterpret_cast<LPARAM>(&s));
  return s.found ? FindWindowExW(s.found, nullptr, MONTHCAL_CLASSW, nullptr) : nullptr;
}

std::wstring CalendarDay(HWND calendar) {
  SYSTEMTIME st{};
  SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  return DateText(st.wDay, st.wMonth, st.wYear);
}

// The screen point of a day's cell in the calendar's month grid, found with the calendar's own
// hit test.
bool DayCell(HWND calendar, int day, int month, POINT* at) {
  RECT r;
  GetClientRect(calendar, &r);
  for (int y = 0; y < r.bottom; y += 2) {
    for (int x = 0; x < r.right; x += 2) {
      MCHITTESTINFO hit{};
      hit.cbSize = sizeof hit;
      hit.pt = {x, y};
      SendMessageW(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.uHit == MCHT_CALENDARDATE && hit.st.wDay == day && hit.st.wMonth == month) {
        // The middle of the cell: a few pixels on.
        *at = {x + Scaled(4), y + Scaled(3)};
        ClientToScreen(calendar, at);
        return true;
      }
    }
  }
  return false;
}

// A row of the table: keys and clicks (words between blanks), then what the editor shows, whether
// its calendar is open and the message that came up (empty: none). Words: digits are typed; TAB,
// SHIFT+TAB, BS, DEL, HOME, END, ESC, ENTER, RIGHT, DOWN, F4, ALT+DOWN, ALT+UP, ALT+V, CTRL+A are
// keys; BUTTON clicks the editor's drop-down button, LOTE the lots look-up button, CAMARA the
// chambers memo, BESIDE the window's bare face; PICK:dd clicks that day of the calendar's month;
// SHOT:name saves a screenshot.
struct DateRow {
  const char* what;
  const char* script;
  const wchar_t* text;
  bool calendar_open;
  const wchar_t* message;
  const wchar_t* shot = nullptr;  // the window with its message, saved under this name
};

const wchar_t kRefused3102[] =
    L"Data do Abate: 31/02/2026 n\u00e3o \u00e9 uma data v\u00e1lida (o dia vai de 01 a 28 em fevereiro de 2026).";

const DateRow kDateRows[] = {
    {"Tab then digits", "SHIFT+TAB TAB 14122026", L"14/12/2026", false, L""},
    {"20 then 11 moves on to the month", "CTRL+A SHOT:report-window-date-focused 20 11 2026", L"20/11/2026", false,
     L""},
    {"Backspace keeps the mask", "END BS BS", L"20/11/20__", false, L""},
    {"Delete keeps the mask", "HOME DEL", L"_0/11/20__", false, L""},
    {"emptied", "CTRL+A DEL", L"__/__/____", false, L""},
    {"lots look-up without a date", "LOTE", L"__/__/____", false,
     L"Aten\u00e7\u00e3o! Informe a Data do Abate antes de informar o Lote. ", L"report-window-date-no-date"},
    {"31/02/2026 refused on leaving", "CTRL+A 31022026 TAB", L"31/02/2026", false, kRefused3102,
     L"report-window-date-refused"},
    {"31/02/2026 refused on Alt+V", "ALT+V", L"31/02/2026", false, kRefused3102},
    {"31/02/2026 refused on the lots look-up", "LOTE", L"31/02/2026", false, kRefused3102},
    {"00/13/2026 refused on a click elsewhere", "CTRL+A 00132026 CAMARA", L"00/13/2026", false,
     L"Data do Abate: 00/13/2026 n\u00e3o \u00e9 uma data v\u00e1lida (o m\u00eas vai de 01 a 12)."},
    {"F4 opens the calendar on the date", "CTRL+A 14122026 F4 SHOT:report-window-date-calendar", L"14/12/2026", true,
     L""},
    {"arrows move the day, Enter takes it", "RIGHT RIGHT DOWN ENTER", L"23/12/2026", false, L""},
    {"Alt+Down opens, Esc closes unchanged", "ALT+DOWN RIGHT ESC", L"23/12/2026", false, L""},
    {"Alt+Down opens, Alt+Up closes", "ALT+DOWN ALT+UP", L"23/12/2026", false, L""},
    {"the button opens, a click picks a day", "BUTTON PICK:05", L"05/12/2026", false, L""},
    {"the button closes it again", "BUTTON BUTTON", L"05/12/2026", false, L""},
    {"a click beside it closes it unchanged", "F4 RIGHT BESIDE", L"05/12/2026", false, L""},
};

void RunDateScript(const Janela& j, const std::string& script) {
  std::size_t at = 0;
  while (at < script.size()) {
    std::size_t end = script.find(' ', at);
    if (end == std::string::npos) end = script.size();
    const std::string word = script.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      Type(Wide(word).c_str());
    } else if (word == "TAB") {
      Tap(VK_TAB);
    } else if (word == "SHIFT+TAB") {
      Tap(VK_TAB, {VK_SHIFT});
    } else if (word == "BS") {
      Tap(VK_BACK);
    } else if (word == "DEL") {
      Tap(VK_DELETE);
    } else if (word == "HOME") {
      Tap(VK_HOME);
    } else if (word == "END") {
      Tap(VK_END);
    } else if (word == "ESC") {
      Tap(VK_ESCAPE);
    } else if (word == "ENTER") {
      Tap(VK_RETURN);
    } else if (word == "RIGHT") {
      Tap(VK_RIGHT);
    } else if (word == "DOWN") {
      Tap(VK_DOWN);
    } else if (word == "F4") {
      Tap(VK_F4);
    } else if (word == "ALT+DOWN") {
      Tap(VK_DOWN, {VK_MENU});
    } else if (word == "ALT+UP") {
      Tap(VK_UP, {VK_MENU});
    } else if (word == "ALT+V") {
      Tap('V', {VK_MENU});
    } else if (word == "CTRL+A") {
      Tap('A', {VK_CONTROL});
    } else if (word == "BUTTON") {
      RECT r;
      GetWindowRect(j.Data(), &r);
      ClickAt(POINT{r.right - Scaled(10), (r.top + r.bottom) / 2});
    } else if (word == "BESIDE") {
      POINT p{Scaled(350), Scaled(110)};  // the window's bare face, right of the editor
      ClientToScreen(j.top, &p);
      ClickAt(p);
    } else if (word == "LOTE") {
      ClickAt(Middle(j.BotaoLote()));
    } else if (word == "CAMARA") {
      ClickAt(Middle(j.Camara()));
    } else if (word.rfind("PICK:", 0) == 0) {
      HWND calendar = nullptr;
      REQUIRE_MSG(WaitUntil([&] { return (calendar = OpenCalendar()) != nullptr; }, 5000), "no calendar to pick from");
      SYSTEMTIME shown{};
      SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));
      POINT cell{};
      REQUIRE_MSG(DayCell(calendar, std::stoi(word.substr(5)), shown.wMonth, &cell), "no cell for " + word);
      ClickAt(cell);
    } else if (word.rfind("SHOT:", 0) == 0) {
      Sleep(200);
      Screenshot(j.top, Wide(word.substr(5)).c_str());
    } else {
      throw std::runtime_error("unknown word in a date script: " + word);
    }
    Sleep(60);
  }
}

// The masked date editor driven by keyboard and mouse: every row of the table in turn, in one
// non-modal window.
void DateEditorByKeyboardAndMouse() {
  Module module;
  std::string error;
  Drive([&] { error = module.Entry(0); },
        [&] {
          HWND top = WaitWindow(kCaption);
          REQUIRE_MSG(top, "the report window never showed");
          Janela j{top};
          Foreground(top);
          HWND editor = j.Data();
          REQUIRE_MSG(editor, "no date editor at its place");
          SYSTEMTIME now;
          GetLocalTime(&now);
          CHECK_EQ(TextOf(editor), DateText(now.wDay, now.wMonth, now.wYear));
          RECT r;
          GetWindowRect(editor, &r);
          ClickAt(POINT{r.left + Scaled(12), (r.top + r.bottom) / 2});
          REQUIRE(WaitUntil([&] { return Focus() == editor; }));
          for (const DateRow& row : kDateRows) {
            RunDateScript(j, row.script);
            const std::wstring expected_message = row.message;
            if (!expected_message.empty()) {
              std::wstring caption;
              if (row.shot) {
                WaitUntil([] { return FindDialog() != nullptr; }, 20000);
                Screenshot(top, row.shot);
              }
              const std::wstring shown = TakeMessage(L"report-window-date-message", &caption);
              CHECK_MSG(shown == expected_message, std::string(row.what) + ": the message was " + Utf8(shown));
              CHECK_MSG(caption == (expected_message[0] == L'D' ? L"Erro" : L"Aviso"),
                        std::string(row.what) + ": the caption was " + Utf8(caption));
            }
            CHECK_MSG(WaitUntil([&] { return TextOf(editor) == row.text; }, 5000),
                      std::string(row.what) + ": the editor shows " + Utf8(TextOf(editor)));
            CHECK_MSG(WaitUntil([&] { return (OpenCalendar() != nullptr) == row.calendar_open; }, 5000),
                      std::string(row.what) + (row.calendar_open ? ": no calendar" : ": the calendar stayed open"));
            if (row.calendar_open && OpenCalendar())
              CHECK_MSG(CalendarDay(OpenCalendar()) == row.text,
                        std::string(row.what) + ": the calendar is on " + Utf8(CalendarDay(OpenCalendar())));
            CHECK_MSG(WaitUntil([&] { return Focus() == editor; }, 5000),
                      std::string(row.what) + ": the focus is not in the editor");
            Sleep(100);
            CHECK_MSG(FindDialog() == nullptr, std::string(row.what) + ": a message box is still open");
            CHECK_MSG(Windows(kPreviewCaption).empty() && Windows(kLookupCaption).empty(),
                      std::string(row.what) + ": a preview or a search dialog opened");
          }
          ClickButton(top, L"&Sair");
          CHECK_MSG(WaitUntil([&] { return !IsWindow(top); }), "Sair left the window behind");
        });
  CHECK_MSG(error.empty(), error);
}

// The database file as the module's session sees it: read whole, written back in place (as a
// backup copied over it), damaged, or locked by another process's engine (the byte ranges the
// engine locks on Windows, held with LockFileEx).
struct DatabaseFile {
  std::wstring path = WindowsPathOf(Wide(g.database));
  std::string original;
  HANDLE lock = INVALID_HANDLE_VALUE;

  DatabaseFile() { REQUIRE_MSG(ReadWholeFile(path, &original), "cannot read " + Utf8(path)); }
  ~DatabaseFile() {
    Unlock();
    PutBack();
  }
  void Write(const std::string& bytes, DWORD disposition) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE_MSG(f != INVALID_HANDLE_VALUE, "cannot open " + Utf8(path));
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    REQUIRE(written == bytes.size());
  }
  void GarbleHeader() { Write(std::string(100, '\xA5'), OPEN_EXISTING); }
  void PutBack() { Write(original, TRUNCATE_EXISTING); }
  void Lock() {
    lock = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(lock != INVALID_HANDLE_VALUE);
    // The pending byte, the reserved byte and the shared range, as a writer that commits holds them.
    OVERLAPPED at{};
    at.Offset = 0x40000000;
    REQUIRE(LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 2 + 510, 0, &at));
  }
  void Unlock() {
    if (lock == INVALID_HANDLE_VALUE) return;
    OVERLAPPED at{};
    at.Offset = 0x40000000;
    UnlockFileEx(lock, 0, 2 + 510, 0, &at);
    CloseHandle(lock);
    lock = INVALID_HANDLE_VALUE;
  }
};

// The database damaged after DBSyncXE: the window opens with the error box saying the lines could
// not be read and an empty line list; the file is put back and Visualiza reads the list again and
// previews the report (never "no mapping"), through a session reopened with the saved settings, as
// the trace says. Then the database locked by another process: a look-up says why in the error
// box, and works once the lock is gone.
void DamagedDatabaseHealsAtTheNextCommand() {
  Module module;
  DatabaseFile file;
  file.GarbleHeader();
  std::string error;
  Drive([&] { error = module.Entry(0); },
        [&] {
          std::wstring caption;
          const std::wstring text = TakeMessage(L"report-window-damaged-at-open", &caption);
          CHECK_MSG(text.rfind(L"N\u00e3o foi poss\u00edvel ler as linhas de produ\u00e7\u00e3o: ORA-12154", 0) == 0,
                    Utf8(text));
          CHECK_MSG(text.find(L"file is not a database") != std::wstring::npos, Utf8(text));
          CHECK_EQ(caption, std::wstring(L"Erro"));
          HWND top = WaitWindow(kCaption);
          REQUIRE_MSG(top, "the report window never showed");
          Janela j{top};
          Foreground(top);
          CHECK_EQ(SendMessageW(j.Linha(), CB_GETCOUNT, 0, 0), 0);
          Screenshot(top, L"report-window-damaged-empty-list");

          file.PutBack();
          TypeDate(j.Data(), 14, 12, 2026);
          ClickButton(top, L"&Visualiza");
          const int pages = PreviewToTheEnd(L"report-window-healed-preview", nullptr);
          CHECK(pages >= 2);
          CHECK_MSG(WaitUntil([&] { return SendMessageW(j.Linha(), CB_GETCOUNT, 0, 0) == 3; }),
                    "the line list holds " + std::to_string(SendMessageW(j.Linha(), CB_GETCOUNT, 0, 0)) + " lines");
          CHECK_EQ(SendMessageW(j.Linha(), CB_GETCURSEL, 0, 0), 0);
          Screenshot(top, L"report-window-healed");
          const std::string trace = ReadTrace();
          CHECK_MSG(trace.find("-- The session was lost: ORA-12154") != std::string::npos, "no loss in the trace");
          CHECK_MSG(trace.find("-- Session reopened") != std::string::npos, "no reopening in the trace");
          const std::size_t reopened = trace.find("-- Session reopened");
          CHECK_MSG(reopened != std::string::npos &&
                        trace.rfind("SET_EMPRESA", reopened) != std::string::npos,
                    "the company was not set again");

          // Another process holds the database: the chamber look-up says why.
          file.Lock();
          HWND lookup_button = ChildAt(top, 199, 280, nullptr);
          REQUIRE(lookup_button);
          ClickAt(Middle(lookup_button));
          const std::wstring locked = TakeMessage(L"report-window-lookup-locked", &caption);
          CHECK_MSG(locked.find(L"ORA-00054") != std::wstring::npos, Utf8(locked));
          CHECK_MSG(locked.find(L"is locked by another session") != std::wstring::npos, Utf8(locked));
          CHECK_EQ(caption, std::wstring(L"Erro"));
          CHECK(Windows(kLookupCaption).empty());
          file.Unlock();
          ClickAt(Middle(lookup_button));
          HWND dialog = WaitWindow(kLookupCaption);
          CHECK_MSG(dialog, "the look-up did not open once the lock was gone");
          if (dialog) {
            Foreground(dialog);
            Tap(VK_ESCAPE);
            CHECK(WaitUntil([&] { return !IsWindowVisible(dialog); }));
          }
          Foreground(top);
          ClickButton(top, L"&Sair");
          CHECK_MSG(WaitUntil([&] { return !IsWindow(top); }), "Sair left the window behind");
        });
  CHECK_MSG(error.empty(), error);
}

// ---- the keyboard right after a menu or a drop-down list closed -----------------------------------


// A window as its class and text, for failures.
std::string Described(HWND h) {
  if (!h) return "nothing";
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  return Utf8(cls) + " '" + Utf8(TextOf(h)) + "'";
}

// What a command key brought up (the preview or a message), closed again; false when nothing came.
bool CommandRan(const std::string& row) {
  HWND preview = nullptr, box = nullptr;
  const bool came = WaitUntil(
      [&] {
        std::vector<HWND> p = Windows(kPreviewCaption);
        preview = p.empty() ? nullptr : p.back();
        box = FindDialog();
        return preview || box;
      },
      8000);
  if (!came) return false;
  if (preview) {
    Foreground(preview);
    Tap(VK_ESCAPE);
    CHECK_MSG(WaitUntil([&] { return !IsWindow(preview) || !IsWindowVisible(preview); }), row + ": Esc left the preview open");
  } else {
    Foreground(box);
    Tap(VK_RETURN);
    CHECK_MSG(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }), row + ": the message stayed");
  }
  return true;
}

// A table of {context menu closed by Esc, drop-down list closed by Esc} x {digits typed, Alt+V,
// Ctrl+I, Ctrl+P}: the characters show at once, each command runs on
// its first press, and after the message or the preview the focus is back in the memo that had it.
void KeyboardAtOnceAfterMenusAndListsClose() {
  Module module;
  std::string error;
  Drive([&] { error = module.Entry(0); },
        [&] {
          HWND top = WaitWindow(kCaption);
          REQUIRE_MSG(top, "the report window never showed");
          Foreground(top);
          HWND memo = ChildAt(top, 115, 280, L"Edit");
          HWND line = ChildAt(top, 115, 74, L"ComboBox");
          REQUIRE(memo && line);
          // (Menus closed by a click are not in the table: Wine moves no pointer while its menu is
          // open, so real input cannot click beside the menu, and a click on the menu's own corner
          // closes it only at times.)
          enum class Closer { MenuByEsc, ListByEsc };
          enum class Action { Digits, AltV, CtrlI, CtrlP };
          const struct {
            Closer closer;
            const char* name;
          } closers[] = {{Closer::MenuByEsc, "menu closed by Esc"}, {Closer::ListByEsc, "list closed by Esc"}};
          const struct {
            Action action;
            const char* name;
          } actions[] = {{Action::Digits, "digits"}, {Action::AltV, "Alt+V"}, {Action::CtrlI, "Ctrl+I"},
                         {Action::CtrlP, "Ctrl+P"}};
          bool shot_menu = false, shot_list = false;
          for (const auto& c : closers) {
            for (const auto& a : actions) {
              const std::string row = std::string(c.name) + ", then " + a.name;
              SendMessageW(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
              ClickAt(Middle(memo));
              REQUIRE_MSG(WaitUntil([&] { return Focus() == memo; }), row + ": the memo took no focus");
              switch (c.closer) {
                case Closer::MenuByEsc:
                  RightClickAt(Middle(memo));
                  REQUIRE_MSG(WaitUntil([] { return OpenPopupMenu() != nullptr; }), row + ": no context menu");
                  if (!shot_menu) {
                    Screenshot(top, L"report-window-memo-menu", 0);
                    shot_menu = true;
                  }
                  Tap(VK_ESCAPE);
                  REQUIRE_MSG(WaitUntil([] { return OpenPopupMenu() == nullptr; }), row + ": the menu stayed");
                  Sleep(300);  // Wine lets the pointer go some time after the menu's window
                  break;
                case Closer::ListByEsc:
                  ClickAt(Middle(line));
                  REQUIRE_MSG(WaitUntil([&] { return SendMessageW(line, CB_GETDROPPEDSTATE, 0, 0) != 0; }),
                              row + ": the list did not open");
                  if (!shot_list) {
                    Screenshot(top, L"report-window-line-list-open", 0);
                    shot_list = true;
                  }
                  Tap(VK_ESCAPE);
                  REQUIRE_MSG(WaitUntil([&] { return SendMessageW(line, CB_GETDROPPEDSTATE, 0, 0) == 0; }),
                              row + ": Esc left the list open");
                  CHECK_MSG(IsWindowVisible(top), row + ": Esc closed the window");
                  break;
              }
              ClickAt(Middle(memo));
              REQUIRE_MSG(WaitUntil([&] { return Focus() == memo; }), row + ": the memo took no focus");
              switch (a.action) {
                case Action::Digits:
                  Type(L"123");
                  CHECK_MSG(WaitUntil([&] { return TextOf(memo) == L"123"; }, 2000),
                            row + ": the memo shows '" + Utf8(TextOf(memo)) + "'");
                  if (c.closer == Closer::MenuByEsc) Screenshot(top, L"report-window-digits-after-menu", 0);
                  break;
                case Action::AltV:
                case Action::CtrlI:
                case Action::CtrlP: {
                  const WORD vk = a.action == Action::AltV ? 'V' : a.action == Action::CtrlI ? 'I' : 'P';
                  Tap(vk, {static_cast<WORD>(a.action == Action::AltV ? VK_MENU : VK_CONTROL)});
                  CHECK_MSG(CommandRan(row), row + ": the first press ran nothing");
                  CHECK_MSG(WaitUntil([&] { return Focus() == memo; }, 3000),
                            row + ": the focus went to " + Described(Focus()) + ", not back to the memo");
                  break;
                }
              }
            }
          }
          ClickButton(top, L"&Sair");
          CHECK_MSG(WaitUntil([&] { return !IsWindow(top); }), "Sair left the window behind");
        });
  CHECK_MSG(error.empty(), error);
}

// After the preview closes and after an error box, the focus is back on the control that had it.
void KeyboardFocusBackAfterPreviewAndErrorBox() {
  Module module;
  std::string error;
  Drive([&] { error = module.Entry(0); },
        [&] {
          HWND top = WaitWindow(kCaption);
          REQUIRE_MSG(top, "the report window never showed");
          Foreground(top);
          HWND memo = ChildAt(top, 115, 280, L"Edit");
          HWND lots = ChildAt(top, 115, 203, L"Edit");
          REQUIRE(memo && lots);
          TypeDate(ChildAt(top, 115, 100, L"Edit"), 14, 12, 2026);
          // Visualiza from the lots memo: the preview, closed with Esc.
          ClickAt(Middle(lots));
          REQUIRE(WaitUntil([&] { return Focus() == lots; }));
          Tap('V', {VK_MENU});
          HWND preview = WaitWindow(kPreviewCaption, 30000);
          REQUIRE_MSG(preview, "Alt+V opened no preview");
          CHECK(WaitUntil([&] { return ChildWithText(preview, L"P\u00e1gina 1 de \\d+") != nullptr; }, 60000));
          Screenshot(preview, L"report-window-preview-before-esc");
          Foreground(preview);
          Tap(VK_ESCAPE);
          CHECK(WaitUntil([&] { return !IsWindow(preview) || !IsWindowVisible(preview); }));
          CHECK_MSG(WaitUntil([&] { return Focus() == lots; }, 3000), "after the preview the focus is on " + Described(Focus()));
          Screenshot(top, L"report-window-focus-after-preview");
          // A chamber the conversion refuses: the error box, then the focus back in the chamber memo.
          SendMessageW(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc"));
          ClickAt(Middle(memo));
          REQUIRE(WaitUntil([&] { return Focus() == memo; }));
          Tap('V', {VK_MENU});
          HWND box = nullptr;
          REQUIRE_MSG(WaitUntil([&] { return (box = FindDialog()) != nullptr; }, 20000), "no error box");
          Screenshot(box, L"report-window-error-box", 0);
          Foreground(box);
          Tap(VK_RETURN);
          CHECK(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
          CHECK_MSG(WaitUntil([&] { return Focus() == memo; }, 3000), "after the error box the focus is on " + Described(Focus()));
          Screenshot(top, L"report-window-focus-after-error");
          // The keys go where the focus is: typed digits land in the memo.
          Tap(VK_END, {VK_CONTROL});
          Type(L"7");
          CHECK_MSG(WaitUntil([&] { return TextOf(memo) == L"abc7"; }, 2000), "the memo shows " + Utf8(TextOf(memo)));
          ClickButton(top, L"&Sair");
          CHECK_MSG(WaitUntil([&] { return !IsWindow(top); }), "Sair left the window behind");
        });
  CHECK_MSG(error.empty(), error);
}
const TestCase kCases[] = {
    {"NonModalWindowFromLineToPrint", &NonModalWindowFromLineToPrint},
    {"DateEditorByKeyboardAndMouse", &DateEditorByKeyboardAndMouse},
    {"ImprimeGoesThroughThePrintDialogWithoutThePreview", &ImprimeGoesThroughThePrintDialogWithoutThePreview},
    {"ModalRefusedWhenTheServerClockIsFourHoursAway", &ModalRefusedWhenTheServerClockIsFourHoursAway},
    {"ModalWindowReturnsWhenClosedAndIsFreed", &ModalWindowReturnsWhenClosedAndIsFreed},
    {"SecondCallSecondWindowAndLibExitFreesThem", &SecondCallSecondWindowAndLibExitFreesThem},
    {"DamagedDatabaseHealsAtTheNextCommand", &DamagedDatabaseHealsAtTheNextCommand},
    {"KeyboardAtOnceAfterMenusAndListsClose", &KeyboardAtOnceAfterMenusAndListsClose},
    {"KeyboardFocusBackAfterPreviewAndErrorBox", &KeyboardFocusBackAfterPreviewAndErrorBox},
};

// ---- endurance: entry, preview, close, many times in one process ---------------------------------

struct Usage {
  std::uint64_t private_bytes = 0;
  DWORD handles = 0;
  long gdi = 0, user = 0;  // -1: the system does not say
  int windows = 0;         // windows of the process, hidden ones included
};

BOOL CALLBACK CountChildren(HWND, LPARAM lp) {
  ++*reinterpret_cast<int*>(lp);
  return TRUE;
}

BOOL CALLBACK CountOwnWindows(HWND hwnd, LPARAM lp) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId()) {
    ++*reinterpret_cast<int*>(lp);
    EnumChildWindows(hwnd, CountChildren, lp);
  }
  return TRUE;
}

// GDI objects of the process. Windows counts them; Wine's GetGuiResources says 0, but its GDI
// handle table takes a handle whose upper word is 0 for the entry of that index, so every index
// is tried.
long GdiObjects() {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted != 0) return static_cast<long>(counted);
  long n = 0;
  for (ULONG_PTR index = 1; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++n;
  return n != 0 ? n : -1;
}

Usage Measure() {
  Usage u;
  const ProcessUsage p = MeasureProcess();
  u.private_bytes = p.private_bytes;
  u.handles = p.handles;
  u.gdi = GdiObjects();
  const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  u.user = user != 0 ? static_cast<long>(user) : -1;
  EnumWindows(CountOwnWindows, reinterpret_cast<LPARAM>(&u.windows));
  return u;
}

std::string Count(long n) { return n < 0 ? std::string("  n/a") : std::to_string(n); }

void Print(const char* when, int cycle, const Usage& u) {
  std::printf("%-6s cycle %4d: private %8.1f MB, handles %5lu, GDI objects %5s, USER objects %5s, windows %5d\n",
              when, cycle, u.private_bytes / 1048576.0, u.handles, Count(u.gdi).c_str(), Count(u.user).c_str(),
              u.windows);
  std::fflush(stdout);
}

int RunEndurance(int cycles) {
  Module module;
  Usage start{}, after_first{};
  const DWORD begun = GetTickCount();
  for (int i = 1; i <= cycles; ++i) {
    if (i == 1) start = Measure();
    std::string error;
    Drive([&] { error = module.Entry(0); },
          [&] {
            HWND top = WaitWindow(kCaption);
            REQUIRE(top);
            Foreground(top);
            ClickButton(top, L"&Visualiza");
            HWND preview = WaitWindow(kPreviewCaption, 30000);
            REQUIRE(preview);
            REQUIRE(WaitUntil([&] { return ChildWithText(preview, L"P\u00e1gina 1 de \\d+") != nullptr; }, 60000));
            Foreground(preview);
            Tap(VK_ESCAPE);
            REQUIRE(WaitUntil([&] { return !IsWindow(preview) || !IsWindowVisible(preview); }));
            Foreground(top);
            ClickButton(top, L"&Sair");  // closes the window, which the module then frees
            REQUIRE(WaitUntil([&] { return !IsWindow(top); }));
          });
    if (!error.empty()) {
      std::printf("cycle %d: %s\n", i, error.c_str());
      return 1;
    }
    if (i == 1) after_first = Measure();
    if (i % 50 == 0) Print("after", i, Measure());
  }
  Print("start", 0, start);
  Print("first", 1, after_first);
  Print("end", cycles, Measure());
  std::printf("%d cycles in %.1f s\n", cycles, (GetTickCount() - begun) / 1000.0);
  return 0;
}

}  // namespace
}  // namespace r08::wintest

int wmain(int argc, wchar_t** argv) {
  using namespace r08::wintest;
  if (argc != 3 && !(argc == 5 && std::wstring(argv[3]) == L"--cycles")) {
    std::fprintf(stderr, "usage: r08_report_window_test.exe <folder> <demo database ini> [--cycles N]\n");
    return 2;
  }
  g_ui_thread = GetCurrentThreadId();
  g.folder = argv[1];
  while (!g.folder.empty() && (g.folder.back() == L'\\' || g.folder.back() == L'/')) g.folder.pop_back();
  g_out = g.folder;
  const std::wstring ini = argv[2];
  g.connection = Ansi(L"SERVER NAME=" + WindowsPathOf(ReadProfileString(ini, L"Connection", L"SERVER NAME")) +
                      L"\r\nUSER NAME=" + ReadProfileString(ini, L"Connection", L"USER NAME") + L"\r\nPASSWORD=" +
                      ReadProfileString(ini, L"Connection", L"PASSWORD") + L"\r\nDEFAULT COMPANY=" +
                      ReadProfileString(ini, L"Connection", L"DEFAULT COMPANY") + L"\r\n");
  g.role_password = ReadProfileString(ini, L"Database", L"RolePassword");
  g.database = Utf8(ReadProfileString(ini, L"Connection", L"SERVER NAME"));
  if (argc == 5) return RunEndurance(_wtoi(argv[4]));
  return RunTests(kCases);
}
