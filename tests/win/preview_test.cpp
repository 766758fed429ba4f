// The preview window on real windows: the report of a demo day shown by TCF_Preview7, driven
// with real keyboard and mouse input from a second thread while Execute runs its modal loop.
// Every state is saved as a picture in the output folder (the runner turns them into PNGs).
// Usage: r08_preview_test.exe <output folder>            the cases
//        r08_preview_test.exe --bench [ANIMALS...]       time from Execute to the first page
//                                                        drawn on screen, and to the last laid out
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "forms/num_edit_win32.h"
#include "forms/preview/cf_preview7_win32.h"
#include "harness.h"
#include "platform/report/gdi/gdi_printer.h"
#include "platform/win32/application.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"
#include "reports/camara_resfriamento/report_device_win32.h"
#include "suite/demo_data.h"
#include "suite/suite_database.h"
#include "suite/suite_server.h"

namespace r08::wintest {
namespace {

using forms::PreviewWindow;
using win32::Application;

std::wstring g_out;
DWORD g_ui_thread = 0;
Application* g_app = nullptr;
constexpr double kDay = 46370;  // 14/12/2026

// ---- real input ------------------------------------------------------------------------------

bool Extended(WORD vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
      return true;
    default:
      return false;
  }
}

void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (Extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  SendInput(1, &in, sizeof in);
  Sleep(15);
}

void Tap(WORD vk, std::initializer_list<WORD> modifiers = {}) {
  for (WORD m : modifiers) SendKey(m, false);
  SendKey(vk, false);
  SendKey(vk, true);
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) SendKey(*it, true);
}

void Type(const std::wstring& text) {
  for (wchar_t ch : text) {
    SHORT scan = VkKeyScanW(ch);
    WORD vk = LOBYTE(scan);
    if (HIBYTE(scan) & 1)
      Tap(vk, {VK_SHIFT});
    else
      Tap(vk);
  }
}

bool WaitUntil(const std::function<bool()>& condition, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

void MoveTo(POINT screen) {
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(screen.x, 65535, cx - 1);
  in.mi.dy = MulDiv(screen.y, 65535, cy - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // Wine may lose a move to a late X motion event: move until the pointer stays there.
  int stable = 0;
  for (int i = 0; i < 300 && stable < 15; ++i) {
    POINT at{};
    if (GetCursorPos(&at) && std::abs(at.x - screen.x) <= 1 && std::abs(at.y - screen.y) <= 1) {
      ++stable;
    } else {
      stable = 0;
      if (i % 10 == 0) SendInput(1, &in, sizeof in);
    }
    Sleep(10);
  }
}

void ClickAt(POINT screen) {
  MoveTo(screen);
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[2]{};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(screen.x, 65535, cx - 1);
    i.mi.dy = MulDiv(screen.y, 65535, cy - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  Sleep(50);
  SendInput(1, &in[0], sizeof(INPUT));
  Sleep(50);
  SendInput(1, &in[1], sizeof(INPUT));
  Sleep(50);
}

void Wheel(POINT screen, int delta, bool ctrl) {
  MoveTo(screen);
  if (ctrl) SendKey(VK_CONTROL, false);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.mouseData = static_cast<DWORD>(delta);
  in.mi.dwFlags = MOUSEEVENTF_WHEEL;
  SendInput(1, &in, sizeof in);
  Sleep(50);
  if (ctrl) SendKey(VK_CONTROL, true);
}

HWND Focus() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(g_ui_thread, &info) ? info.hwndFocus : nullptr;
}

bool Foreground(HWND hwnd) {
  if (WaitUntil([&] { return GetForegroundWindow() == hwnd; }, 1000)) return true;
  SetForegroundWindow(hwnd);
  return WaitUntil([&] { return GetForegroundWindow() == hwnd; }, 3000);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, 2000, nullptr);
  return buffer;
}

// ---- screenshots -----------------------------------------------------------------------------

std::vector<DWORD> Capture(RECT r) {
  int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<DWORD> pixels(static_cast<std::size_t>(w) * h);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  memcpy(pixels.data(), bits, pixels.size() * 4);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return pixels;
}

void SaveBmp(const std::wstring& name, const std::vector<DWORD>& pixels, int w, int h) {
  std::wstring path = g_out + L"\\" + name + L".bmp";
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = -h;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(&ih, sizeof ih, 1, f);
  fwrite(pixels.data(), 4, pixels.size(), f);
  fclose(f);
}

// As the display shows it: taken by the runner's watcher from the X display when asked through a
// ".want" file; without a watcher read through the screen's device context.
void Screenshot(HWND hwnd, const wchar_t* name) {
  if (GetEnvironmentVariableW(L"R08_NO_SCREENSHOTS", nullptr, 0)) return;
  Sleep(250);
  RECT r;
  GetWindowRect(hwnd, &r);
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, GetSystemMetrics(SM_CXSCREEN));
  r.bottom = std::min<LONG>(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  std::wstring want = g_out + L"\\" + name + L".want";
  if (FILE* f = _wfopen(want.c_str(), L"w")) {
    fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    fclose(f);
    if (WaitUntil([&] { return GetFileAttributesW(want.c_str()) == INVALID_FILE_ATTRIBUTES; }, 8000)) return;
    DeleteFileW(want.c_str());
  }
  SaveBmp(name, Capture(r), r.right - r.left, r.bottom - r.top);
}

// ---- the demo day ----------------------------------------------------------------------------

class SilentMessages : public reports::MessageDialogs {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&) override {}
};

