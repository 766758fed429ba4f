// TCF_Preview7's handlers with a recording view: showing and the layout once per showing, the page
// box's keys with the scroll positions, going to a typed page, zoom, the context menu, printing,
// closing during the layout, and the side panel and find bar.
#include <gtest/gtest.h>

#include <stdexcept>

#include "forms/preview/cf_preview7.h"
#include "tests/preview/recording_view.h"

namespace r08::forms {
namespace {

using report::Document;
using report::PageDone;
using report::TextRun;

// A layout of `count` landscape A4 pages, each numbered, with "BR <page>" on the pages given;
// `calls` counts the layouts.
report::Generator Pages(int count, int* calls = nullptr, std::vector<int> with_br = {}) {
  return [=](const PageDone& page_done) {
    if (calls) ++*calls;
    Document doc;
    doc.outline = {{"1 - Câmara 01", 0, 40}, {"Resumo", count - 1, 40}};
    for (int p = 0; p < count; ++p) {
      report::Page page;
      TextRun number;
      number.x = 10;
      number.y = 190;
      number.width = 50;
      number.text = "Página " + std::to_string(p + 1) + " de ?";
      page.items.push_back(number);
      for (int b : with_br) {
        if (b == p) {
          TextRun br = number;
          br.y = 100;
          br.text = "BR " + std::to_string(p + 1);
          page.items.push_back(br);
        }
      }
      doc.pages.push_back(page);
      page_done(doc, p, page);
    }
    for (int p = 0; p < count; ++p) {
      std::get<TextRun>(doc.pages[p].items[0]).text =
          "Página " + std::to_string(p + 1) + " de " + std::to_string(count);
    }
    return doc;
  };
}

class Preview : public ::testing::Test {
 protected:
  Preview() { view_.Attach(window_); }
  RecordingView view_;
  RecordingPrinter printer_;
  TCF_Preview7 window_{view_, printer_};
};

TEST_F(Preview, EachShowingLaysTheReportOutOnce) {
  int layouts = 0;
  view_.on_show = [&] {
    EXPECT_TRUE(window_.Executed);
    EXPECT_EQ(window_.ZoomComboBox1_ItemIndex, 0);
    EXPECT_EQ(window_.ZoomComboBox1_Text, "Largura da Página");
    // Tabbing away and back does not lay it out again.
    view_.Focus("ZoomComboBox1");
    view_.Focus("NumEdit1");
    EXPECT_EQ(layouts, view_.showings);
    window_.B_SairClick();
  };
  window_.Execute(Pages(3, &layouts));
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(window_.L_Status_Caption, "Página 1 de 3");
  EXPECT_EQ(window_.NumEdit1_Value, 1);
  EXPECT_EQ(view_.statuses.front(), "Gerando página 1…");
  // The list shows its first item but the viewer keeps its own zoom.
  window_.ppViewer1.SetZoomPercentage(50);
  window_.Execute(Pages(3, &layouts));
  EXPECT_EQ(layouts, 2);
  EXPECT_EQ(window_.ppViewer1.zoom_setting(), report::ZoomSetting::Percentage);
  EXPECT_EQ(window_.ZoomComboBox1_ItemIndex, 0);
  EXPECT_EQ(view_.showings, 2);
}

TEST_F(Preview, PageBoxKeysScrollAndTurnPages) {
  window_.Execute(Pages(3));
  report::Viewer& v = window_.ppViewer1;
  v.SetClientSize(1000, 700);
  v.SetZoomPercentage(100);  // page 1123 x 794: vertical 0..154 by 63, horizontal 0..183 by 90
  ASSERT_EQ(v.Vertical().Bottom(), 154);
  ASSERT_EQ(v.Vertical().line_increment, 63);
  ASSERT_EQ(v.Horizontal().Bottom(), 183);
  ASSERT_EQ(v.Horizontal().line_increment, 90);
  struct Step {
    int key;
    unsigned shift;
    int page, top, left;
  };
  const Step steps[] = {
      {keys::kPageDown, 0, 1, 154, 0},  // scrolls, stopping at the bottom
      {keys::kPageDown, 0, 2, 0, 0},    // at the bottom: the next page from its top
      {keys::kDown, 0, 2, 63, 0},
      {keys::kUp, 0, 2, 0, 0},
      {keys::kUp, 0, 2, 0, 0},
      {keys::kPageUp, 0, 1, 154, 0},  // at the top: the previous page from its bottom
      {keys::kPageUp, 0, 1, 0, 0},
      {keys::kEnd, 0, 1, 154, 0},
      {keys::kHome, 0, 1, 0, 0},
      {keys::kEnd, kCtrl, 3, 0, 0},
      {keys::kEnd, kCtrl | kShift, 3, 154, 0},  // not Ctrl alone: the bottom of the page
      {keys::kHome, kCtrl, 1, 0, 0},
      {keys::kRight, 0, 1, 0, 90},
      {keys::kRight, 0, 1, 0, 180},
      {keys::kRight, 0, 1, 0, 183},
      {keys::kLeft, 0, 1, 0, 93},
      {'A', 0, 1, 0, 93},
      {keys::kPageUp, 0, 1, 154, 93},  // no page before the first: its bottom
      {keys::kEnd, kCtrl, 3, 0, 93},
      {keys::kEnd, 0, 3, 154, 93},
      {keys::kPageDown, 0, 3, 0, 93},  // no page after the last: its top
  };
  int i = 0;
  for (const Step& s : steps) {
    window_.NumEdit1KeyDown(s.key, s.shift);
    SCOPED_TRACE(i++);
    EXPECT_EQ(v.AbsolutePageNo(), s.page);
    EXPECT_EQ(window_.NumEdit1_Value, s.page);
    EXPECT_EQ(v.Vertical().position, s.top);
    EXPECT_EQ(v.Horizontal().position, s.left);
  }
  // Enter goes to the typed page.
  view_.TypePage(2);
  window_.NumEdit1KeyDown(keys::kReturn, 0);
  EXPECT_EQ(v.AbsolutePageNo(), 2);
}

TEST_F(Preview, WholePageTurnsWithPageDownAtOnce) {
  window_.Execute(Pages(3));
  window_.ZoomComboBox1_Text = "Página Inteira";
  window_.ZoomComboBox1Change();
  window_.ppViewer1.SetClientSize(1000, 700);
  window_.NumEdit1KeyDown(keys::kPageDown, 0);
  EXPECT_EQ(window_.ppViewer1.AbsolutePageNo(), 2);
  window_.NumEdit1KeyDown(keys::kPageUp, 0);
  EXPECT_EQ(window_.ppViewer1.AbsolutePageNo(), 1);
}

TEST_F(Preview, GoingToTheTypedPage) {
  window_.Execute(Pages(5));
  struct Case {
    double typed;
    int page;           // the page shown after, and the page box's value
    const char* error;  // or the conversion's error
  };
  const Case cases[] = {
      {3, 3, nullptr},
      {5.0, 5, nullptr},
      {0, 1, nullptr},
      {-4, 1, nullptr},
      {99, 5, nullptr},
      {2.5, 5, "'2,5' is not a valid integer value"},
      {3e9, 5, "'3000000000' is not a valid integer value"},
      {1e20, 5, "'1E20' is not a valid integer value"},
      {0.001, 5, "'0,001' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    window_.ppViewer1.LastPage();
    view_.TypePage(c.typed);
    SCOPED_TRACE(c.typed);
    if (c.error) {
      try {
        window_.NumEdit1Exit();
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
    } else {
      window_.NumEdit1Exit();
      EXPECT_EQ(window_.NumEdit1_Value, c.page);
    }
    EXPECT_EQ(window_.ppViewer1.AbsolutePageNo(), c.page);
  }
  // Leaving the box for the zoom list goes to the typed page too.
  view_.Focus("NumEdit1");
  view_.TypePage(2);
  view_.Focus("ZoomComboBox1");
  EXPECT_EQ(window_.ppViewer1.AbsolutePageNo(), 2);
}

TEST_F(Preview, ZoomItemsSetTheViewerAndGiveTheFocusBack) {
  window_.Execute(Pages(1));
  report::Viewer& v = window_.ppViewer1;
  v.SetClientSize(1000, 700);
  struct Case {
    const char* item;
    report::ZoomSetting setting;
    int percent;
  };
  using report::ZoomSetting;
  const Case cases[] = {
      {"10%", ZoomSetting::Percentage, 10},
      {"Largura da Página", ZoomSetting::PageWidth, 10},
      {"25%", ZoomSetting::Percentage, 25},
      {"Página Inteira", ZoomSetting::WholePage, 25},
      {"50%", ZoomSetting::Percentage, 50},
      {"75%", ZoomSetting::Percentage, 75},
      {"Tamanho Normal", ZoomSetting::Percentage, 100},
      {"150%", ZoomSetting::Percentage, 150},
      {"100%", ZoomSetting::Percentage, 100},
      {"200%", ZoomSetting::Percentage, 100},
      {"largura da página", ZoomSetting::Percentage, 100},
  };
  for (const Case& c : cases) {
    view_.Focus("ZoomComboBox1");
    window_.ZoomComboBox1_Text = c.item;
    window_.ZoomComboBox1Change();
    SCOPED_TRACE(c.item);
    EXPECT_EQ(v.zoom_setting(), c.setting);
    EXPECT_EQ(v.zoom_percentage(), c.percent);
    EXPECT_EQ(view_.focus, "NumEdit1");
  }
  EXPECT_EQ(TCF_Preview7::kZoomItems.size(), 9u);
}

TEST_F(Preview, CtrlWheelZoomsAndTheZoomListFollows) {
  window_.Execute(Pages(1));
  window_.ppViewer1.SetClientSize(1000, 700);
  struct Step {
    int delta;
    unsigned shift;
    int item;
    const char* text;
  };
  const Step steps[] = {
      {120, kCtrl, 7, "100%"},  // from page width (83.7 %)
      {120, kCtrl, -1, "125%"},
      {120, kCtrl, 8, "150%"},
      {-360, kCtrl, 6, "75%"},  // three notches, three steps
      {-120, 0, 6, "75%"},      // no Ctrl: scrolls only
      {120, kCtrl | kShift, 6, "75%"},
  };
  for (const Step& s : steps) {
    window_.ppViewer1MouseWheel(s.delta, s.shift);
    SCOPED_TRACE(s.text);
    EXPECT_EQ(window_.ZoomComboBox1_ItemIndex, s.item);
    EXPECT_EQ(window_.ZoomComboBox1_Text, s.text);
  }
}

TEST_F(Preview, ContextMenuShortcuts) {
  window_.Execute(Pages(2));
  struct Case {
    int key;
    unsigned shift;
    bool handled;
    const char* focus;
    int print_jobs;
  };
  const Case cases[] = {
      {'Z', kCtrl, true, "ZoomComboBox1", 0}, {'G', kCtrl, true, "NumEdit1", 0},
      {'P', kCtrl, true, "NumEdit1", 1},      {'P', kCtrl | kShift, false, "NumEdit1", 1},
      {'P', 0, false, "NumEdit1", 1},         {'F', kCtrl, true, "EdtLocalizar", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(window_.PopupMenu1ShortCut(c.key, c.shift), c.handled);
    EXPECT_EQ(view_.focus, c.focus);
    EXPECT_EQ(printer_.jobs, c.print_jobs);
  }
  EXPECT_TRUE(window_.BarraLocalizar_Visible);
  // Esc closes; the preview stayed open after printing.
  EXPECT_EQ(std::count(view_.calls.begin(), view_.calls.end(), "Close"), 0);
  EXPECT_TRUE(window_.PopupMenu1ShortCut(keys::kEscape, 0));
  EXPECT_EQ(view_.calls.back(), "Close");
}

TEST_F(Preview, PrintingWaitsForTheLayoutAndThePreviewStaysOpen) {
  view_.on_messages = [&] { window_.B_ImprimeClick(); };
  view_.on_show = [&] {
    EXPECT_EQ(printer_.jobs, 0);
    view_.on_messages = nullptr;
    window_.Imprime1Click();
    EXPECT_EQ(printer_.jobs, 1);
    EXPECT_EQ(printer_.pages, 4);
    EXPECT_TRUE(view_.shown);
  };
  window_.Execute(Pages(4));
  EXPECT_EQ(view_.statuses.back(), "Página 1 de 4");
  EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), "Imprimindo página 4 de 4…"), view_.statuses.end());
}

TEST_F(Preview, ThePageBoxAndTheStatusFollowThePagesAsTheyArrive) {
  view_.on_messages = [&] {
    if (window_.ppViewer1.PageCount() == 1) {
      EXPECT_EQ(window_.NumEdit1_Value, 1);
      EXPECT_EQ(window_.L_Status_Caption, "Gerando página 2…");
    }
    if (window_.ppViewer1.PageCount() == 3) window_.SpeedButton6Click();  // the last page so far
  };
  window_.Execute(Pages(5));
  EXPECT_EQ(window_.NumEdit1_Value, 3);
  EXPECT_EQ(window_.L_Status_Caption, "Página 3 de 5");
  window_.SpeedButton5Click();
  EXPECT_EQ(window_.NumEdit1_Value, 4);
  window_.SpeedButton4Click();
  window_.SpeedButton4Click();
  EXPECT_EQ(window_.NumEdit1_Value, 2);
  window_.SpeedButton3Click();
  EXPECT_EQ(window_.NumEdit1_Value, 1);
  EXPECT_EQ(window_.L_Status_Caption, "Página 1 de 5");
}

// A page laid out behind the page shown only grows the lists of pages: the view is not asked to
// draw the page shown again. A search made while the layout runs counts the matches on the
// pages that arrive after it.
TEST_F(Preview, PagesArrivingBehindThePageShownGrowTheListsAndTheFindResult) {
  std::vector<std::string> seen;
  int changes_before = 0;
  view_.on_messages = [&] {
    const int pages = window_.ppViewer1.PageCount();
    seen.push_back(std::to_string(pages) + ": " + std::to_string(view_.pages_added) + " added, " +
                   std::to_string(view_.viewer_changes - changes_before) + " changes, '" + window_.L_Localizar_Caption +
                   "'");
    if (pages == 3) {
      window_.Localizar1Click();
      window_.EdtLocalizar_Text = "br";
      window_.B_LocalizarProximoClick();  // the match on page 2
    }
    changes_before = view_.viewer_changes;
  };
  window_.Execute(Pages(6, nullptr, {1, 4}));
  EXPECT_EQ(seen, (std::vector<std::string>{"1: 0 added, 2 changes, ''", "2: 1 added, 0 changes, ''",
                                            "3: 2 added, 0 changes, ''", "4: 3 added, 0 changes, '1 de 1'",
                                            "5: 4 added, 0 changes, '1 de 2'", "6: 5 added, 0 changes, '1 de 2'"}));
  EXPECT_EQ(window_.NumEdit1_Value, 2);
  EXPECT_EQ(window_.L_Localizar_Caption, "1 de 2");
}

TEST_F(Preview, ClosingDuringTheLayoutEndsIt) {
  int layouts = 0;
  view_.on_messages = [&] {
    if (window_.ppViewer1.PageCount() == 2) window_.Sair1Click();
  };
  window_.Execute(Pages(50, &layouts));
  EXPECT_FALSE(window_.ppViewer1.Busy());
  EXPECT_EQ(window_.ppViewer1.PageCount(), 2);
  EXPECT_FALSE(view_.shown);
}

TEST_F(Preview, SidePanelOutlineThumbnailsAndFind) {
  window_.Execute(Pages(6, nullptr, {1, 4}));
  window_.B_PainelClick();
  EXPECT_TRUE(window_.PainelLateral_Visible);
  window_.ArvoreClick(1);
  EXPECT_EQ(window_.NumEdit1_Value, 6);
  window_.MiniaturaClick(2);
  EXPECT_EQ(window_.NumEdit1_Value, 3);
  window_.B_PainelClick();
  EXPECT_FALSE(window_.PainelLateral_Visible);

  window_.Localizar1Click();
  EXPECT_TRUE(window_.BarraLocalizar_Visible);
  window_.EdtLocalizar_Text = "br";
  window_.B_LocalizarProximoClick();  // from page 3 on: page 5 first
  EXPECT_EQ(window_.NumEdit1_Value, 5);
  EXPECT_EQ(window_.L_Localizar_Caption, "2 de 2");
  window_.B_LocalizarProximoClick();
  EXPECT_EQ(window_.NumEdit1_Value, 2);
  EXPECT_EQ(window_.L_Localizar_Caption, "1 de 2");
  window_.B_LocalizarAnteriorClick();
  EXPECT_EQ(window_.NumEdit1_Value, 5);
  window_.EdtLocalizar_Text = "SISBOV";
  window_.B_LocalizarProximoClick();
  EXPECT_EQ(window_.L_Localizar_Caption, "não encontrado");
  EXPECT_EQ(window_.NumEdit1_Value, 5);
  window_.B_FecharLocalizarClick();
  EXPECT_FALSE(window_.BarraLocalizar_Visible);
  EXPECT_TRUE(window_.ppViewer1.Matches().empty());
  EXPECT_EQ(view_.focus, "NumEdit1");
}

// F3 and Shift+F3 step through the matches of the text in the find box, opening the find bar
// and searching when needed; with nothing to find, F3 opens the find bar.
TEST_F(Preview, F3AndShiftF3StepThroughTheMatches) {
  window_.Execute(Pages(6, nullptr, {1, 3, 4}));
  struct Step {
    const char* text;  // put in the find box first (nullptr: left as it is)
    int key;
    unsigned shift;
    bool bar;            // the find bar shown afterwards
    const char* result;  // the find result
    int page;
    const char* focus;
  };
  const Step steps[] = {
      {nullptr, keys::kF3, 0, true, "", 1, "EdtLocalizar"},  // nothing to find: the bar
      {"br", keys::kF3, 0, true, "1 de 3", 2, "EdtLocalizar"},
      {nullptr, keys::kF3, 0, true, "2 de 3", 4, "EdtLocalizar"},
      {nullptr, keys::kF3, 0, true, "3 de 3", 5, "EdtLocalizar"},
      {nullptr, keys::kF3, 0, true, "1 de 3", 2, "EdtLocalizar"},  // wraps to the first
      {nullptr, keys::kF3, kShift, true, "3 de 3", 5, "EdtLocalizar"},  // and back to the last
      {nullptr, keys::kF3, kShift, true, "2 de 3", 4, "EdtLocalizar"},
      {nullptr, keys::kF3, kCtrl, true, "2 de 3", 4, "EdtLocalizar"},  // Ctrl+F3: not ours
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.text ? s.text : "-") + " key " + std::to_string(s.key) + " shift " +
                 std::to_string(s.shift));
    if (s.text) window_.EdtLocalizar_Text = s.text;
    EXPECT_EQ(window_.PopupMenu1ShortCut(s.key, s.shift), s.shift != kCtrl);
    EXPECT_EQ(window_.BarraLocalizar_Visible, s.bar);
    EXPECT_EQ(window_.L_Localizar_Caption, s.result);
    EXPECT_EQ(window_.NumEdit1_Value, s.page);
    EXPECT_EQ(view_.focus, s.focus);
  }
  // With the bar closed, F3 opens it again on the same text, from the page shown on.
  window_.B_FecharLocalizarClick();
  EXPECT_TRUE(window_.PopupMenu1ShortCut(keys::kF3, 0));
  EXPECT_TRUE(window_.BarraLocalizar_Visible);
  EXPECT_EQ(window_.L_Localizar_Caption, "2 de 3");
  EXPECT_EQ(window_.NumEdit1_Value, 4);
}

