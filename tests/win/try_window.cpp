// A host that opens the report window for a person to try it: r08_try_window.exe loads
// R08Camaras.dll from its own folder, connects it to a demo database with DBSyncXE and SetEmpresa
// and calls the report entry, as the host at the plant does (scripts/try-window.sh runs it).
// Modal on the user's display: the window stays until the user closes it. With --headless it
// opens the window under the host's own loop, saves a screenshot of it, opens the preview with
// Ctrl+I, saves its first page, and closes both.
//
// Usage: r08_try_window.exe <folder> <demo database ini> [--headless]
// The folder holds the DLL; R08Camaras.ini is written beside it and the screenshots are asked for
// there (try-window.png, try-window-preview.png).
#include <windows.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/win/harness.h"
#include "tests/win/real_input.h"

namespace r08::wintest {
namespace {

const wchar_t kCaption[] = L"R08 - Mapeamento de Câmaras de Resfriamento";
const wchar_t kPreviewCaption[] = L"Visualização";

std::wstring g_folder, g_ini;

// The demo ini names the database by its Linux path; under Wine drive Z: is the Linux root.
std::wstring WindowsPathOf(std::wstring path) {
  if (path.empty() || path[0] != L'/') return path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return L"Z:" + path;
}

// The module loaded from the folder, its settings file written, connected and given its company.
struct Module {
  ModuleExports exports;

  Module() : exports(Prepared()) {
    const std::string connection =
        Ansi(L"SERVER NAME=" + WindowsPathOf(ReadProfileString(g_ini, L"Connection", L"SERVER NAME")) +
             L"\r\nUSER NAME=" + ReadProfileString(g_ini, L"Connection", L"USER NAME") + L"\r\nPASSWORD=" +
             ReadProfileString(g_ini, L"Connection", L"PASSWORD") + L"\r\nDEFAULT COMPANY=" +
             ReadProfileString(g_ini, L"Connection", L"DEFAULT COMPANY") + L"\r\n");
    exports.Connect(connection, _wtof(ReadProfileString(g_ini, L"Connection", L"DEFAULT COMPANY").c_str()));
  }

  // The entry with EDX = flag; the text of a structured exception it raises, else empty.
  std::string Entry(int edx) { return exports.Entry(0, edx); }

 private:
  // Writes the module's settings file beside it; the DLL's path.
  static std::wstring Prepared() {
    ModuleIni settings;
    settings.role_password_utf8 = Utf8(ReadProfileString(g_ini, L"Database", L"RolePassword"));
    WriteModuleIni(g_folder + L"\\R08Camaras.ini", settings);
    return g_folder + L"\\R08Camaras.dll";
  }
};

struct Found {
  const wchar_t* caption;
  HWND window = nullptr;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  if (!IsWindowVisible(hwnd) || TextOf(hwnd) != f->caption) return TRUE;
  f->window = hwnd;
  return FALSE;
}

HWND WaitWindow(const wchar_t* caption, int ms) {
  Found f{caption};
  WaitUntil(
      [&] {
        EnumThreadWindows(g_ui_thread, FindTop, reinterpret_cast<LPARAM>(&f));
        return f.window != nullptr;
      },
      ms);
  return f.window;
}

struct TextSearch {
  std::wregex pattern;
  bool found = false;
};

BOOL CALLBACK FindChildText(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<TextSearch*>(lp);
  if (!std::regex_match(TextOf(hwnd), s->pattern)) return TRUE;
  s->found = true;
  return FALSE;
}

// The preview's status says "Página 1 de N" once the whole report is laid out.
bool PreviewReady(HWND preview) {
  TextSearch s{std::wregex(L"P\u00e1gina 1 de \\d+")};
  EnumChildWindows(preview, FindChildText, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

DWORD WINAPI ShowThread(LPVOID p) {
  auto* script = static_cast<std::function<void()>*>(p);
  try {
    (*script)();
  } catch (const CaseAborted&) {
  } catch (const std::exception& e) {
    RecordFailure(__FILE__, __LINE__, e.what());
  }
  return 0;
}

// The window and the preview's first page as screenshots, under the host's own message loop.
void ShowWindowAndPreview() {
  Module module;
  std::string error;
  std::function<void()> script = [] {
    HWND top = WaitWindow(kCaption, 30000);
    REQUIRE_MSG(top, "the report window never showed");
    Foreground(top);
    Screenshot(top, L"try-window");
    Tap('I', {VK_CONTROL});  // Visualiza
    HWND preview = WaitWindow(kPreviewCaption, 60000);
    REQUIRE_MSG(preview, "the preview never opened (a message box may say why)");
    REQUIRE_MSG(WaitUntil([&] { return PreviewReady(preview); }, 120000), "the preview never finished its pages");
    Foreground(preview);
    Screenshot(preview, L"try-window-preview");
    Tap(VK_ESCAPE);
    CHECK_MSG(WaitUntil([&] { return !IsWindow(preview) || !IsWindowVisible(preview); }), "Esc left the preview open");
    Foreground(top);
    Tap(VK_F4, {VK_CONTROL});  // Sair
    CHECK_MSG(WaitUntil([&] { return !IsWindow(top); }), "Ctrl+F4 left the report window open");
  };
  HANDLE thread = CreateThread(nullptr, 0, ShowThread, &script, 0, nullptr);
  error = module.Entry(0);  // the low byte of EDX is 0: not modal, the call returns at once
  CHECK_MSG(error.empty(), error);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 300000) {
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, 1000, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) RecordFailure(__FILE__, __LINE__, "the screenshots never ended");
  CloseHandle(thread);
}

}  // namespace
}  // namespace r08::wintest

int wmain(int argc, wchar_t** argv) {
  using namespace r08::wintest;
  const bool headless = argc == 4 && std::wstring(argv[3]) == L"--headless";
  if (argc != 3 && !headless) {
    std::fprintf(stderr, "usage: r08_try_window.exe <folder> <demo database ini> [--headless]\n");
    return 2;
  }
  g_ui_thread = GetCurrentThreadId();
  g_folder = argv[1];
  while (!g_folder.empty() && (g_folder.back() == L'\\' || g_folder.back() == L'/')) g_folder.pop_back();
  g_out = g_folder;
  g_ini = argv[2];
  if (headless) {
    static const TestCase kCases[] = {{"ShowWindowAndPreview", ShowWindowAndPreview}};
    return RunTests(kCases);
  }
  try {
    Module module;
    const std::string error = module.Entry(1);  // modal: returns when the user closes the window
    if (!error.empty()) {
      std::fprintf(stderr, "the report window did not open: %s\n", error.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