// A suite database with a slaughter day, connected as the module connects, and the report
// window with its data sets open for line 10.
struct DemoDay {
  explicit DemoDay(int animals) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path = Utf8(temp) + "r08-preview-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(animals) + ".db";
    DeleteFileW(Wide(path).c_str());
    suite::SuiteCredentials credentials;
    credentials.users.push_back({"TESTE", "teste-senha", {1, 2}});
    credentials.role_password = suite::RandomRolePassword();
    suite::CreateSuiteDatabase(path, credentials);
    suite::DemoOptions options;
    options.animals = animals;
    options.date = kDay;
    suite::GenerateSlaughterDay(path, options);
    data::ModuleSettings settings;
    settings.role_password = credentials.role_password;
    library.Configure(settings);
    data::ApplyConnectionSettings(
        data::ParseConnectionSettings("SERVER NAME=" + path + "\r\nUSER NAME=TESTE\r\nPASSWORD=teste-senha\r\nDEFAULT COMPANY=1"),
        library.DBXConnection.Params());
    library.DBXConnection.Open();
    data::Global_Library = &library;
    Reopen();
  }
  // The report window's data steps, as its Visualiza command runs them.
  void Reopen() {
    window = std::make_unique<reports::TF_RMapeamentoCamaraResfriamentoV6>(library.DBXConnection, messages);
    window->FormShow();
    window->SelecionarLinha(10);
    window->cxDateEditDataAbate_Date = kDay;
    if (!window->B_VisualizaClick(reports::ReportCommand::Visualiza))
      throw std::runtime_error("no mapping for the demo day");
  }
  ~DemoDay() {
    window.reset();
    data::Global_Library = nullptr;
    library.DBXConnection.Close();
    DeleteFileW(Wide(path).c_str());
  }
  report::Generator Report() {
    return [this](const report::PageDone& page_done) { return window->ppRel->Prepare(kDay, page_done); };
  }

  std::string path;
  data::TGlobal_Library library;
  SilentMessages messages;
  std::unique_ptr<reports::TF_RMapeamentoCamaraResfriamentoV6> window;
};

// What the UI thread shows, for the driver thread to read.
struct Shown {
  std::atomic<int> page{0}, count{0}, final_count{-1}, v_position{0}, v_bottom{0}, zoom{0}, paints{0};
  std::atomic<int> current_match_page{-1}, thumbnails_drawn{0};
  void Attach(PreviewWindow& w) {
    w.OnPagePainted = [this, &w] {
      const report::Viewer& v = w.preview().ppViewer1;
      page = v.AbsolutePageNo();
      count = v.PageCount();
      final_count = v.FinalPageCount();
      v_position = v.Vertical().position;
      v_bottom = v.Vertical().Bottom();
      zoom = static_cast<int>(v.CalculatedZoom() * 100 + 0.5);
      current_match_page = v.CurrentMatch() >= 0 ? v.Matches()[static_cast<std::size_t>(v.CurrentMatch())].page : -1;
      thumbnails_drawn = w.thumbnails_drawn();
      ++paints;
    };
  }
};

