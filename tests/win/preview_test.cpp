// The preview window on real windows: the report of a demo day shown by TCF_Preview7, driven
// with real keyboard and mouse input from a second thread while Execute runs its modal loop.
// Every state is saved as a picture in the output folder (the runner turns them into PNGs).
// Usage: r08_preview_test.exe <output folder>            the cases
//        r08_preview_test.exe --bench [ANIMALS...]       time from Execute to the first page
//                                                        drawn on screen, and to the last laid out
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "forms/num_edit_win32.h"
#include "forms/preview/cf_preview7_win32.h"
#include "forms/print_form.h"
#include "harness.h"
#include "platform/base/new_file.h"
// (after harness.h, which includes <windows.h>)
#include <commdlg.h>
#include "real_input.h"
#include "platform/report/gdi/gdi_printer.h"
#include "platform/report/engine.h"
#include "platform/win32/application.h"
#include "platform/win32/form_window.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"
#include "reports/camara_resfriamento/report_device_win32.h"
#include "suite/demo_day.h"
#include "suite/suite_server.h"

namespace r08::wintest {
namespace {

using forms::PreviewWindow;
using win32::Application;

Application* g_app = nullptr;
constexpr double kDay = 46370;  // 14/12/2026

// ---- the wheel (the rest of the real input: real_input.h) ------------------------------------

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

// ---- the demo day ----------------------------------------------------------------------------

class SilentMessages : public ui::MessageDialogs {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Error(const std::string&) override {}
};

// A suite database with a slaughter day, connected as the module connects, and the report
// window with its data sets open for line 10.
struct DemoDay {
  explicit DemoDay(int animals) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path = Utf8(temp) + "r08-preview-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(animals) + ".db";
    DeleteFileW(Wide(path).c_str());
    suite::DemoOptions options;
    options.animals = animals;
    options.date = kDay;
    const suite::DemoDatabase demo = suite::CreateDemoDatabase(path, "TESTE", "teste-senha", options);
    data::ModuleSettings settings;
    settings.role_password = demo.role_password;
    data::ConnectWithSettingsText(library, settings, data::ConnectionSettingsText(path, demo.user, demo.password, "1"));
    data::Global_Library = &library;
    Reopen();
  }
  // The report window's data steps, as its Visualiza command runs them.
  void Reopen() {
    window = std::make_unique<reports::TF_RMapeamentoCamaraResfriamentoV6>(library.DBXConnection, messages);
    window->FormShow();
    window->PickLine(10);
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
  std::atomic<int> v_line{0}, h_position{0}, h_line{0};
  std::atomic<int> current_match_page{-1}, thumbnails_drawn{0};
  // The current match's box on the page shown, in the viewer surface's client pixels (all 0 when
  // it is not on the page shown).
  std::atomic<int> match_left{0}, match_top{0}, match_right{0}, match_bottom{0};
  void Attach(PreviewWindow& w) {
    w.OnPagePainted = [this, &w] {
      const report::Viewer& v = w.preview().ppViewer1;
      match_left = match_top = match_right = match_bottom = 0;
      if (v.CurrentMatch() >= 0) {
        const report::FindMatch& m = v.Matches()[static_cast<std::size_t>(v.CurrentMatch())];
        if (m.page == v.AbsolutePageNo() - 1) {
          const report::PixelRect b = v.MillimetresToClient(m.x, m.y, m.width, m.height);
          match_left = b.left;
          match_top = b.top;
          match_right = b.left + b.width;
          match_bottom = b.top + b.height;
        }
      }
      page = v.AbsolutePageNo();
      count = v.PageCount();
      final_count = v.FinalPageCount();
      v_position = v.Vertical().position;
      v_bottom = v.Vertical().Bottom();
      v_line = v.Vertical().line_increment;
      h_position = v.Horizontal().position;
      h_line = v.Horizontal().line_increment;
      zoom = static_cast<int>(v.CalculatedZoom() * 100 + 0.5);
      current_match_page = v.CurrentMatch() >= 0 ? v.Matches()[static_cast<std::size_t>(v.CurrentMatch())].page : -1;
      thumbnails_drawn = w.thumbnails_drawn();
      ++paints;
    };
  }
};

// Runs Execute on this thread while `script` drives the window from a second one.
void ExecuteDriven(PreviewWindow& w, report::Generator report, std::function<void()> script) {
  RunDriven(
      w.window().hwnd(), [&] { w.preview().Execute(std::move(report)); }, std::move(script));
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
  w.gdi_printer().dialog = [&](HWND, int page_count, win32::PrintChoice* request) {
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
    // The page shown is drawn when it comes and when the count is known, not again for every
    // page laid out behind it.
    CHECK_MSG(shown.paints < final_count,
              std::to_string(shown.paints) + " paints for " + std::to_string(final_count) + " pages");
    CHECK(TextOf(f.Control("L_Status")) == Wide("Página 1 de " + std::to_string(final_count)));
    CHECK(focus_is("NumEdit1"));
    CHECK(TextOf(f.Control("ZoomComboBox1")) == L"Largura da Página");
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
    // Each key is waited for: one more Page Down still on its way would scroll the next page.
    for (int i = 0; i < 40 && shown.page == 1; ++i) {
      const int before = shown.v_position;
      Tap(VK_NEXT);
      WaitUntil([&] { return shown.page != 1 || shown.v_position != before; }, 3000);
    }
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
    // At 150% the page scrolls both ways: the wheel, and the page box's keys without Ctrl.
    Tap('Z', {VK_CONTROL});
    Tap(VK_END);  // "150%"
    CHECK(focus_is("NumEdit1"));
    CHECK(WaitUntil([&] { return shown.zoom == 15000 && shown.v_bottom > 0 && shown.v_position == 0; }));
    Wheel(middle, -WHEEL_DELTA, false);
    CHECK_MSG(WaitUntil([&] { return shown.v_position == std::min(3 * shown.v_line, shown.v_bottom.load()); }),
              std::to_string(shown.v_position) + " after a notch, line " + std::to_string(shown.v_line));
    Wheel(middle, WHEEL_DELTA, false);
    CHECK(WaitUntil([&] { return shown.v_position == 0; }));
    struct ScrollKey {
      WORD key;
      std::function<bool()> reached;
      const char* what;
    } scroll_keys[] = {
        {VK_END, [&] { return shown.v_position == shown.v_bottom; }, "End: the bottom of the page"},
        {VK_HOME, [&] { return shown.v_position == 0; }, "Home: its top"},
        {VK_DOWN, [&] { return shown.v_position == shown.v_line; }, "Down: a line"},
        {VK_UP, [&] { return shown.v_position == 0; }, "Up: a line back"},
        {VK_RIGHT, [&] { return shown.h_position == shown.h_line && shown.h_line > 0; }, "Right: a line"},
        {VK_LEFT, [&] { return shown.h_position == 0; }, "Left: a line back"},
    };
    for (const ScrollKey& k : scroll_keys) {
      Tap(k.key);
      CHECK_MSG(WaitUntil(k.reached), std::string(k.what) + ": position " + std::to_string(shown.v_position) + "," +
                                          std::to_string(shown.h_position));
      CHECK_MSG(shown.page == 1, k.what);
    }
    Screenshot(frame, L"preview-04-zoom-150-scrolled");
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
    // The bar is shown on the window; the description still says how the window was designed.
    CHECK(IsWindowVisible(f.Control("BarraLocalizar")) && !f.form().description().At("BarraLocalizar").visible);
    Type(Wide(sisbov).c_str());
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
    CHECK(!f.form().description().At("PainelLateral").visible);
    // The outline and thumbnails have the window's font, as its plain labels do.
    CHECK(SendMessageW(w.OutlineHandle(), WM_GETFONT, 0, 0) == SendMessageW(f.Control("Label4"), WM_GETFONT, 0, 0));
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
    // The thumbnails mark the page shown; a click on one shows its page.
    HWND thumbnails = w.ThumbnailsHandle();
    CHECK(WaitUntil([&] { return SendMessageW(thumbnails, LB_GETCURSEL, 0, 0) == shown.page - 1; }));
    if (shown.page != 1) {
      RECT item{};
      SendMessageW(thumbnails, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
      POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
      ClientToScreen(thumbnails, &p);
      ClickAt(p);
      CHECK(shows(1) && box_says(1));
      CHECK(WaitUntil([&] { return SendMessageW(thumbnails, LB_GETCURSEL, 0, 0) == 0; }));
      // The outline follows: its first entry holds page 1.
      CHECK_EQ(SendMessageW(w.OutlineHandle(), LB_GETCURSEL, 0, 0), 0);
      Screenshot(frame, L"preview-07-side-panel-thumbnail");
    }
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

// While the report is still being laid out the window takes input: the pages so far can be
// paged through, and printing does nothing. The layout is held after its second page until the
// driver lets it go on. Afterwards: leaving the page box goes to the typed page, a speed button
// does not, coming back to the page box lays nothing out again, and a three-digit number fits.
void NothingPrintsWhileTheLayoutRuns() {
  DemoDay day(300);
  PreviewWindow w(*g_app);
  Shown shown;
  shown.Attach(w);
  win32::FormWindow& f = w.window();
  HWND frame = f.hwnd();
  HWND page_box = f.Control("NumEdit1");
  std::atomic<bool> go_on{false}, held{false};
  std::atomic<int> layouts{0};
  report::Generator held_report = [&](const report::PageDone& page_done) {
    ++layouts;
    return day.window->ppRel->Prepare(kDay, [&](const report::Document& doc, int index, const report::Page& page) {
      page_done(doc, index, page);
      if (index != 1) return;
      held = true;
      while (!go_on && IsWindowVisible(frame)) {
        g_app->ProcessMessages();
        Sleep(10);
      }
      held = false;
    });
  };
  std::atomic<int> dialogs{0};
  std::unique_ptr<report::MetafileDevice> recording;
  w.gdi_printer().dialog = [&](HWND, int page_count, win32::PrintChoice* request) {
    ++dialogs;
    request->all_pages = true;
    request->from_page = 1;
    request->to_page = page_count;
    return true;
  };
  w.gdi_printer().device = [&](const report::Document& doc) {
    recording = std::make_unique<report::MetafileDevice>(doc.page_width, doc.page_height);
    return recording.get();
  };
  auto box_says = [&](const std::wstring& text) { return WaitUntil([&] { return TextOf(page_box) == text; }, 5000); };
  auto shows = [&](int n) { return WaitUntil([&] { return shown.page == n; }, 5000); };
  auto focus_is = [&](const char* name) { return WaitUntil([&] { return Focus() == f.Control(name); }, 5000); };

  ExecuteDriven(w, held_report, [&] {
    REQUIRE_MSG(WaitUntil([&] { return held && shown.page == 1; }, 30000), "the layout did not reach its second page");
    CHECK_MSG(WaitUntil([&] { return TextOf(f.Control("L_Status")) == L"Gerando página 3…"; }),
              Utf8(TextOf(f.Control("L_Status"))));
    CHECK(focus_is("NumEdit1"));
    // The pages laid out so far can be shown.
    ClickAt(ButtonCentre(f, "SpeedButton5"));
    CHECK(shows(2) && box_says(L"2"));
    ClickAt(ButtonCentre(f, "SpeedButton5"));  // the last page so far
    Sleep(300);
    CHECK_EQ(shown.page.load(), 2);
    // Printing now does nothing, by shortcut or by button, and the window stays.
    Tap('P', {VK_CONTROL});
    ClickAt(ButtonCentre(f, "B_Imprime"));
    Sleep(500);
    CHECK_EQ(dialogs.load(), 0);
    CHECK(!recording);
    CHECK(IsWindowVisible(frame));
    CHECK_EQ(shown.final_count.load(), -1);
    Screenshot(frame, L"preview-10-while-laying-out");

    go_on = true;
    REQUIRE(WaitUntil([&] { return shown.final_count > 3; }, 60000));
    const int final_count = shown.final_count;
    CHECK(TextOf(f.Control("L_Status")) == Wide("Página 2 de " + std::to_string(final_count)));
    // Now it prints, and the window stays open.
    Tap('P', {VK_CONTROL});
    CHECK(WaitUntil([&] { return dialogs == 1; }));
    CHECK(WaitUntil([&] { return recording && static_cast<int>(recording->pages().size()) == final_count; }));
    CHECK(IsWindowVisible(frame));
    CHECK(focus_is("NumEdit1"));

    // Typing 5 and leaving with Tab goes to page 5; the zoom list has the focus.
    Type(L"5");
    Tap(VK_TAB);
    CHECK(focus_is("ZoomComboBox1"));
    CHECK(shows(5) && box_says(L"5"));
    // Back into the page box: nothing is laid out again.
    Tap(VK_TAB, {VK_SHIFT});
    CHECK(focus_is("NumEdit1"));
    Sleep(300);
    CHECK_EQ(layouts.load(), 1);
    CHECK_EQ(shown.final_count.load(), final_count);
    // A typed number and a speed button: the button pages from the page shown, not the typed one.
    SendMessageW(page_box, EM_SETSEL, 0, -1);
    Type(L"9");
    ClickAt(ButtonCentre(f, "SpeedButton5"));
    CHECK(shows(6) && box_says(L"6"));
    CHECK(focus_is("NumEdit1"));
    // Three digits fit into the page box; a number beyond the pages shows the last page.
    SendMessageW(page_box, EM_SETSEL, 0, -1);
    Type(L"123");
    CHECK_MSG(box_says(L"123"), Utf8(TextOf(page_box)));
    Tap(VK_RETURN);
    CHECK(shows(final_count) && box_says(std::to_wstring(final_count)));
    Screenshot(frame, L"preview-11-beyond-the-last-page");
    CHECK(IsWindowVisible(frame));
    Tap('G', {VK_CONTROL});
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(frame); }));
  });
  CHECK_EQ(layouts.load(), 1);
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

// ---- the print form's Preview routine ----------------------------------------------------------

// A report window as the module's are: derived from the print form, both commands bound to one
// handler that previews the report through the print form's Preview routine.
class TF_TestePrevia : public forms::TCF_Print_Form7 {
 public:
  explicit TF_TestePrevia(report::Report& report) : TCF_Print_Form7(MakeDescription()), report_(report) {
    Publish("B_VisualizaClick", [this](const ui::Sender& s, ui::EventArgs&) { B_VisualizaClick(s); });
  }
  static ui::Window MakeDescription() {
    ui::Window w = TCF_Print_Form7::Description();
    w.class_name = "TF_TestePrevia";
    w.caption = "Teste da Prévia";
    w.At("B_Imprime").events["OnClick"] = "B_VisualizaClick";
    ui::Control nome;
    nome.name = "edtNome";
    nome.kind = ui::ControlKind::Edit;
    nome.left = 16;
    nome.top = 68;
    nome.width = 180;
    nome.height = 21;
    nome.tab_order = 0;
    nome.tab_stop = true;
    w.controls.push_back(nome);
    return w;
  }
  void B_VisualizaClick(const ui::Sender& sender) {
    ++started;
    Preview(sender, report_);
    ++returned;
  }
  std::atomic<int> started{0}, returned{0};

 private:
  report::Report& report_;
};

struct PreviewSeen {
  HWND frame = nullptr;
  HWND page = nullptr;
  HWND page_box = nullptr;
  HWND status = nullptr;
};

BOOL CALLBACK FindViewerSurface(HWND h, LPARAM lp) noexcept {
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  if (std::wstring(cls) == L"R08PreviewPage") {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CountPreviews(HWND h, LPARAM lp) noexcept {
  wchar_t caption[64] = {};
  GetWindowTextW(h, caption, 64);
  if (IsWindowVisible(h) && std::wstring(caption) == L"Visualização") ++*reinterpret_cast<int*>(lp);
  return TRUE;
}

int VisiblePreviews() {
  int n = 0;
  EnumThreadWindows(g_ui_thread, CountPreviews, reinterpret_cast<LPARAM>(&n));
  return n;
}

// Waits for the preview window that the print form opened and finds its controls.
PreviewSeen WaitForPreview() {
  PreviewSeen seen;
  WaitUntil([&] {
    seen.frame = FindWindowW(L"R08Form", L"Visualização");
    return seen.frame && IsWindowVisible(seen.frame);
  });
  if (!seen.frame) return seen;
  win32::FormWindow* form = g_app->FormOf(seen.frame);
  if (form) {
    seen.page_box = form->Control("NumEdit1");
    seen.status = form->Control("L_Status");
  }
  EnumChildWindows(seen.frame, FindViewerSurface, reinterpret_cast<LPARAM>(&seen.page));
  return seen;
}

// The page drawn on the viewer's surface: paper (white) with text (dark) on it, not an empty
// area in the dead space's grey.
bool PageDrawn(HWND surface) {
  RECT r;
  GetWindowRect(surface, &r);
  const std::vector<DWORD> px = Capture(r);
  std::size_t paper = 0, ink = 0;
  for (DWORD p : px) {
    const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
    if ((p & 0xFFFFFF) == 0xFFFFFF) ++paper;
    if (red < 80 && green < 80 && blue < 80) ++ink;
  }
  return paper > px.size() / 4 && ink > 500;
}

// The print form's Preview routine shows the report in the preview window, modally over the
// print form, under the print form's command guard; Esc gives the print form back.
void PrintFormPreviewsThroughThePreviewWindow() {
  DemoDay day(300);
  const int pages = static_cast<int>(day.window->ppRel->Prepare(kDay).pages.size());
  const std::wstring last_status = Wide("Página 1 de " + std::to_string(pages));
  forms::UsePreviewWindow(*g_app);
  auto owned = std::make_unique<TF_TestePrevia>(day.window->ppRel->report());
  TF_TestePrevia& form = *owned;
  win32::FormWindow& w = g_app->CreateForm(std::move(owned));
  HWND print_form = w.hwnd();
  RunDriven(
      print_form, [&] { g_app->ShowModal(w); },
      [&] {
        REQUIRE(WaitUntil([&] { return Focus() == w.Control("edtNome"); }));
        // Each way of starting the command: a click on the button, then its shortcut.
        for (int showing = 1; showing <= 2; ++showing) {
          const std::string round = "showing " + std::to_string(showing);
          if (showing == 1)
            ClickAt(ButtonCentre(w, "B_Visualiza"));
          else
            Tap('P', {VK_CONTROL});
          PreviewSeen seen = WaitForPreview();
          REQUIRE_MSG(seen.frame && seen.page && seen.page_box && seen.status, round + ": no preview window");
          CHECK_MSG(form.started == showing && form.returned == showing - 1, round);
          CHECK(form.BotaoClicado);
          CHECK(forms::CF_Preview7 && forms::CF_Preview7->window().hwnd() == seen.frame);
          // Over the print form: maximised in front of it, the print form disabled.
          CHECK(IsZoomed(seen.frame));
          CHECK(!IsWindowEnabled(print_form));
          const POINT under = ButtonCentre(w, "B_Visualiza");
          CHECK_MSG(GetAncestor(WindowFromPoint(under), GA_ROOT) == seen.frame, round);
          // Page 1 drawn, the whole report laid out, the page box on page 1.
          CHECK_MSG(WaitUntil([&] { return TextOf(seen.status) == last_status; }, 60000),
                    round + ": " + Utf8(TextOf(seen.status)));
          CHECK(TextOf(seen.page_box) == L"1");
          CHECK_MSG(WaitUntil([&] { return PageDrawn(seen.page); }, 5000), round + ": no page drawn");
          Screenshot(seen.frame, showing == 1 ? L"print-form-preview-1-click" : L"print-form-preview-2-ctrl-p");
          // The print form's shortcuts reach nothing while the preview is open.
          Tap('I', {VK_CONTROL});
          Tap(VK_F4, {VK_CONTROL});
          Sleep(400);
          CHECK_MSG(form.started == showing && VisiblePreviews() == 1, round);
          CHECK(IsWindowVisible(print_form));
          if (showing == 2) {
            // Printing through the common print dialog: here, without a printer, the error
            // box says so (with one, the print dialog is cancelled); the preview stays.
            Tap('P', {VK_CONTROL});
            HWND box = nullptr;
            CHECK(WaitUntil([&] { return (box = FindDialog()) != nullptr; }));
            if (box) {
              const std::wstring text = CancelPrintDialog(box, L"print-form-preview-3-printing");
              CHECK_MSG(IsPrintDialogText(text), "the print dialog did not close, or showed " + Utf8(text));
            }
            Sleep(300);
            CHECK(FindDialog() == nullptr);
            CHECK(IsWindowVisible(seen.frame) && VisiblePreviews() == 1);
            CHECK(Focus() == seen.page_box);
            CHECK_MSG(TextOf(seen.status) == last_status, Utf8(TextOf(seen.status)));
          }
          // Esc closes the preview; the command returns and the print form takes input again.
          Tap(VK_ESCAPE);
          CHECK_MSG(WaitUntil([&] { return form.returned == showing; }), round + ": Preview did not return");
          CHECK(WaitUntil([&] { return !form.BotaoClicado; }));
          CHECK(VisiblePreviews() == 0);
          CHECK(forms::CF_Preview7 == nullptr);
          CHECK(IsWindowEnabled(print_form));
          CHECK(Foreground(print_form));
          SetFocus(nullptr);
          ClickAt([&] {
            RECT r;
            GetWindowRect(w.Control("edtNome"), &r);
            return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
          }());
          CHECK(WaitUntil([&] { return Focus() == w.Control("edtNome"); }));
          SendMessageTimeoutW(w.Control("edtNome"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_BLOCK, 2000,
                              nullptr);
          Type((L"lote " + std::to_wstring(showing)).c_str());
          CHECK_MSG(WaitUntil([&] { return TextOf(w.Control("edtNome")) == L"lote " + std::to_wstring(showing); }),
                    round + ": " + Utf8(TextOf(w.Control("edtNome"))));
          Screenshot(print_form, showing == 1 ? L"print-form-after-preview-1" : L"print-form-after-preview-2");
        }
        // Ctrl+F4 is the print form's "&Sair".
        Tap(VK_F4, {VK_CONTROL});
        CHECK(WaitUntil([&] { return !IsWindowVisible(print_form); }));
      });
  forms::SetPreviewRunner(nullptr);
  g_app->Free(w);
  CHECK_EQ(form.started.load(), 2);
  CHECK_EQ(form.returned.load(), 2);
}

// ---- the keyboard, the find marks, the tool bar at this dpi, printing into a folder, PDF -------

std::wstring DpiSuffix() { return L"-" + std::to_wstring(ScreenDpi()) + L"dpi"; }

// With "Painel" open, the outline and the thumbnails are tab stops; Enter or Space on an entry
// goes to its page (the arrows only move the selection); F6 and Shift+F6 go round the tool bar,
// the side panel and the page, whose own keys then scroll and turn it.
void KeyboardReachesTheSidePanelAndF6GoesRoundThePartsOfTheWindow() {
  DemoDay day(300);
  PreviewWindow w(*g_app);
  Shown shown;
  shown.Attach(w);
  win32::FormWindow& f = w.window();
  HWND frame = f.hwnd();
  report::Viewer probe;
  probe.Generate(day.Report());
  const std::vector<report::OutlineTarget> outline = probe.Outline();
  REQUIRE(outline.size() >= 3u);
  const int pages = probe.PageCount();
  HWND page_box = f.Control("NumEdit1"), zoom = f.Control("ZoomComboBox1");
  HWND tree = w.OutlineHandle(), thumbs = w.ThumbnailsHandle(), surface = w.ViewerHandle();
  auto focus_on = [&](HWND h) { return [&, h] { return Focus() == h; }; };
  auto page_is = [&](HWND h, int page) { return [&, h, page] { return Focus() == h && shown.page == page; }; };
  auto selected = [&](HWND list, int index, HWND focus, int page) {
    return [&, list, index, focus, page] {
      return SendMessageW(list, LB_GETCURSEL, 0, 0) == index && Focus() == focus && shown.page == page;
    };
  };
  auto state = [&] {
    wchar_t cls[64] = {};
    GetClassNameW(Focus(), cls, 64);
    return "focus " + Utf8(cls) + " (" + f.NameOf(Focus()) + "), page " + std::to_string(shown.page) +
           ", outline " + std::to_string(SendMessageW(tree, LB_GETCURSEL, 0, 0)) + ", thumbnails " +
           std::to_string(SendMessageW(thumbs, LB_GETCURSEL, 0, 0));
  };
  const std::wstring dpi = DpiSuffix();
  ExecuteDriven(w, day.Report(), [&] {
    // (a window closed early ends the wait: nothing of this case may outlive it)
    REQUIRE(WaitUntil([&] { return shown.final_count == pages || !IsWindowVisible(frame); }, 60000));
    REQUIRE(IsWindowVisible(frame));
    REQUIRE(WaitUntil(focus_on(page_box)));
    // Without the side panel: F6 goes to the page and back to the tool bar; on the page its keys
    // turn it.
    RunKeySteps({{VK_F6, {}, "F6: the page", focus_on(surface)},
                 {VK_END, {VK_CONTROL}, "Ctrl+End on the page: the last page", page_is(surface, pages)},
                 {VK_HOME, {VK_CONTROL}, "Ctrl+Home on the page: the first page", page_is(surface, 1)},
                 {VK_F6, {}, "F6: the tool bar", focus_on(page_box)},
                 {VK_F6, {VK_SHIFT}, "Shift+F6: the page", focus_on(surface)}},
                state);
    Screenshot(frame, (L"preview-keyboard-1-page-focused" + dpi).c_str());
    RunKeySteps({{VK_F6, {VK_SHIFT}, "Shift+F6: the tool bar", focus_on(page_box)},
                 {'P', {VK_MENU}, "Alt+P: the side panel", [&] { return IsWindowVisible(tree) != FALSE; }}},
                state);
    // Tab goes through the outline and the thumbnails too, and round.
    RunKeySteps({{VK_TAB, {}, "Tab: the zoom list", focus_on(zoom)},
                 {VK_TAB, {}, "Tab: the outline", focus_on(tree)},
                 {VK_TAB, {}, "Tab: the thumbnails", focus_on(thumbs)},
                 {VK_TAB, {}, "Tab: round to the page box", focus_on(page_box)},
                 {VK_TAB, {VK_SHIFT}, "Shift+Tab: the thumbnails", focus_on(thumbs)},
                 {VK_TAB, {VK_SHIFT}, "Shift+Tab: the outline", focus_on(tree)}},
                state);
    // The arrows move the outline's selection; Enter or Space goes to the entry's page.
    RunKeySteps({{VK_DOWN, {}, "Down in the outline: the second entry, same page", selected(tree, 1, tree, 1)},
                 {VK_RETURN, {}, "Enter: its page", selected(tree, 1, tree, outline[1].page)},
                 {VK_DOWN, {}, "Down: the third entry, same page", selected(tree, 2, tree, outline[1].page)},
                 {VK_SPACE, {}, "Space: its page", selected(tree, 2, tree, outline[2].page)}},
                state);
    Screenshot(frame, (L"preview-keyboard-2-outline-focused" + dpi).c_str());
    RunKeySteps({{VK_TAB, {}, "Tab: the thumbnails", focus_on(thumbs)},
                 {VK_HOME, {}, "Home: the first thumbnail", selected(thumbs, 0, thumbs, outline[2].page)},
                 {VK_DOWN, {}, "Down", selected(thumbs, 1, thumbs, outline[2].page)},
                 {VK_DOWN, {}, "Down", selected(thumbs, 2, thumbs, outline[2].page)},
                 {VK_RETURN, {}, "Enter: page 3", selected(thumbs, 2, thumbs, 3)}},
                state);
    Screenshot(frame, (L"preview-keyboard-3-thumbnails-focused" + dpi).c_str());
    // F6 with the panel: the page, the tool bar, the panel, round and back.
    RunKeySteps({{VK_F6, {}, "F6 from the panel: the page", focus_on(surface)},
                 {VK_NEXT, {}, "Page Down on the page: it scrolls or turns",
                  [&] { return Focus() == surface && (shown.v_position > 0 || shown.page == 4); }},
                 {VK_F6, {}, "F6: the tool bar", focus_on(page_box)},
                 {VK_F6, {}, "F6: the panel", focus_on(tree)},
                 {VK_F6, {VK_SHIFT}, "Shift+F6: the tool bar", focus_on(page_box)},
                 {VK_F6, {VK_SHIFT}, "Shift+F6: the page", focus_on(surface)}},
                state);
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(frame); }));
  });
}

// The pixels of a screen rectangle that match a test.
int CountPixels(RECT r, const std::function<bool(int red, int green, int blue)>& test) {
  int n = 0;
  for (DWORD p : Capture(r))
    if (test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) ++n;
  return n;
}

// The current find match marked so that it shows on the black maturation box of every chamber:
// the text inverted (light on the black box) in an orange frame. F3 and Shift+F3 step through
// the matches, wrapping around, also with the find bar closed.
void FindMarksShowOnDarkBackgroundsAndF3Steps() {
  DemoDay day(300);
  PreviewWindow w(*g_app);
  Shown shown;
  shown.Attach(w);
  win32::FormWindow& f = w.window();
  HWND frame = f.hwnd();
  report::Viewer probe;
  probe.Generate(day.Report());
  const int matches = probe.Find("Maturação");
  REQUIRE(matches >= 3);
  HWND result = f.Control("L_Localizar");
  const std::wstring of = L" de " + std::to_wstring(matches);
  auto says = [&](int k) { return [&, k] { return TextOf(result) == std::to_wstring(k) + of; }; };
  // The mark as drawn on the screen: the frame's orange all round, and inside the box both light
  // and dark pixels (the text inverted against its background, black box or white page alike).
  auto mark_shows = [&](std::string* why) {
    if (!WaitUntil([&] { return shown.match_right > shown.match_left; }, 3000)) {
      *why = "no current match on the page shown";
      return false;
    }
    Sleep(200);
    POINT a{shown.match_left, shown.match_top}, b{shown.match_right, shown.match_bottom};
    ClientToScreen(w.ViewerHandle(), &a);
    ClientToScreen(w.ViewerHandle(), &b);
    const int ring = std::max(1, ScreenDpi() / 96);
    RECT box{a.x, a.y, b.x, b.y};
    RECT around = box;
    InflateRect(&around, 4 * ring, 4 * ring);
    const int orange = CountPixels(around, [](int r, int g, int bl) { return r > 220 && g > 90 && g < 170 && bl < 60; });
    const int light = CountPixels(box, [](int r, int g, int bl) { return r > 180 && g > 180 && bl > 180; });
    const int dark = CountPixels(box, [](int r, int g, int bl) { return r < 80 && g < 80 && bl < 80; });
    const int area = (box.right - box.left) * (box.bottom - box.top);
    const int perimeter = 2 * ((box.right - box.left) + (box.bottom - box.top));
    *why = std::to_string(orange) + " orange pixels around a box of " + std::to_string(area) + " pixels (" +
           std::to_string(light) + " light, " + std::to_string(dark) + " dark)";
    return orange >= perimeter && light * 10 >= area && dark * 10 >= area;
  };
  ExecuteDriven(w, day.Report(), [&] {
    REQUIRE(WaitUntil([&] { return shown.final_count == probe.PageCount() || !IsWindowVisible(frame); }, 60000));
    REQUIRE(IsWindowVisible(frame));
    Tap('F', {VK_CONTROL});
    REQUIRE(WaitUntil([&] { return Focus() == f.Control("EdtLocalizar"); }));
    // (typed input here carries no accented letters: the text is put in the box, Enter typed)
    SendMessageTimeoutW(f.Control("EdtLocalizar"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Maturação"), SMTO_BLOCK,
                        3000, nullptr);
    Tap(VK_RETURN);
    REQUIRE_MSG(WaitUntil(says(1)), "the find result says '" + Utf8(TextOf(result)) + "'");
    std::string why;
    CHECK_MSG(mark_shows(&why), "1" + Utf8(of) + ": " + why);
    Screenshot(frame, (L"preview-find-mark-on-black" + DpiSuffix()).c_str());
    struct Step {
      WORD key;
      bool shift;
      int expected;
    } steps[] = {{VK_F3, false, 2}, {VK_F3, false, 3},       {VK_F3, true, 2},
                 {VK_F3, true, 1},  {VK_F3, true, matches}, {VK_F3, false, 1}};
    for (const Step& step : steps) {
      if (step.shift)
        Tap(step.key, {VK_SHIFT});
      else
        Tap(step.key);
      const std::string what = std::string(step.shift ? "Shift+F3" : "F3") + " to " + std::to_string(step.expected);
      CHECK_MSG(WaitUntil(says(step.expected)), what + ": " + Utf8(TextOf(result)));
      CHECK_MSG(WaitUntil([&] { return shown.current_match_page + 1 == shown.page; }), what);
      CHECK_MSG(mark_shows(&why), what + ": " + why);
    }
    // Esc closes the find bar; F3 opens it again on the same text, from the page shown on.
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(f.Control("BarraLocalizar")); }));
    Tap(VK_F3);
    CHECK(WaitUntil([&] { return IsWindowVisible(f.Control("BarraLocalizar")) != FALSE; }));
    CHECK_MSG(WaitUntil(says(1)), Utf8(TextOf(result)));
    CHECK_MSG(mark_shows(&why), "F3 with the bar closed: " + why);
    // Esc closes the bar, and only then a second Esc the window.
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(f.Control("BarraLocalizar")); }));
    Sleep(300);
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(frame); }));
  });
}

