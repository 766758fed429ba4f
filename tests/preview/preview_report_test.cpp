// The preview over the cold-chamber mapping of a demo day: the engine hands the first page over
// while the rest is laid out, every page ends with its final "Página X de Y", and find and the
// outline reach the sides and the chambers.
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/preview/cf_preview7.h"
#include "platform/report/cairo/cairo_renderer.h"
#include "tests/preview/recording_view.h"
#include "tests/reports/fixture.h"

namespace r08::forms {
namespace {

using reports::kDay;

class PreviewDemoDay : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = reports::OpenDemoDayReport(suite_, library_, messages_, 300);
    view_.Attach(preview_);
  }
  // Resets data::Global_Library to null after each test, before library_ is destroyed along with
  // the fixture.
  void TearDown() override { data::Global_Library = nullptr; }
  // Builds a fresh generator for each Execute. It lays out kDay through the report window's ppRel
  // and hands each finished page to page_done, so the preview can show pages while the layout
  // runs.
  report::Generator Report() {
    return [this](const report::PageDone& page_done) { return window_->ppRel->Prepare(kDay, page_done); };
  }
  // The client area as the viewer lays it out (button-shadow grey around a white page, found
  // texts in yellow, the current one in orange), saved as screenshots/preview-<name>.png.
  void Snapshot(const std::string& name) {
    const report::Viewer& v = preview_.ppViewer1;
    const report::PixelRect page = v.PageRect();
    std::vector<report::ScreenBox> boxes;
    const std::vector<report::FindMatch>& matches = v.Matches();
    for (std::size_t i = 0; i < matches.size(); ++i) {
      // Match pages are zero-based and AbsolutePageNo is one-based, so only the matches on the
      // page shown get boxes.
      if (matches[i].page != v.AbsolutePageNo() - 1) continue;
      // The match whose index equals CurrentMatch is the current one. For example, with three
      // matches and CurrentMatch 1, only the second is orange.
      const report::Color color = static_cast<int>(i) == v.CurrentMatch() ? 0xFF8000 : 0xFFFF00;
      boxes.push_back({matches[i].x, matches[i].y, matches[i].width, matches[i].height, color});
    }
    std::filesystem::create_directories(R08_SCREENSHOTS);
    const int box[4] = {page.left, page.top, page.width, page.height};
    // The page index passed here is zero-based, like the match pages above.
    report::WriteScreenPng(v.document(), v.AbsolutePageNo() - 1, v.Horizontal().visible, v.Vertical().visible, 0x808080,
                           box, boxes, std::string(R08_SCREENSHOTS) + "/preview-" + name + ".png");
  }
  // Collects the text of each TextRun in the page's item order and skips every other kind of
  // primitive.
  static std::vector<std::string> Texts(const report::Page& page) {
    std::vector<std::string> out;
    for (const report::Primitive& p : page.items) {
      if (const auto* t = std::get_if<report::TextRun>(&p)) out.push_back(t->text);
    }
    return out;
  }
  // Needs the whole text to be equal, not just contained. The tests that look for part of a text
  // search inside Texts instead.
  static bool Has(const report::Page& page, const std::string& text) {
    const std::vector<std::string> texts = Texts(page);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // view_ and printer_ are declared before preview_, so both exist when preview_ is constructed
  // with references to them.
  testing::TempSuite suite_;
  data::TGlobal_Library library_;
  testing::RecordingMessages messages_;
  std::unique_ptr<reports::TF_RMapeamentoCamaraResfriamentoV6> window_;
  RecordingView view_;
  RecordingPrinter printer_;
  TCF_Preview7 preview_{view_, printer_};
};

TEST_F(PreviewDemoDay, FirstPageBeforeTheLastAndTheFinalCountOnEveryPage) {
  std::vector<int> counts_seen;
  // Runs between pages of the layout and records the page count each time. At the first page the
  // viewer must still be busy and show page 1 with the placeholder "?" total.
  view_.on_messages = [&] {
    report::Viewer& v = preview_.ppViewer1;
    counts_seen.push_back(v.PageCount());
    if (v.PageCount() == 1) {
      EXPECT_TRUE(v.Busy());
      EXPECT_EQ(v.AbsolutePageNo(), 1);
      EXPECT_EQ(preview_.L_Status_Caption, "Gerando página 2…");
      EXPECT_TRUE(Has(*v.CurrentPage(), "Página 1 de ?"));
    }
  };
  preview_.Execute(Report());
  report::Viewer& v = preview_.ppViewer1;
  const int count = v.PageCount();
  ASSERT_GT(count, 3);
  EXPECT_EQ(v.FinalPageCount(), count);
  EXPECT_EQ(counts_seen.front(), 1);
  EXPECT_EQ(counts_seen.back(), count);
  // One call per page, so the number of counts recorded equals the final page count.
  EXPECT_EQ(static_cast<int>(counts_seen.size()), count);
  for (int p = 0; p < count; ++p) {
    EXPECT_TRUE(Has(v.document().pages[p], "Página " + std::to_string(p + 1) + " de " + std::to_string(count))) << p;
  }
  EXPECT_EQ(preview_.L_Status_Caption, "Página 1 de " + std::to_string(count));
  // The same pages as the report laid out in one go.
  const report::Document whole = window_->ppRel->Prepare(kDay);
  ASSERT_EQ(static_cast<int>(whole.pages.size()), count);
  for (int p = 0; p < count; ++p) EXPECT_EQ(Texts(whole.pages[p]), Texts(v.document().pages[p])) << p;
  // Printing after the layout has finished sends every page to the printer.
  preview_.B_ImprimeClick();
  EXPECT_EQ(printer_.pages, count);
}

TEST_F(PreviewDemoDay, ClosedDuringTheLayoutAndShownAgainGivesTheWholeReport) {
  view_.on_messages = [&] {
    // Closes the preview as soon as the third page arrives, which ends the layout there.
    // FinalPageCount then stays -1 because the total was never reached.
    if (preview_.ppViewer1.PageCount() == 3) preview_.B_SairClick();
  };
  preview_.Execute(Report());
  EXPECT_EQ(preview_.ppViewer1.PageCount(), 3);
  EXPECT_EQ(preview_.ppViewer1.FinalPageCount(), -1);
  view_.on_messages = nullptr;
  // With no handler left, the second showing lays the report out again from the start and
  // completes it.
  preview_.Execute(Report());
  const report::Document whole = window_->ppRel->Prepare(kDay);
  ASSERT_EQ(preview_.ppViewer1.FinalPageCount(), static_cast<int>(whole.pages.size()));
  for (std::size_t p = 0; p < whole.pages.size(); ++p) {
    EXPECT_EQ(Texts(whole.pages[p]), Texts(preview_.ppViewer1.document().pages[p])) << p;
  }
}

TEST_F(PreviewDemoDay, FindReachesASideAndTheOutlineTheChambers) {
  preview_.Execute(Report());
  report::Viewer& v = preview_.ppViewer1;
  // Fixes the client area before the zoom changes and snapshots, so the page width and scroll
  // ranges depend only on the zoom.
  v.SetClientSize(1000, 700);
  Snapshot("1-page-width");
  preview_.ZoomComboBox1_Text = "Página Inteira";
  preview_.ZoomComboBox1Change();
  Snapshot("2-whole-page");
  preview_.ZoomComboBox1_Text = "150%";
  preview_.ZoomComboBox1Change();
  // End goes to the page's bottom, and twenty Right steps reach its right edge for the
  // bottom-right snapshot.
  preview_.NumEdit1KeyDown(keys::kEnd, 0);
  for (int i = 0; i < 20; ++i) preview_.NumEdit1KeyDown(keys::kRight, 0);
  Snapshot("3-150-bottom-right");
  preview_.ZoomComboBox1_Text = "Largura da Página";
  preview_.ZoomComboBox1Change();
  // A side's SISBOV day number, from the last row of the side list.
  db::DataSet& sides = window_->cds_classificado;
  sides.Last();
  const std::string number = sides.FieldByName("NUMERO_DIA").AsString();
  ASSERT_FALSE(number.empty());
  preview_.Localizar1Click();
  preview_.EdtLocalizar_Text = number;
  preview_.B_LocalizarProximoClick();
  // "não encontrado" is the caption the find bar shows when nothing matched.
  ASSERT_NE(preview_.L_Localizar_Caption, "não encontrado");
  EXPECT_EQ(preview_.NumEdit1_Value, v.AbsolutePageNo());
  EXPECT_FALSE(v.MatchesOnPage(v.AbsolutePageNo() - 1).empty());
  bool on_page = false;
  // Looks for the number inside texts, since it may sit within a longer text run.
  for (const std::string& t : Texts(*v.CurrentPage())) on_page = on_page || t.find(number) != std::string::npos;
  EXPECT_TRUE(on_page);
  Snapshot("4-find-" + number);
  preview_.EdtLocalizar_Text = "LST";
  preview_.B_LocalizarProximoClick();
  Snapshot("5-find-LST");

  const std::vector<report::OutlineTarget> outline = v.Outline();
  ASSERT_GE(outline.size(), 2u);
  EXPECT_EQ(outline.back().title, "Resumo");
  // The summary starts on a page of its own after the last chamber's.
  EXPECT_GT(outline.back().page, outline[outline.size() - 2].page);
  EXPECT_LE(outline.back().page, v.PageCount());
  // i + 1 < size stops before the last entry, so the summary is left out and only the chambers are
  // visited.
  for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
    // ArvoreClick takes the entry's index in the outline. The page box must then hold that entry's
    // page.
    preview_.ArvoreClick(static_cast<int>(i));
    EXPECT_EQ(preview_.NumEdit1_Value, outline[i].page);
    // The chamber's page shows its bar with the chamber's name.
    bool named = false;
    for (const std::string& t : Texts(*v.CurrentPage())) named = named || t.find(outline[i].title) != std::string::npos;
    EXPECT_TRUE(named) << outline[i].title;
  }
}

}  // namespace
}  // namespace r08::forms