struct Driver {
  std::function<void()> script;
  HWND window = nullptr;
};

DWORD WINAPI DriverThread(LPVOID p) {
  auto* d = static_cast<Driver*>(p);
  try {
    WaitUntil([&] { return IsWindowVisible(d->window) != FALSE; });
    Foreground(d->window);
    Sleep(300);
    d->script();
  } catch (const CaseAborted&) {
  } catch (const std::exception& e) {
    RecordFailure(__FILE__, __LINE__, std::string("driver: ") + e.what());
  }
  if (IsWindow(d->window) && IsWindowVisible(d->window)) PostMessageW(d->window, WM_CLOSE, 0, 0);
  return 0;
}

// Runs Execute on this thread while `script` drives the window from a second one.
void ExecuteDriven(PreviewWindow& w, report::Generator report, std::function<void()> script) {
  Driver d{std::move(script), w.window().hwnd()};
  HANDLE thread = CreateThread(nullptr, 0, DriverThread, &d, 0, nullptr);
  w.preview().Execute(std::move(report));
  WaitForSingleObject(thread, 30000);
  CloseHandle(thread);
}

POINT ButtonCentre(win32::FormWindow& w, const std::string& name) {
  HWND bar = nullptr;
  RECT r{};
  if (!w.ToolButtonRect(name, &bar, &r)) throw std::runtime_error("no tool button " + name);
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(bar, &p);
  return p;
}

// ---- cases -----------------------------------------------------------------------------------