// The tool bar's commands side by side at the bar's left, inside the screen at this dpi; the
// page and zoom groups after them.
void ToolBarCommandsDockedTogetherAtThisDpi() {
  DemoDay day(30);
  PreviewWindow w(*g_app);
  Shown shown;
  shown.Attach(w);
  win32::FormWindow& f = w.window();
  HWND frame = f.hwnd();
  ExecuteDriven(w, day.Report(), [&] {
    REQUIRE(WaitUntil([&] { return shown.final_count > 0 || !IsWindowVisible(frame); }, 60000));
    REQUIRE(IsWindowVisible(frame));
    const int dpi = ScreenDpi();
    RECT client;
    GetClientRect(frame, &client);
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int screen_right = GetSystemMetrics(SM_CXSCREEN);
    int right = -1;
    for (const char* name : {"B_Sair", "B_Imprime", "B_SalvarPdf", "B_Painel"}) {
      HWND bar = nullptr;
      RECT r{};
      REQUIRE_MSG(f.ToolButtonRect(name, &bar, &r), name);
      MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
      const std::string at = std::string(name) + " at " + std::to_string(r.left) + ".." + std::to_string(r.right) +
                             " (" + std::to_string(dpi) + " dpi)";
      if (right >= 0) CHECK_MSG(r.left == right, at + ", the command before it ends at " + std::to_string(right));
      CHECK_MSG(r.right <= client.right && r.right <= screen_right, at + ", the window ends at " +
                                                                       std::to_string(client.right));
      CHECK_MSG(r.right - r.left == MulDiv(65, dpi, 96), at);
      right = r.right;
    }
    RECT group;
    GetWindowRect(f.Control("Panel2"), &group);
    CHECK_MSG(group.left >= right, "the page group starts at " + std::to_string(group.left));
    RECT zoom;
    GetWindowRect(f.Control("Panel3"), &zoom);
    CHECK_MSG(zoom.right <= client.right, "the zoom group ends at " + std::to_string(zoom.right));
    Screenshot(frame, (L"preview-toolbar" + DpiSuffix()).c_str());
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(frame); }));
  });
}