// F6 and Shift+F6 go round the parts of the window that are shown.
TEST(PreviewRegions, F6StepsThroughThePartsShown) {
  using R = PreviewRegion;
  struct Case {
    R from;
    bool forward, find_bar, side_panel;
    R to;
  };
  const Case cases[] = {
      {R::ToolBar, true, false, false, R::Page},
      {R::Page, true, false, false, R::ToolBar},
      {R::ToolBar, false, false, false, R::Page},
      {R::ToolBar, true, false, true, R::SidePanel},
      {R::SidePanel, true, false, true, R::Page},
      {R::Page, false, false, true, R::SidePanel},
      {R::SidePanel, false, false, true, R::ToolBar},
      {R::ToolBar, true, true, true, R::FindBar},
      {R::FindBar, true, true, true, R::SidePanel},
      {R::FindBar, true, true, false, R::Page},
      {R::Page, true, true, true, R::ToolBar},
      {R::ToolBar, false, true, false, R::Page},
      {R::Page, false, true, false, R::FindBar},
      // A part that was hidden while it held the focus: the next one shown.
      {R::SidePanel, true, false, false, R::Page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.from)) + (c.forward ? " forward" : " back") +
                 (c.find_bar ? " find" : "") + (c.side_panel ? " panel" : ""));
    EXPECT_EQ(TCF_Preview7::NextRegion(c.from, c.forward, c.find_bar, c.side_panel), c.to);
  }
}