void PreviewPagesZoomsFindsAndPrintsTheDemoDay() {
  DemoDay day(300);
  PreviewWindow w(*g_app);
  Shown shown;
  shown.Attach(w);
  win32::FormWindow& f = w.window();
  HWND frame = f.hwnd();
  HWND page_box = f.Control("NumEdit1");
  auto box_says = [&](int n) {
    return WaitUntil([&] { return TextOf(page_box) == std::to_wstring(n) || TextOf(page_box) == Wide(std::to_string(n)); }, 5000);
  };
  auto shows = [&](int n) { return WaitUntil([&] { return shown.page == n; }, 5000); };
  auto focus_is = [&](const char* name) { return WaitUntil([&] { return Focus() == f.Control(name); }, 5000); };

  // A SISBOV day number from the last side of the day, to find.
  db::DataSet& sides = day.window->cds_classificado;
  sides.Last();
  const std::string sisbov = sides.FieldByName("NUMERO_DIA").AsString();
  // The outline the viewer makes of the report, from a viewer without a window.
  report::Viewer probe;
  probe.Generate(day.Report());
  const std::vector<report::OutlineTarget> outline = probe.Outline();
  REQUIRE(outline.size() >= 2u);
  report::MetafileDevice* recorder = nullptr;
  std::unique_ptr<report::MetafileDevice> recording;
  int dialog_pages = -1;
  int range_from = 1, range_to = 0;
  w.gdi_printer().dialog = [&](HWND, int page_count, report::PrintRequest* request) {
    dialog_pages = page_count;
    request->all_pages = range_to == 0;
    request->from_page = range_to == 0 ? 1 : range_from;
    request->to_page = range_to == 0 ? page_count : range_to;
    return true;
  };
  w.gdi_printer().device = [&](const report::Document& doc) {
    recording = std::make_unique<report::MetafileDevice>(doc.page_width, doc.page_height);
    recorder = recording.get();
    return recorder;
  };

  int final_count = 0;
  ExecuteDriven(w, day.Report(), [&] {
    // The window: maximised, its caption, and the first page as soon as it is laid out.
    CHECK(IsZoomed(frame));
    CHECK(TextOf(frame) == L"Visualização");
    REQUIRE_MSG(WaitUntil([&] { return shown.page == 1 && shown.paints > 0; }), "no first page was drawn");
    REQUIRE(WaitUntil([&] { return shown.final_count > 3; }, 60000));
    final_count = shown.final_count;
    CHECK(TextOf(f.Control("L_Status")) == Wide("Página 1 de " + std::to_string(final_count)));
    CHECK(focus_is("NumEdit1"));
    Screenshot(frame, L"preview-01-first-page");

    // Enter on a typed page number.
    Type(L"3");
    Tap(VK_RETURN);
    CHECK(shows(3));
    CHECK(box_says(3));
    Screenshot(frame, L"preview-02-typed-page-3");

    // The page buttons.
    ClickAt(ButtonCentre(f, "SpeedButton5"));
    CHECK(shows(4) && box_says(4));
    ClickAt(ButtonCentre(f, "SpeedButton4"));
    CHECK(shows(3) && box_says(3));
    ClickAt(ButtonCentre(f, "SpeedButton6"));
    CHECK(shows(final_count) && box_says(final_count));
    Screenshot(frame, L"preview-03-last-page-button");
    ClickAt(ButtonCentre(f, "SpeedButton3"));
    CHECK(shows(1) && box_says(1));
    CHECK(focus_is("NumEdit1"));  // speed buttons take no focus

    // Page Down walks down the page, and at its bottom shows the next page from its top.
    for (int i = 0; i < 40 && shown.page == 1; ++i) Tap(VK_NEXT);
    CHECK(shows(2));
    CHECK(WaitUntil([&] { return shown.v_position == 0; }));
    CHECK(box_says(2));
    // Page Up at the top shows the previous page from its bottom.
    Tap(VK_PRIOR);
    CHECK(shows(1));
    CHECK(WaitUntil([&] { return shown.v_position == shown.v_bottom; }));

    // Ctrl+End and Ctrl+Home.
    Tap(VK_END, {VK_CONTROL});
    CHECK(shows(final_count) && box_says(final_count));
    Tap(VK_HOME, {VK_CONTROL});
    CHECK(shows(1) && box_says(1));

    // Each zoom item, picked with the keyboard in the list: the focus goes back to the page box.
    const int expected[] = {-1, -1, 10000, 1000, 2500, 5000, 7500, 10000, 15000};
    int page_width_zoom = 0;
    for (int item = 1; item < 9; ++item) {
      Tap('Z', {VK_CONTROL});
      CHECK_MSG(focus_is("ZoomComboBox1"), "Ctrl+Z, item " + std::to_string(item));
      Tap(VK_DOWN);
      CHECK_MSG(focus_is("NumEdit1"), "after zoom item " + std::to_string(item));
      if (item == 1) {
        CHECK(WaitUntil([&] { return shown.zoom != 0 && shown.v_bottom == 0; }));
      } else {
        CHECK_MSG(WaitUntil([&] { return shown.zoom == expected[item]; }),
                  "item " + std::to_string(item) + " zoom " + std::to_string(shown.zoom));
      }
      static const wchar_t* const kNames[] = {L"page-width", L"whole-page", L"normal-size", L"10", L"25",
                                              L"50",         L"75",         L"100",         L"150"};
      const std::wstring name = L"preview-04-zoom-" + std::to_wstring(item) + L"-" + kNames[item];
      Screenshot(frame, name.c_str());
    }
    Tap('Z', {VK_CONTROL});
    Tap(VK_HOME);  // "Largura da Página"
    CHECK(focus_is("NumEdit1"));
    CHECK(WaitUntil([&] { return shown.zoom > 10000; }));
    page_width_zoom = shown.zoom;
    Screenshot(frame, L"preview-04-zoom-0-page-width");

    // Ctrl+wheel over the page zooms out a step; the wheel alone scrolls.
    RECT viewer;
    GetWindowRect(w.ViewerHandle(), &viewer);
    POINT middle{(viewer.left + viewer.right) / 2, (viewer.top + viewer.bottom) / 2};
    Wheel(middle, -WHEEL_DELTA, true);
    CHECK_MSG(WaitUntil([&] { return shown.zoom < page_width_zoom; }), std::to_string(shown.zoom));
    Wheel(middle, -WHEEL_DELTA, false);
    Tap('Z', {VK_CONTROL});
    Tap(VK_HOME);
    CHECK(focus_is("NumEdit1"));

    // Ctrl+G back into the page box from the zoom list.
    Tap('Z', {VK_CONTROL});
    CHECK(focus_is("ZoomComboBox1"));
    Tap('G', {VK_CONTROL});
    CHECK(focus_is("NumEdit1"));

    // Find: a side's SISBOV number takes the viewer to the page that holds it.
    Tap('F', {VK_CONTROL});
    CHECK(focus_is("EdtLocalizar"));
    Type(Wide(sisbov));
    Tap(VK_RETURN);
    CHECK_MSG(WaitUntil([&] { return shown.current_match_page >= 0 && shown.page == shown.current_match_page + 1; }),
              "find " + sisbov);
    CHECK(TextOf(f.Control("L_Localizar")) != L"não encontrado" && !TextOf(f.Control("L_Localizar")).empty());
    CHECK(shown.page > 1);
    CHECK(box_says(shown.page));
    Screenshot(frame, L"preview-05-find-sisbov");
    Tap(VK_END);
    Tap(VK_HOME, {VK_SHIFT});  // the whole text selected: typing replaces it
    Type(L"XYZ123");
    Tap(VK_RETURN);
    CHECK(WaitUntil([&] { return TextOf(f.Control("L_Localizar")) == L"não encontrado"; }));
    CHECK(TextOf(f.Control("EdtLocalizar")) == L"XYZ123");
    Screenshot(frame, L"preview-06-find-not-found");
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(f.Control("BarraLocalizar")); }));
    CHECK(focus_is("NumEdit1"));
    CHECK(IsWindowVisible(frame));  // Esc in the find box closed only the bar

    // The side panel: the outline jumps to a chamber; the thumbnails are drawn as they show.
    ClickAt(ButtonCentre(f, "B_Painel"));
    CHECK(WaitUntil([&] { return IsWindowVisible(w.OutlineHandle()) != FALSE; }));
    Sleep(300);
    const int entries = static_cast<int>(SendMessageW(w.OutlineHandle(), LB_GETCOUNT, 0, 0));
    CHECK(entries == static_cast<int>(outline.size()));
    if (entries >= 2) {
      RECT item{};
      SendMessageW(w.OutlineHandle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
      POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
      ClientToScreen(w.OutlineHandle(), &p);
      ClickAt(p);
      CHECK_MSG(shows(outline[1].page), outline[1].title + " on page " + std::to_string(outline[1].page));
      CHECK(box_says(outline[1].page));
    }
    CHECK_MSG(shown.thumbnails_drawn > 0, "no thumbnail was drawn");
    Screenshot(frame, L"preview-07-side-panel-outline");
    ClickAt(ButtonCentre(f, "B_Painel"));
    CHECK(WaitUntil([&] { return !IsWindowVisible(w.OutlineHandle()); }));

    // Printing: the print dialog's choice, then the pages on a recording device.
    Tap('G', {VK_CONTROL});
    Tap('P', {VK_CONTROL});
    CHECK(WaitUntil([&] { return recorder && static_cast<int>(recorder->pages().size()) == final_count; }));
    CHECK_EQ(dialog_pages, final_count);
    if (recorder && !recorder->pages().empty()) {
      // A page recorded as drawn: text runs, rules and the logo, not an empty page.
      ENHMETAHEADER header{};
      CHECK(GetEnhMetaFileHeader(recorder->pages()[0], sizeof header, &header) != 0);
      CHECK_MSG(header.nRecords > 200, std::to_string(header.nRecords) + " records");
    }
    range_from = 2;
    range_to = 3;
    ClickAt(ButtonCentre(f, "B_Imprime"));
    CHECK(WaitUntil([&] { return recorder && recorder->pages().size() == 2u; }));
    CHECK(IsWindowVisible(frame));  // the preview stays open
    Screenshot(frame, L"preview-08-after-printing");

    // Esc closes the window.
    Tap('G', {VK_CONTROL});
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(frame); }));
  });
  CHECK_EQ(w.preview().ppViewer1.FinalPageCount(), final_count);
  CHECK_EQ(static_cast<int>(day.window->ppRel->Prepare(kDay).pages.size()), final_count);
  CHECK(!IsWindowVisible(frame));
}