struct FolderPreviewSeen {
  std::wstring status_before, status_after;
  int files = 0;
};

int CountFiles(const std::wstring& pattern) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileW(h, &data));
  FindClose(h);
  return n;
}

struct FolderWatch {
  std::wstring expected, folder;
  int pages;
  std::string* error;
};

// Waits for the preview, prints with Ctrl+P and notes what the status line and the folder show.
DWORD WINAPI WatchFolderPrinting(LPVOID p) {
  auto* w = static_cast<FolderWatch*>(p);
  PreviewSeen seen = WaitForPreview();
  if (!seen.frame || !seen.status) {
    *w->error = "no preview window";
    return 0;
  }
  Foreground(seen.frame);
  const std::wstring first = Wide("Página 1 de " + std::to_string(w->pages));
  if (!WaitUntil([&] { return TextOf(seen.status) == first; }, 60000)) *w->error = "not laid out: " + Utf8(TextOf(seen.status));
  Tap('P', {VK_CONTROL});
  if (!WaitUntil([&] { return TextOf(seen.status) == w->expected; }, 30000))
    *w->error += " status: " + Utf8(TextOf(seen.status));
  if (CountFiles(w->folder + L"\\R08-page-*.emf") != w->pages)
    *w->error += " files: " + std::to_string(CountFiles(w->folder + L"\\R08-page-*.emf"));
  if (FindDialog()) *w->error += " a dialog opened";
  Screenshot(seen.frame, (L"preview-printed-to-folder" + DpiSuffix()).c_str());
  Tap(VK_ESCAPE);
  if (!WaitUntil([&] { return !IsWindowVisible(seen.frame); }, 5000)) PostMessageW(seen.frame, WM_CLOSE, 0, 0);
  return 0;
}