TEST_F(Preview, F6MovesTheFocusAndEnterOrSpaceOnAnEntryGoesToItsPage) {
  window_.Execute(Pages(6));
  const std::pair<unsigned, const char*> f6[] = {
      {0, "ppViewer1"}, {0, "NumEdit1"}, {kShift, "ppViewer1"}, {kShift, "NumEdit1"}};
  for (const auto& [shift, focus] : f6) {
    EXPECT_TRUE(window_.PopupMenu1ShortCut(keys::kF6, shift));
    EXPECT_EQ(view_.focus, focus);
  }
  window_.B_PainelClick();
  EXPECT_TRUE(window_.PopupMenu1ShortCut(keys::kF6, 0));
  EXPECT_EQ(view_.focus, "Arvore");
  struct Key {
    bool outline;  // the outline, else the thumbnails
    int index, key;
    bool handled;
    int page;
  };
  const Key table[] = {
      {true, 1, keys::kReturn, true, 6}, {true, 0, keys::kSpace, true, 1},  {true, 1, keys::kDown, false, 1},
      {false, 3, keys::kSpace, true, 4}, {false, 4, keys::kReturn, true, 5}, {false, 2, 'A', false, 5},
      {false, -1, keys::kReturn, true, 5},  // no entry selected: nothing
  };
  for (const Key& k : table) {
    SCOPED_TRACE(std::to_string(k.index) + " key " + std::to_string(k.key));
    EXPECT_EQ(k.outline ? window_.ArvoreKeyDown(k.index, k.key) : window_.MiniaturaKeyDown(k.index, k.key), k.handled);
    EXPECT_EQ(window_.NumEdit1_Value, k.page);
  }
}

