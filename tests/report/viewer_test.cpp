// The report viewer's logic over pages handed over one by one: navigation, zoom and scrolling,
// the layout's progress, cancel and failure, printing, find, outline and thumbnails.
#include "platform/report/viewer/viewer.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <stdexcept>

#include "platform/report/text_metrics.h"

namespace r08::report {
namespace {

// Each run becomes one page item in the order given, so the first run is always items[0];
// FirstText and Publishing read and rewrite that item as a TextRun.
Page PageWith(std::vector<TextRun> runs) {
  Page page;
  for (TextRun& r : runs) page.items.push_back(std::move(r));
  return page;
}

// Height is fixed at 5 for every run; the find tests depend only on x, y, width and alignment. For
// a right-aligned run the match is expected to end at x + width, e.g. 200 + 40 = 240.
TextRun Text(double x, double y, double width, const std::string& text, Align align = Align::Left) {
  TextRun r;
  r.x = x;
  r.y = y;
  r.width = width;
  r.height = 5;
  r.text = text;
  r.align = align;
  return r;
}

// A landscape A4 document of `count` pages, each with its number and the texts given for it.
Document Pages(int count, std::map<int, std::vector<TextRun>> extra = {}, std::vector<OutlineEntry> outline = {}) {
  // Every page's first run is its "Página n de count" line at (10, 190); extra texts go after it,
  // so Publishing can replace the count in items[0]. The map is a copy, so extra[p] may insert
  // empty entries without affecting the caller.
  Document doc;
  for (int p = 0; p < count; ++p) {
    std::vector<TextRun> runs = {Text(10, 190, 60, "Página " + std::to_string(p + 1) + " de " + std::to_string(count))};
    for (const TextRun& r : extra[p]) runs.push_back(r);
    doc.pages.push_back(PageWith(runs));
  }
  doc.outline = std::move(outline);
  return doc;
}

// A layout that hands the document's pages over one by one (the count still unknown), then
// returns it whole.
Generator Publishing(Document doc) {
  // The lambda holds its own copy of doc, so each Generate replays it from the start. so_far grows
  // one page at a time, with "?" in place of the count. An outline entry is added when the
  // zero-based page it names arrives. The full document, with the real counts, is returned last.
  return [doc](const PageDone& page_done) {
    Document so_far;
    so_far.page_width = doc.page_width;
    so_far.page_height = doc.page_height;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
      Page shown = doc.pages[i];
      // std::get throws std::bad_variant_access if items[0] is not a TextRun; pages built by Pages
      // always start with one.
      std::get<TextRun>(shown.items[0]).text = "Página " + std::to_string(i + 1) + " de ?";
      so_far.pages.push_back(shown);
      for (const OutlineEntry& e : doc.outline) {
        if (e.page == static_cast<int>(i)) so_far.outline.push_back(e);
      }
      page_done(so_far, static_cast<int>(i), shown);
    }
    return doc;
  };
}

// Counts OnPageChange calls and records Status() at each OnStatusChange. The handlers hold this
// and v by reference, so both objects must still exist whenever the viewer fires them.
struct Events {
  int page_changes = 0;
  std::vector<std::string> statuses;
  void Watch(Viewer& v) {
    v.OnPageChange = [this] { ++page_changes; };
    v.OnStatusChange = [this, &v] { statuses.push_back(v.Status()); };
  }
};

std::string FirstText(const Page& page) { return std::get<TextRun>(page.items[0]).text; }

TEST(Viewer, NavigationStopsAtBothEndsWithoutAPageChange) {
  Viewer v;
  Events e;
  e.Watch(v);
  v.Generate(Publishing(Pages(4)));
  ASSERT_EQ(v.AbsolutePageNo(), 1);
  // Generating already showed page 1, so the counter is reset and the steps below count only the
  // moves.
  e.page_changes = 0;
  struct Step {
    void (Viewer::*move)();
    int page;
    int changes;
  };
  // The changes column is cumulative. A move that would leave the report (PriorPage on page 1,
  // NextPage or LastPage on page 4) keeps the page and adds no change.
  const Step steps[] = {
      {&Viewer::PriorPage, 1, 0}, {&Viewer::FirstPage, 1, 0}, {&Viewer::NextPage, 2, 1},
      {&Viewer::NextPage, 3, 2},  {&Viewer::LastPage, 4, 3},  {&Viewer::NextPage, 4, 3},
      {&Viewer::LastPage, 4, 3},  {&Viewer::PriorPage, 3, 4}, {&Viewer::FirstPage, 1, 5},
  };
  for (const Step& s : steps) {
    (v.*s.move)();
    EXPECT_EQ(v.AbsolutePageNo(), s.page);
    EXPECT_EQ(e.page_changes, s.changes);
    EXPECT_EQ(FirstText(*v.CurrentPage()), "Página " + std::to_string(s.page) + " de 4");
  }
  EXPECT_EQ(v.Status(), "Página 1 de 4");
}

TEST(Viewer, GotoPageOutsideTheReportShowsTheNearestPage) {
  Viewer v;
  v.Generate(Publishing(Pages(5)));
  // Each request is clamped into 1..5; INT_MAX and INT_MIN check that the clamp works at the ends
  // of int as well as just outside the report.
  const std::pair<int, int> cases[] = {{3, 3}, {0, 1}, {-7, 1}, {5, 5}, {6, 5}, {99, 5}, {INT_MAX, 5}, {INT_MIN, 1}};
  for (auto [asked, shown] : cases) {
    v.GotoPage(asked);
    EXPECT_EQ(v.AbsolutePageNo(), shown) << asked;
  }
  // A viewer that never generated has no pages: moves do nothing, the page number stays 0 and
  // there is no current page.
  Viewer empty;
  empty.GotoPage(3);
  empty.NextPage();
  EXPECT_EQ(empty.AbsolutePageNo(), 0);
  EXPECT_EQ(empty.CurrentPage(), nullptr);
}

TEST(Viewer, ZoomTableGivesThePageSizeAndTheScrollBars) {
  // A4 landscape, 1000 x 700 client pixels, dead space 30 at 96 dpi (38 at 120 dpi).
  struct Case {
    ZoomSetting setting;
    int percent, dpi;
    int width, height, v_range, h_range;
  };
  // A4 landscape is 297 x 210 mm. At 100% and 96 dpi that is 297 / 25.4 * 96 ≈ 1122.5, rounded to
  // 1123, by 794; each range is the page plus twice the dead space, 794 + 60 = 854. PageWidth fits
  // 1000 - 60 = 940 wide, giving 940 * 210 / 297 ≈ 665 high. When the page plus margins fits the
  // client area, the range is the client size.
  const Case cases[] = {
      {ZoomSetting::PageWidth, 0, 96, 940, 665, 725, 1000},
      {ZoomSetting::WholePage, 0, 96, 905, 640, 700, 1000},
      {ZoomSetting::Percentage, 100, 96, 1123, 794, 854, 1183},
      {ZoomSetting::Percentage, 10, 96, 112, 79, 700, 1000},
      {ZoomSetting::Percentage, 50, 96, 561, 397, 700, 1000},
      {ZoomSetting::Percentage, 150, 96, 1684, 1191, 1251, 1744},
      {ZoomSetting::Percentage, 100, 120, 1403, 992, 1068, 1479},
      {ZoomSetting::PageWidth, 0, 120, 924, 653, 729, 1000},
  };
  for (const Case& c : cases) {
    Viewer v;
    v.Generate(Publishing(Pages(1)));
    v.SetDpi(c.dpi);
    v.SetClientSize(1000, 700);
    if (c.setting == ZoomSetting::Percentage) {
      v.SetZoomPercentage(c.percent);
    } else {
      v.SetZoomSetting(c.setting);
    }
    const PixelRect page = v.PageRect();
    // Packs dpi, setting and percent into one number so that a failing row of the table can be
    // identified.
    SCOPED_TRACE(static_cast<int>(c.setting) * 1000 + c.percent + c.dpi * 10000);
    EXPECT_EQ(page.width, c.width);
    EXPECT_EQ(page.height, c.height);
    EXPECT_EQ(v.Vertical().range, c.v_range);
    EXPECT_EQ(v.Horizontal().range, c.h_range);
    EXPECT_EQ(v.Vertical().visible, 700);
    EXPECT_EQ(v.Horizontal().visible, 1000);
  }
}

TEST(Viewer, ScrollPositionsStayBetweenTopAndBottomAndPlaceThePage) {
  Viewer v;
  v.Generate(Publishing(Pages(2)));
  v.SetClientSize(1000, 700);
  // The largest positions are range minus visible: 854 - 700 = 154 down and 1183 - 1000 = 183
  // across.
  v.SetZoomPercentage(100);  // 1123 x 794: range 854 x 1183
  v.SetVerticalPosition(100);
  // The page's top is the dead space minus the scroll position.
  EXPECT_EQ(v.PageRect().top, 30 - 100);
  v.SetVerticalPosition(10000);
  EXPECT_EQ(v.Vertical().position, 854 - 700);
  v.SetVerticalPosition(-5);
  EXPECT_EQ(v.Vertical().position, 0);
  v.SetHorizontalPosition(500);
  EXPECT_EQ(v.Horizontal().position, 183);
  EXPECT_EQ(v.PageRect().left, 30 - 183);
  // Zooming out pulls the positions back; a small page is centred.
  v.SetZoomPercentage(50);
  EXPECT_EQ(v.Vertical().position, 0);
  EXPECT_EQ(v.Horizontal().position, 0);
  // At 50% the page is 561 pixels wide, smaller than the client area, so it is centred: (1000 -
  // 561) / 2 = 219.
  EXPECT_EQ(v.PageRect().left, (1000 - 561) / 2);
  // A new page starts at its top.
  v.SetZoomPercentage(100);
  // 154 is the bottom-most position at 100%.
  v.SetVerticalPosition(154);
  v.NextPage();
  EXPECT_EQ(v.Vertical().position, 0);
}

TEST(Viewer, WheelScrollsThreeLinesAndCtrlWheelZoomsBySteps) {
  Viewer v;
  v.Generate(Publishing(Pages(1)));
  v.SetClientSize(1000, 700);
  v.SetZoomPercentage(150);
  const int line = v.Vertical().line_increment;
  // A negative delta of one notch (120) scrolls down three line increments; the opposite notch
  // returns to the top.
  v.MouseWheel(-120, false);
  EXPECT_EQ(v.Vertical().position, 3 * line);
  v.MouseWheel(120, false);
  EXPECT_EQ(v.Vertical().position, 0);
  v.MouseWheel(120, true);
  EXPECT_EQ(v.zoom_percentage(), 200);
  v.MouseWheel(-240, true);  // two notches, two steps
  EXPECT_EQ(v.zoom_percentage(), 125);
  // PageWidth here is 940 / 1123 ≈ 83.7%. Ctrl+wheel moves to the next step above (100) or below
  // (75), not by a fixed amount from 83.7.
  v.SetZoomSetting(ZoomSetting::PageWidth);  // 83.7 %
  v.MouseWheel(120, true);
  EXPECT_EQ(v.zoom_percentage(), 100);
  v.SetZoomSetting(ZoomSetting::PageWidth);
  v.MouseWheel(-120, true);
  EXPECT_EQ(v.zoom_percentage(), 75);
  // 10% is the lowest zoom, so zooming further out leaves it at 10%.
  v.SetZoomPercentage(10);
  v.MouseWheel(-120, true);
  EXPECT_EQ(v.zoom_percentage(), 10);
}

TEST(Viewer, TheFirstPageIsShownWhileTheRestIsLaidOut) {
  Viewer v;
  Events e;
  e.Watch(v);
  std::vector<std::string> seen;
  // Runs after each page arrives and records count:page:busy:text. When two pages exist it moves
  // to page 2, which the third entry shows.
  v.OnProcessMessages = [&] {
    seen.push_back(std::to_string(v.PageCount()) + ":" + std::to_string(v.AbsolutePageNo()) + ":" +
                   (v.Busy() ? "busy" : "idle") + ":" + FirstText(*v.CurrentPage()));
    if (v.PageCount() == 2) v.NextPage();  // the user pages through what is there
  };
  v.Generate(Publishing(Pages(3)));
  EXPECT_EQ(seen,
            (std::vector<std::string>{"1:1:busy:Página 1 de ?", "2:1:busy:Página 1 de ?", "3:2:busy:Página 2 de ?"}));
  EXPECT_FALSE(v.Busy());
  EXPECT_EQ(v.FinalPageCount(), 3);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(FirstText(v.document().pages[p]), "Página " + std::to_string(p + 1) + " de 3");
  // The status names the page being laid out, so after the third page it already reads "Gerando
  // página 4…". Once the layout ends, it shows the page in view with the final count.
  EXPECT_EQ(e.statuses, (std::vector<std::string>{"Gerando página 1…", "Gerando página 2…", "Gerando página 3…",
                                                  "Gerando página 4…", "Página 2 de 3"}));
  // One change for the first page appearing and one for the user's NextPage; replacing the pages
  // with the finished ones adds none.
  EXPECT_EQ(e.page_changes, 2);
}

// A page that arrives while another is shown asks the view to redraw only its lists of pages;
// the page shown, its change and the end of the layout ask for the page to be drawn again.
TEST(Viewer, PagesArrivingBehindThePageShownDoNotRedrawIt) {
  Viewer v;
  std::string events;
  v.OnChange = [&] { events += "C"; };
  v.OnPagesAdded = [&] { events += "+"; };
  v.OnProcessMessages = [&] {
    events += "|";
    // This NextPage happens within the third "|" and produces the "C" that follows it.
    if (v.PageCount() == 3) v.NextPage();
  };
  v.Generate(Publishing(Pages(4)));
  // Start, the first page shown, two pages added, the user's page change, one more, the end.
  EXPECT_EQ(events, "CC|+|+|C+|C");

  // Without a handler for the pages added, every arrival is a change, as for any other view.
  Viewer plain;
  int changes = 0;
  plain.OnChange = [&] { ++changes; };
  plain.Generate(Publishing(Pages(4)));
  // Six changes: the start, one per page for the four pages, and the end.
  EXPECT_EQ(changes, 6);
}

TEST(Viewer, ACancelledLayoutKeepsItsPagesAndAFailedOneSaysWhy) {
  Viewer v;
  v.OnProcessMessages = [&] {
    // Cancelling once two pages exist stops the layout during page 3. The two pages are kept and
    // the final count stays unknown (-1).
    if (v.PageCount() == 2) v.Cancel();
  };
  v.Generate(Publishing(Pages(5)));
  EXPECT_FALSE(v.Busy());
  EXPECT_EQ(v.PageCount(), 2);
  EXPECT_EQ(v.FinalPageCount(), -1);
  EXPECT_EQ(v.Status(), "Geração interrompida na página 3");

  // Generating again starts from nothing.
  v.OnProcessMessages = nullptr;
  v.Generate(Publishing(Pages(5)));
  EXPECT_EQ(v.FinalPageCount(), 5);

  Viewer failing;
  // Hands over one page and then throws; Generate passes the error on but first clears Busy, keeps
  // the page and puts the message into the status.
  const Generator broken = [](const PageDone& page_done) -> Document {
    Document so_far = Pages(1);
    page_done(so_far, 0, so_far.pages[0]);
    throw std::runtime_error("campo CAMARA não encontrado");
  };
  EXPECT_THROW(failing.Generate(broken), std::runtime_error);
  EXPECT_FALSE(failing.Busy());
  EXPECT_EQ(failing.Status(), "Erro ao gerar o relatório: campo CAMARA não encontrado");
  EXPECT_EQ(failing.PageCount(), 1);
}

class RecordingPrinter : public DocumentPrinter {
 public:
  // Reports 1-based progress for each page before recording it, then reports success.
  bool Print(const Document& doc, const std::function<void(int, int)>& progress) override {
    for (int p = 0; p < static_cast<int>(doc.pages.size()); ++p) {
      progress(p + 1, static_cast<int>(doc.pages.size()));
      printed.push_back(FirstText(doc.pages[p]));
    }
    return true;
  }
  std::vector<std::string> printed;
};

TEST(Viewer, PrintsTheWholeFinishedDocumentAndNothingWhileLayingOut) {
  Viewer v;
  RecordingPrinter printer;
  Events e;
  // Printing must be refused while the layout is running, and also before any report exists.
  v.OnProcessMessages = [&] { EXPECT_FALSE(v.Print(printer)); };
  EXPECT_FALSE(v.Print(printer));  // no report yet
  v.Generate(Publishing(Pages(2)));
  EXPECT_TRUE(printer.printed.empty());
  v.NextPage();
  // Watching begins only now, so the statuses recorded come from printing alone. The last one
  // returns to the page in view, which printing does not change.
  e.Watch(v);
  EXPECT_TRUE(v.Print(printer));
  EXPECT_EQ(printer.printed, (std::vector<std::string>{"Página 1 de 2", "Página 2 de 2"}));
  EXPECT_EQ(e.statuses,
            (std::vector<std::string>{"Imprimindo página 1 de 2…", "Imprimindo página 2 de 2…", "Página 2 de 2"}));
  EXPECT_EQ(v.AbsolutePageNo(), 2);
}

// A printer that puts the pages into files says afterwards where they went: the status keeps it
// until the page shown changes; a printer with nothing to say gives the page's status back.
TEST(Viewer, StatusSaysWhereAPrinterWithASummaryPutThePages) {
  class FolderPrinter : public RecordingPrinter {
   public:
    // An empty summary means the status goes back to the page's own description.
    std::string Summary() const override { return summary; }
    std::string summary;
  };
  struct Case {
    const char* summary;
    const char* status;
  };
  const Case cases[] = {
      {"2 páginas gravadas em C:\\r08\\impressas", "2 páginas gravadas em C:\\r08\\impressas"},
      {"", "Página 1 de 2"},
  };
  for (const Case& c : cases) {
    Viewer v;
    v.Generate(Publishing(Pages(2)));
    FolderPrinter printer;
    printer.summary = c.summary;
    EXPECT_TRUE(v.Print(printer));
    EXPECT_EQ(v.Status(), c.status);
    v.NextPage();
    EXPECT_EQ(v.Status(), "Página 2 de 2");
  }
}

TEST(Viewer, FindGoesThroughThePagesAndWrapsAround) {
  Font font;
  // The map keys are zero-based pages: texts on pages 1, 3 and 4. The search is case-insensitive,
  // so "br 105.0001" matches too.
  std::map<int, std::vector<TextRun>> texts = {
      {0, {Text(10, 50, 100, "Lote 12 - BR 105.0001")}},
      {2, {Text(10, 20, 100, "br 105.0001 (A)"), Text(200, 10, 40, "x BR 105.0001", Align::Right)}},
      {3, {Text(10, 60, 100, "CÂMARA FRIA 02")}},
  };
  Viewer v;
  v.SetClientSize(1000, 700);
  v.Generate(Publishing(Pages(4, texts)));
  v.GotoPage(2);
  // GotoPage(2) shows page 2, which has no match, so the first match after it is on page 3.
  // Matches are in page order and higher on the page first: y = 10 before y = 20. CurrentMatch is
  // zero-based and FindStatus is 1-based.
  EXPECT_EQ(v.Find("BR 105.0001"), 3);
  // From the page shown on: page 3 first, its higher text first.
  EXPECT_EQ(v.AbsolutePageNo(), 3);
  EXPECT_EQ(v.CurrentMatch(), 1);
  EXPECT_EQ(v.FindStatus(), "2 de 3");
  const FindMatch& right = v.Matches()[1];
  // The run spans 200 to 240 and is right-aligned, so the match ends at 240.
  EXPECT_NEAR(right.x, 240 - TextWidth("BR 105.0001", font), 1e-9);
  EXPECT_NEAR(right.width, TextWidth("BR 105.0001", font), 1e-9);
  EXPECT_DOUBLE_EQ(right.y, 10);
  v.FindNext();
  EXPECT_EQ(v.AbsolutePageNo(), 3);
  EXPECT_NEAR(v.Matches()[2].x, 10, 1e-9);
  v.FindNext();  // wraps to the first page
  EXPECT_EQ(v.AbsolutePageNo(), 1);
  // The match starts after the width of the text before it on the same run.
  EXPECT_NEAR(v.Matches()[0].x, 10 + TextWidth("Lote 12 - ", font), 1e-9);
  v.FindPrevious();  // wraps to the last
  EXPECT_EQ(v.AbsolutePageNo(), 3);
  EXPECT_EQ(v.FindStatus(), "3 de 3");
  // MatchesOnPage takes a zero-based page: index 2 is page 3, which has both of its matches.
  EXPECT_EQ(v.MatchesOnPage(2).size(), 2u);
  // Letter case and accents do not count; the box covers the accented text.
  EXPECT_EQ(v.Find("camara fria"), 1);
  EXPECT_EQ(v.AbsolutePageNo(), 4);
  EXPECT_NEAR(v.Matches()[0].width, TextWidth("CÂMARA FRIA", font), 1e-9);
  EXPECT_EQ(v.Find("SISBOV 999"), 0);
  EXPECT_EQ(v.FindStatus(), "não encontrado");
  EXPECT_EQ(v.AbsolutePageNo(), 4);
  v.ClearFind();
  EXPECT_EQ(v.FindStatus(), "");
}

TEST(Viewer, FindScrollsTheMatchIntoSight) {
  Viewer v;
  v.SetClientSize(800, 400);
  // At 150% the page (1684 x 1191 pixels) is far larger than 800 x 400, so a match at (250, 180)
  // mm is out of view until Find scrolls to it.
  v.Generate(Publishing(Pages(1, {{0, {Text(250, 180, 40, "alvo")}}})));
  v.SetZoomPercentage(150);
  ASSERT_EQ(v.Find("alvo"), 1);
  const PixelRect box =
      v.MillimetresToClient(v.Matches()[0].x, v.Matches()[0].y, v.Matches()[0].width, v.Matches()[0].height);
  EXPECT_GE(box.left, 0);
  EXPECT_LE(box.left + box.width, 800);
  EXPECT_GE(box.top, 0);
  EXPECT_LE(box.top + box.height, 400);
}

TEST(Viewer, MatchesOnPagesThatArriveLaterAreAdded) {
  Viewer v;
  std::map<int, std::vector<TextRun>> texts = {{0, {Text(10, 10, 50, "BR 7")}}, {2, {Text(10, 10, 50, "BR 7")}}};
  v.OnProcessMessages = [&] {
    if (v.PageCount() == 1) {
      // While only page 1 exists, Find returns the one match there; the match on page 3 is added
      // when that page arrives, and the current match stays the first one.
      EXPECT_EQ(v.Find("br 7"), 1);
    }
  };
  v.Generate(Publishing(Pages(3, texts)));
  EXPECT_EQ(v.Matches().size(), 2u);
  EXPECT_EQ(v.FindStatus(), "1 de 2");
  // The page descriptions got their count: found again with it.
  EXPECT_EQ(v.Find("de 3"), 3);
}

TEST(Viewer, OutlineTargetsAndThumbnails) {
  Viewer v;
  // The pages in the entries are zero-based (0, 2, 4); Outline reports them 1-based (1, 3, 5).
  // When three pages exist, only the entries for pages 0 and 2 have arrived.
  std::vector<OutlineEntry> outline = {{"1 - Câmara 01", 0, 40}, {"2 - Câmara 02", 2, 40}, {"Resumo", 4, 40}};
  v.OnProcessMessages = [&] {
    if (v.PageCount() == 3) {
      ASSERT_EQ(v.Outline().size(), 2u);  // the entries laid out so far
      EXPECT_EQ(v.Thumbnails(), (std::vector<int>{0, 1, 2}));
    }
  };
  v.Generate(Publishing(Pages(5, {}, outline)));
  const std::vector<OutlineTarget> targets = v.Outline();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[1].title, "2 - Câmara 02");
  EXPECT_EQ(targets[1].page, 3);
  EXPECT_EQ(targets[2].page, 5);
  v.GotoOutline(1);
  EXPECT_EQ(v.AbsolutePageNo(), 3);
  v.GotoOutline(2);
  EXPECT_EQ(v.AbsolutePageNo(), 5);
  // An outline index past the end leaves the page unchanged.
  v.GotoOutline(7);
  EXPECT_EQ(v.AbsolutePageNo(), 5);
  EXPECT_EQ(v.Thumbnails().size(), 5u);
  // 120 pixels wide: 85 high; with a gap of 15 each takes 100 pixels.
  EXPECT_EQ(v.ThumbnailSize(120).height, 85);
  // Read as top, height, width and gap, each thumbnail takes 100 pixels and the result is a
  // half-open range. 0..250 touches thumbnails 0 to 2; 150..250 touches 1 and 2; 390..1390 touches
  // 3 and 4, stopping at the five pages.
  EXPECT_EQ(v.VisibleThumbnails(0, 250, 120, 15), (std::pair<int, int>{0, 3}));
  EXPECT_EQ(v.VisibleThumbnails(150, 100, 120, 15), (std::pair<int, int>{1, 3}));
  EXPECT_EQ(v.VisibleThumbnails(390, 1000, 120, 15), (std::pair<int, int>{3, 5}));
}