// With [Printer] PrintToFolder set, the preview's Imprime (Ctrl+P) writes the pages into the
// folder, as the report window's does, and the status line says how many went where.
void PrintToFolderFromThePreviewSaysWhere() {
  DemoDay day(300);
  const int pages = static_cast<int>(day.window->ppRel->Prepare(kDay).pages.size());
  const std::wstring folder = g_out + L"\\printed-from-preview";
  CreateDirectoryW(folder.c_str(), nullptr);
  for (int i = 1; i < 1000; ++i) {
    wchar_t name[32];
    std::swprintf(name, 32, L"\\R08-page-%03d.emf", i);
    DeleteFileW((folder + name).c_str());
  }
  reports::Win32ReportDevice device(nullptr);
  device.print_to_folder = Utf8(folder);
  wchar_t last[32];
  std::swprintf(last, 32, L"R08-page-%03d.emf", pages);
  const std::wstring expected =
      std::to_wstring(pages) + L" páginas gravadas em " + folder + L" (R08-page-001.emf a " + last + L")";
  std::string error;
  FolderWatch watch{expected, folder, pages, &error};
  HANDLE thread = CreateThread(nullptr, 0, WatchFolderPrinting, &watch, 0, nullptr);
  device.Preview(*day.window->ppRel);
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  CHECK_MSG(error.empty(), error);
  CHECK_EQ(CountFiles(folder + L"\\R08-page-*.emf"), pages);
}