class RecordingSaver : public DocumentSaver {
 public:
  std::string SavePdf(const report::Document& doc, const std::string& file_name) override {
    names.push_back(file_name);
    pages = static_cast<int>(doc.pages.size());
    if (!failure.empty()) throw std::runtime_error(failure);
    return answer;
  }
  std::vector<std::string> names;
  int pages = 0;
  std::string answer, failure;
};

TEST(PreviewPdf, TheProposedNameHoldsNothingAFileNameCannot) {
  const std::pair<const char*, const char*> cases[] = {
      {"R08 - 10 - Abate de Bovinos - 14-12-2026", "R08 - 10 - Abate de Bovinos - 14-12-2026.pdf"},
      {"R08 - 3 - Desossa: A/B - 14-12-2026", "R08 - 3 - Desossa- A-B - 14-12-2026.pdf"},
      {"R08 - \"x\" <y> | z? *", "R08 - -x- -y- - z- -.pdf"},
      {"R08 - linha . ", "R08 - linha.pdf"},
      {"", "R08.pdf"},
      {"...", "R08.pdf"},
  };
  for (const auto& [file_name, proposed] : cases) {
    report::Document doc;
    doc.file_name = file_name;
    EXPECT_EQ(TCF_Preview7::ProposedPdfName(doc), proposed) << file_name;
  }
}