TEST(PageDescription, CountUnknownWhileLayingOut) {
  struct Case {
    const char* format;
    int page, count;
    const char* text;
  };
  // With an unknown count (-1), only the second %d becomes "?"; a third %d prints -1 as it is.
  // "%%" gives "%", and a lone trailing "%" stays.
  const Case cases[] = {
      {"Página %d de %d", 3, 12, "Página 3 de 12"},
      {"Página %d de %d", 3, -1, "Página 3 de ?"},
      {"%d/%d %%", 1, 2, "1/2 %"},
      {"Página %d", 4, -1, "Página 4"},
      {"%d de %d (%d)", 1, -1, "1 de ? (-1)"},
      {"100%", 1, 1, "100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(PageDescription(c.format, c.page, c.count), c.text) << c.format;
}

TEST(Viewer, FoldingKeepsTheOriginalOffsets) {
  std::vector<std::size_t> origin;
  // Folding lowercases and strips accents. origin gives, for each output byte, its byte offset in
  // the input, plus one final entry for the input length (13). Two-byte letters such as Á make the
  // offsets step by 2.
  EXPECT_EQ(FoldForFind("ÁÇÃO é Ü", &origin), "acao e u");
  EXPECT_EQ(origin, (std::vector<std::size_t>{0, 2, 4, 6, 7, 8, 10, 11, 13}));
  EXPECT_EQ(FoldForFind("\xff"
                        "A"),
            "\xff"
            "a");  // a stray byte stays itself
}

}  // namespace
}  // namespace r08::report