BOOL CALLBACK CollectDialogs(HWND h, LPARAM lp) noexcept {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (IsWindowVisible(h) && std::wstring(cls) == L"#32770") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

// A visible dialog of the UI thread other than `except`, or null.
HWND OtherDialog(HWND except) {
  std::vector<HWND> all;
  EnumThreadWindows(g_ui_thread, CollectDialogs, reinterpret_cast<LPARAM>(&all));
  for (HWND h : all)
    if (h != except) return h;
  return nullptr;
}

// The save dialog's file name box (the explorer-style combo, or the older edit).
HWND FileNameBox(HWND dialog) {
  for (int id : {0x47c, 0x480})
    if (HWND h = GetDlgItem(dialog, id)) return h;
  return nullptr;
}

void PostButton(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The platform's file calls with a failure put in: the disk full after `budget` bytes (what fits
// is written), or no file created.
class FaultyFiles : public FileSystem {
 public:
  std::size_t budget = SIZE_MAX;
  int write_code = 0, create_code = 0;

  int CreateNew(const std::string& path, std::intptr_t* handle) override {
    return create_code ? create_code : real_.CreateNew(path, handle);
  }
  int Write(std::intptr_t handle, const char* data, std::size_t size) override {
    if (size <= budget) {
      budget -= size;
      return real_.Write(handle, data, size);
    }
    if (budget > 0) real_.Write(handle, data, budget);
    budget = 0;
    return write_code;
  }
  int Close(std::intptr_t handle) override { return real_.Close(handle); }
  int Replace(const std::string& from, const std::string& to) override { return real_.Replace(from, to); }
  int Remove(const std::string& path) override { return real_.Remove(path); }
  bool Exists(const std::string& path) override { return real_.Exists(path); }
  FileFault FaultOf(int code) override { return real_.FaultOf(code); }
  std::string SystemText(int code) override { return real_.SystemText(code); }

 private:
  FileSystem& real_ = PlatformFiles();
};

bool SameFolder(std::wstring a, std::wstring b) {
  for (std::wstring* s : {&a, &b}) {
    while (!s->empty() && s->back() == L'\\') s->pop_back();
    CharUpperW(s->data());
  }
  return a == b;
}

// Salvar PDF: the save dialog proposes "R08 - <line> - <date>.pdf" in the documents folder; the
// file is written whole through a temporary file renamed into place: a full disk or a folder
// that cannot be written to is named in the error box, and an older file of that name stays as
// it was, with no temporary file left. The saved file's pages and texts are checked afterwards
// against the preview's with pdfinfo and pdftotext (the runner reads the .expect file).
void SalvarPdfWritesTheReportAsTheViewerShowsIt() {
  DemoDay day(300);
  PreviewWindow w(*g_app);
  Shown shown;
  shown.Attach(w);
  win32::FormWindow& f = w.window();
  HWND frame = f.hwnd();
  const report::Document doc = day.window->ppRel->Prepare(kDay);
  const std::string proposed = forms::TCF_Preview7::ProposedPdfName(doc);
  CHECK_MSG(proposed.rfind("R08 - 10 - ", 0) == 0 && proposed.find(" - 14-12-2026.pdf") != std::string::npos, proposed);
  const std::wstring folder = g_out + L"\\pdf";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring target = folder + L"\\" + Wide(proposed);
  DeleteFileW(target.c_str());
  auto temporaries = [&] { return CountFiles(folder + L"\\*.tmp"); };
  HWND status = f.Control("L_Status");
  const std::wstring saved_status =
      L"PDF salvo em " + target + L" (" + std::to_wstring(doc.pages.size()) + L" páginas)";

  // One save through the dialog: the way to open it, then the answer to the overwrite question
  // when the file is there; returns the dialog's proposed name and folder.
  struct Offered {
    std::wstring name, folder;
  };
  auto save = [&](const std::function<void()> open, bool exists, Offered* offered) {
    open();
    HWND dialog = nullptr;
    if (!WaitUntil([&] { return (dialog = FindDialog()) != nullptr; })) return false;
    HWND box = nullptr;
    WaitUntil([&] { return (box = FileNameBox(dialog)) != nullptr; });
    if (!box) return false;
    if (offered) {
      WaitUntil([&] { return !TextOf(box).empty(); }, 3000);
      offered->name = TextOf(box);
      wchar_t path[MAX_PATH] = {};
      SendMessageTimeoutW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(path), SMTO_BLOCK, 3000,
                          nullptr);
      offered->folder = path;
      Screenshot(dialog, (L"preview-save-pdf-dialog" + DpiSuffix()).c_str(), 0);
    }
    SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()), SMTO_BLOCK, 3000, nullptr);
    PostButton(dialog, IDOK);
    if (exists) {
      HWND question = nullptr;
      if (!WaitUntil([&] { return (question = OtherDialog(dialog)) != nullptr; })) return false;
      PostButton(question, IDYES);
    }
    return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
  };
  // The error box that follows a failed save: its message, closed with Enter.
  auto error_box = [&](const wchar_t* screenshot) {
    HWND box = nullptr;
    if (!WaitUntil([&] { return (box = FindDialog()) != nullptr && FileNameBox(box) == nullptr; })) return std::wstring();
    std::wstring text = DialogText(box);
    const std::size_t last = text.rfind(L" / ");
    if (last != std::wstring::npos) text = text.substr(last + 3);
    Screenshot(box, screenshot, 0);
    Foreground(box);
    Tap(VK_RETURN);
    WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    return text;
  };
  auto read = [&] {
    std::string bytes;
    ReadWholeFile(target, &bytes);
    return bytes;
  };

  ExecuteDriven(w, day.Report(), [&] {
    REQUIRE(WaitUntil([&] { return shown.final_count == static_cast<int>(doc.pages.size()) || !IsWindowVisible(frame); },
                      60000));
    REQUIRE(IsWindowVisible(frame));
    // Ctrl+S: the proposed name in the documents folder; saved, the status line says where.
    Offered offered;
    REQUIRE(save([] { Tap('S', {VK_CONTROL}); }, false, &offered));
    CHECK_EQ(Utf8(offered.name), proposed);
    CHECK_MSG(SameFolder(offered.folder, forms::DocumentsFolder()),
              Utf8(offered.folder) + " vs " + Utf8(forms::DocumentsFolder()));
    CHECK_MSG(WaitUntil([&] { return TextOf(status) == saved_status; }, 30000), Utf8(TextOf(status)));
    const std::string first = read();
    CHECK_MSG(first.rfind("%PDF-1.4", 0) == 0 && first.find("%%EOF") != std::string::npos,
              std::to_string(first.size()) + " bytes");
    CHECK_EQ(temporaries(), 0);
    Screenshot(frame, (L"preview-save-pdf-saved" + DpiSuffix()).c_str());

    // Failures, each over the file just saved: the error names the cause, the file stays whole.
    struct Failure {
      const char* what;
      std::size_t budget;  // bytes written before the disk is full
      int write_code, create_code;
      std::wstring reason;
    } failures[] = {
        {"disk full after 64 KiB", 64 * 1024, ERROR_DISK_FULL, 0, L"o disco está cheio"},
        {"disk full at once", 0, ERROR_HANDLE_DISK_FULL, 0, L"o disco está cheio"},
        {"folder without write permission", SIZE_MAX, 0, ERROR_ACCESS_DENIED,
         L"a pasta é somente leitura ou não permite gravar"},
    };
    int n = 0;
    for (const Failure& failure : failures) {
      FaultyFiles files;
      files.budget = failure.budget;
      files.write_code = failure.write_code;
      files.create_code = failure.create_code;
      UseFileSystem(&files);
      CHECK_MSG(save([&] { ClickAt(ButtonCentre(f, "B_SalvarPdf")); }, true, nullptr), failure.what);
      const std::wstring shot = L"preview-save-pdf-error-" + std::to_wstring(++n) + DpiSuffix();
      CHECK_EQ(Utf8(error_box(shot.c_str())),
               Utf8(L"Não foi possível salvar o PDF em " + target + L": " + failure.reason + L"."));
      UseFileSystem(nullptr);  // the save is over: its error box was shown
      CHECK_MSG(read() == first, failure.what);
      CHECK_MSG(temporaries() == 0, failure.what);
      CHECK(IsWindowVisible(frame));
    }
    // Saved again over the older file (Alt+D, the button's letter): replaced whole.
    SetWindowTextW(status, L"");
    CHECK(save([] { Tap('D', {VK_MENU}); }, true, nullptr));
    CHECK_MSG(WaitUntil([&] { return TextOf(status) == saved_status; }, 30000), Utf8(TextOf(status)));
    CHECK_EQ(temporaries(), 0);
    // What the runner checks with pdfinfo and pdftotext: the page count, the title and texts of
    // the preview's pages (the first page's header, each chamber, the summary).
    std::string expect = "pages " + std::to_string(doc.pages.size()) + "\ntitle " + doc.file_title + "\n";
    expect += "text Mapeamento de Câmaras de Resfriamento\n";
    for (const report::OutlineEntry& e : doc.outline)
      if (e.title != "Resumo") expect += "text " + e.title + "\n";  // (the summary's entry is no page text)
    for (const report::Primitive& item : doc.pages.back().items)
      if (const auto* t = std::get_if<report::TextRun>(&item); t && t->text.size() > 12) {
        expect += "text " + t->text + "\n";  // a text of the last page
        break;
      }
    if (FILE* out = _wfopen((target + L".expect").c_str(), L"wb")) {
      std::fwrite(expect.data(), 1, expect.size(), out);
      std::fclose(out);
    }
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(frame); }));
  });
}