TEST_F(Preview, SalvarPdfProposesTheNameAndSaysWhereTheFileWent) {
  RecordingSaver saver;
  window_.SetSaver(&saver);
  int during = 0;
  view_.on_messages = [&] {
    window_.B_SalvarPdfClick();  // nothing while the layout runs
    during += static_cast<int>(saver.names.size());
  };
  window_.Execute([&](const PageDone& page_done) {
    Document doc = Pages(3)(page_done);
    doc.file_name = "R08 - 10 - Abate de Bovinos - 14-12-2026";
    return doc;
  });
  EXPECT_EQ(during, 0);
  // Cancelled: nothing said.
  EXPECT_TRUE(window_.PopupMenu1ShortCut('S', kCtrl));
  ASSERT_EQ(saver.names.size(), 1u);
  EXPECT_EQ(saver.names[0], "R08 - 10 - Abate de Bovinos - 14-12-2026.pdf");
  EXPECT_EQ(saver.pages, 3);
  EXPECT_EQ(window_.L_Status_Caption, "Página 1 de 3");
  // Saved: the status line says where.
  saver.answer = "C:\\users\\ana\\Documents\\R08 - 10 - Abate de Bovinos - 14-12-2026.pdf";
  window_.SalvarPdf1Click();
  EXPECT_EQ(window_.L_Status_Caption, "PDF salvo em " + saver.answer + " (3 páginas)");
  // A failure goes to the caller (the error box) and the status is left alone.
  window_.ppViewer1.NextPage();
  saver.failure = "Não foi possível salvar o PDF: o disco está cheio.";
  EXPECT_THROW(window_.B_SalvarPdfClick(), std::runtime_error);
  EXPECT_EQ(window_.L_Status_Caption, "Página 2 de 3");
}

}  // namespace
}  // namespace r08::forms