BOOL CALLBACK FindStatusLine(HWND h, LPARAM lp) noexcept {
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  if (std::wstring(cls) == L"Static" || std::wstring(cls) == L"STATIC") {
    static const wchar_t kFirst[] = L"Página 1 de ";
    const std::wstring text = TextOf(h);
    if (wcsncmp(text.c_str(), kFirst, wcslen(kFirst)) == 0) {
      *reinterpret_cast<HWND*>(lp) = h;
      return FALSE;
    }
  }
  return TRUE;
}

struct ScreenSeen {
  std::wstring status;
  bool maximised = false;
};

// Waits for the preview window, notes what it shows and closes it with Esc.
DWORD WINAPI WatchScreenPreview(LPVOID p) {
  auto* seen = static_cast<ScreenSeen*>(p);
  HWND frame = nullptr;
  WaitUntil([&] {
    frame = FindWindowW(L"R08Form", L"Visualização");
    return frame && IsWindowVisible(frame);
  });
  if (!frame) return 0;
  Foreground(frame);
  HWND status = nullptr;
  WaitUntil(
      [&] {
        EnumChildWindows(frame, FindStatusLine, reinterpret_cast<LPARAM>(&status));
        return status != nullptr;
      },
      30000);
  seen->status = status ? TextOf(status) : L"";
  seen->maximised = IsZoomed(frame) != FALSE;
  Screenshot(frame, L"preview-09-screen-device");
  Sleep(300);
  Tap(VK_ESCAPE);
  if (!WaitUntil([&] { return !IsWindowVisible(frame); }, 5000)) PostMessageW(frame, WM_CLOSE, 0, 0);
  return 0;
}