// The keyboard on the open zoom list and right after the context menu closed. The list: opened
// with Alt+Down, the arrows move its choice without applying it, and each of Esc, Alt+Up and Enter
// closes only the list, applying the choice it shows. The menu closed by Esc, then
// {a page number typed, Ctrl+Z, Ctrl+F, Ctrl+P}: each key does its work on its first press.
void KeyboardOnTheOpenZoomListAndAfterTheMenu() {
  DemoDay day(120);
  PreviewWindow w(*g_app);
  Shown shown;
  shown.Attach(w);
  win32::FormWindow& f = w.window();
  HWND frame = f.hwnd();
  HWND zoom_list = f.Control("ZoomComboBox1");
  auto focus_is = [&](const char* name) { return WaitUntil([&] { return Focus() == f.Control(name); }, 5000); };
  auto dropped = [&] { return SendMessageW(zoom_list, CB_GETDROPPEDSTATE, 0, 0) != 0; };
  int prints = 0;
  w.gdi_printer().dialog = [&](HWND, int, win32::PrintChoice*) {
    ++prints;
    return false;  // cancelled: nothing printed
  };
  // The zoom of each item, in hundredths of a per cent (the first two depend on the window).
  const int zoom_of[] = {-1, -1, 10000, 1000, 2500, 5000, 7500, 10000, 15000};
  ExecuteDriven(w, day.Report(), [&] {
    REQUIRE(WaitUntil([&] { return shown.final_count > 3; }, 60000));
    REQUIRE(focus_is("NumEdit1"));
    REQUIRE(WaitUntil([&] { return shown.zoom > 0; }));
    const int page_width = shown.zoom;  // the window opens at the page's width
    const struct {
      WORD key;
      WORD modifier;
      const char* name;
    } closers[] = {{VK_ESCAPE, 0, "Esc"}, {VK_UP, VK_MENU, "Alt+Up"}, {VK_RETURN, 0, "Enter"}};
    bool shot = false;
    for (const auto& c : closers) {
      // From "Largura da Página" (the list closed: the choice applies at once).
      Tap('Z', {VK_CONTROL});
      REQUIRE(focus_is("ZoomComboBox1"));
      Tap(VK_HOME);
      REQUIRE(focus_is("NumEdit1"));
      REQUIRE(WaitUntil([&] { return shown.zoom == page_width; }));
      Tap('Z', {VK_CONTROL});
      REQUIRE(focus_is("ZoomComboBox1"));
      Tap(VK_DOWN, {VK_MENU});
      REQUIRE_MSG(WaitUntil(dropped), std::string(c.name) + ": Alt+Down opened no list");
      Tap(VK_DOWN);
      Tap(VK_DOWN);
      Sleep(300);
      CHECK_MSG(dropped(), std::string(c.name) + ": the arrows closed the list");
      CHECK_MSG(SendMessageW(zoom_list, CB_GETCURSEL, 0, 0) == 2,
                std::string(c.name) + ": the list's choice is " + std::to_string(SendMessageW(zoom_list, CB_GETCURSEL, 0, 0)));
      CHECK_MSG(shown.zoom == page_width, std::string(c.name) + ": an arrow applied zoom " + std::to_string(shown.zoom));
      if (!shot) {
        Screenshot(frame, L"preview-zoom-list-open-moved");
        shot = true;
      }
      Tap(c.key, {c.modifier});
      CHECK_MSG(WaitUntil([&] { return !dropped(); }), std::string(c.name) + " left the list open");
      Sleep(300);
      CHECK_MSG(IsWindowVisible(frame), std::string(c.name) + " closed the preview");
      if (!IsWindowVisible(frame)) return;
      const int chosen = static_cast<int>(SendMessageW(zoom_list, CB_GETCURSEL, 0, 0));
      if (c.key != VK_ESCAPE) CHECK_MSG(chosen == 2, std::string(c.name) + ": the list shows item " + std::to_string(chosen));
      if (chosen >= 2)
        CHECK_MSG(WaitUntil([&] { return shown.zoom == zoom_of[chosen]; }),
                  std::string(c.name) + ": zoom " + std::to_string(shown.zoom) + " for item " + std::to_string(chosen));
      CHECK_MSG(focus_is("NumEdit1"), std::string(c.name) + ": the focus is not back in the page box");
      const std::wstring name = std::wstring(L"preview-zoom-list-closed-by-") +
                                (c.key == VK_ESCAPE ? L"esc" : c.key == VK_UP ? L"alt-up" : L"enter");
      Screenshot(frame, name.c_str());
    }
    Tap('Z', {VK_CONTROL});
    Tap(VK_HOME);
    REQUIRE(focus_is("NumEdit1"));

    // The context menu, then the keys.
    RECT viewer;
    GetWindowRect(w.ViewerHandle(), &viewer);
    const POINT middle{(viewer.left + viewer.right) / 2, (viewer.top + viewer.bottom) / 2};
    enum class Action { PageNumber, CtrlZ, CtrlF, CtrlP };
    const struct {
      Action action;
      const char* name;
    } actions[] = {{Action::PageNumber, "page number"}, {Action::CtrlZ, "Ctrl+Z"}, {Action::CtrlF, "Ctrl+F"},
                   {Action::CtrlP, "Ctrl+P"}};
    bool shot_menu = false;
    int page = 1;
    // (Closed by Esc only: Wine moves no pointer while its menu is open, so real input cannot click
    // beside it.)
    for (bool by_esc : {true}) {
      for (const auto& a : actions) {
        const std::string row = std::string(by_esc ? "menu closed by Esc" : "menu closed by a click") + ", then " + a.name;
        Tap('G', {VK_CONTROL});
        REQUIRE_MSG(focus_is("NumEdit1"), row);
        RightClickAt(middle);
        REQUIRE_MSG(WaitUntil([] { return OpenPopupMenu() != nullptr; }), row + ": no context menu");
        if (!shot_menu) {
          Screenshot(frame, L"preview-context-menu");
          shot_menu = true;
        }
        if (by_esc)
          Tap(VK_ESCAPE);
        else
          ClickAt(middle);  // Wine moves no pointer while its menu is open: a click on the menu's corner
        REQUIRE_MSG(WaitUntil([] { return OpenPopupMenu() == nullptr; }), row + ": the menu stayed");
        Sleep(200);
        REQUIRE_MSG(IsWindowVisible(frame), row + ": the preview closed");
        Tap('G', {VK_CONTROL});
        CHECK_MSG(focus_is("NumEdit1"), row + ": Ctrl+G did not reach the page box");
        switch (a.action) {
          case Action::PageNumber:
            page = page == 3 ? 2 : 3;
            Type(std::to_wstring(page).c_str());
            Tap(VK_RETURN);
            CHECK_MSG(WaitUntil([&] { return shown.page == page; }, 3000),
                      row + ": page " + std::to_string(shown.page) + " shown, not " + std::to_string(page));
            break;
          case Action::CtrlZ:
            Tap('Z', {VK_CONTROL});
            CHECK_MSG(focus_is("ZoomComboBox1"), row + ": the zoom list has no focus");
            break;
          case Action::CtrlF:
            Tap('F', {VK_CONTROL});
            CHECK_MSG(focus_is("EdtLocalizar"), row + ": the find box has no focus");
            Tap(VK_ESCAPE);
            CHECK_MSG(WaitUntil([&] { return !IsWindowVisible(f.Control("BarraLocalizar")); }), row + ": the find bar stayed");
            break;
          case Action::CtrlP: {
            const int before = prints;
            Tap('P', {VK_CONTROL});
            CHECK_MSG(WaitUntil([&] { return prints == before + 1; }, 3000), row + ": the first Ctrl+P printed nothing");
            break;
          }
        }
        CHECK_MSG(IsWindowVisible(frame), row + ": the preview closed");
        if (!IsWindowVisible(frame)) return;
      }
    }
    Screenshot(frame, L"preview-after-menu-rows");
    Tap('G', {VK_CONTROL});
    Tap(VK_ESCAPE);
    CHECK(WaitUntil([&] { return !IsWindowVisible(frame); }));
  });
}

const TestCase kCases[] = {
    {"PreviewPagesZoomsFindsAndPrintsTheDemoDay", PreviewPagesZoomsFindsAndPrintsTheDemoDay},
    {"NothingPrintsWhileTheLayoutRuns", NothingPrintsWhileTheLayoutRuns},
    {"ScreenDeviceShowsThePreviewWindow", ScreenDeviceShowsThePreviewWindow},
    {"PrintFormPreviewsThroughThePreviewWindow", PrintFormPreviewsThroughThePreviewWindow},
    {"KeyboardOnTheOpenZoomListAndAfterTheMenu", KeyboardOnTheOpenZoomListAndAfterTheMenu},
    {"KeyboardReachesTheSidePanelAndF6GoesRoundThePartsOfTheWindow",
     KeyboardReachesTheSidePanelAndF6GoesRoundThePartsOfTheWindow},
    {"FindMarksShowOnDarkBackgroundsAndF3Steps", FindMarksShowOnDarkBackgroundsAndF3Steps},
    {"ToolBarCommandsDockedTogetherAtThisDpi", ToolBarCommandsDockedTogetherAtThisDpi},
    {"PrintToFolderFromThePreviewSaysWhere", PrintToFolderFromThePreviewSaysWhere},
    {"SalvarPdfWritesTheReportAsTheViewerShowsIt", SalvarPdfWritesTheReportAsTheViewerShowsIt},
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