// The report's "Screen" device shows the preview window, which lays the report out itself.
void ScreenDeviceShowsThePreviewWindow() {
  DemoDay day(300);
  const int pages = static_cast<int>(day.window->ppRel->Prepare(kDay).pages.size());
  reports::Win32ReportDevice device(nullptr);
  ScreenSeen seen;
  HANDLE thread = CreateThread(nullptr, 0, WatchScreenPreview, &seen, 0, nullptr);
  device.Preview(*day.window->ppRel);
  WaitForSingleObject(thread, 30000);
  CloseHandle(thread);
  CHECK_MSG(seen.status == Wide("Página 1 de " + std::to_string(pages)), Utf8(seen.status));
  CHECK(seen.maximised);
}

const TestCase kCases[] = {
    {"PreviewPagesZoomsFindsAndPrintsTheDemoDay", PreviewPagesZoomsFindsAndPrintsTheDemoDay},
    {"ScreenDeviceShowsThePreviewWindow", ScreenDeviceShowsThePreviewWindow},
};

// ---- the benchmark -------------------------------------------------------------------------------

int Bench(const std::vector<int>& sizes) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("%-8s %-6s %-22s %-22s\n", "animals", "pages", "first page drawn ms", "last page laid out ms");
  for (int animals : sizes) {
    DemoDay day(animals);
    double first = 0, last = 0;
    int pages = 0;
    std::vector<double> firsts, lasts;
    for (int run = 0; run < 3; ++run) {
      day.Reopen();
      PreviewWindow w(*g_app);
      Clock::time_point start;
      bool drawn = false;
      w.OnPagePainted = [&] {
        const report::Viewer& v = w.preview().ppViewer1;
        if (!drawn && v.CurrentPage()) {
          drawn = true;
          first = ms(Clock::now() - start);
        }
        if (v.FinalPageCount() > 0) {
          last = ms(Clock::now() - start);
          pages = v.FinalPageCount();
          PostMessageW(w.window().hwnd(), WM_CLOSE, 0, 0);
        }
      };
      start = Clock::now();
      w.preview().Execute(day.Report());
      firsts.push_back(first);
      lasts.push_back(last);
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(lasts.begin(), lasts.end());
    std::printf("%-8d %-6d %-22.1f %-22.1f\n", animals, pages, firsts[1], lasts[1]);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace r08::wintest

int wmain(int argc, wchar_t** argv) {
  using namespace r08::wintest;
  g_ui_thread = GetCurrentThreadId();
  r08::db::sqlite::RegisterEmbeddedServer(r08::suite::SuiteSessionSetup());
  r08::forms::RegisterFormControls();
  r08::win32::Application app(GetModuleHandleW(nullptr));
  g_app = &app;
  int status = 0;
  if (argc > 1 && std::wstring(argv[1]) == L"--bench") {
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(_wtoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 3000, 10000};
    status = Bench(sizes);
  } else {
    g_out = argc > 1 ? argv[1] : L".";
    status = RunTests(kCases);
  }
  g_app = nullptr;
  return status;
}
