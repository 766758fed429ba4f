// The preview over the cold-chamber mapping of a demo day: the engine hands the first page over
// while the rest is laid out, every page ends with its final "Página X de Y", and find and the
// outline reach the sides and the chambers.
#include <gtest/gtest.h>

#include "forms/preview/cf_preview7.h"
#include "suite/demo_data.h"
#include "tests/preview/recording_view.h"
#include "tests/reports/fixture.h"

namespace r08::forms {
namespace {

using reports::kDay;

class PreviewDemoDay : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::DemoOptions options;
    options.animals = 300;
    options.date = kDay;
    suite::GenerateSlaughterDay(suite_.path, options);
    reports::ConnectTo(library_, suite_);
    data::Global_Library = &library_;
    window_ = std::make_unique<reports::TF_RMapeamentoCamaraResfriamentoV6>(library_.DBXConnection, messages_);
    window_->FormShow();
    window_->cxDateEditDataAbate_Date = kDay;
    ASSERT_TRUE(window_->B_VisualizaClick(reports::ReportCommand::Visualiza));
    view_.Attach(preview_);
  }
  void TearDown() override { data::Global_Library = nullptr; }
  report::Generator Report() {
    return [this](const report::PageDone& page_done) { return window_->ppRel->Prepare(kDay, page_done); };
  }
  static std::vector<std::string> Texts(const report::Page& page) {
    std::vector<std::string> out;
    for (const report::Primitive& p : page.items) {
      if (const auto* t = std::get_if<report::TextRun>(&p)) out.push_back(t->text);
    }
    return out;
  }
  static bool Has(const report::Page& page, const std::string& text) {
    const std::vector<std::string> texts = Texts(page);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  testing::TempSuite suite_;
  data::TGlobal_Library library_;
  reports::Messages messages_;
  std::unique_ptr<reports::TF_RMapeamentoCamaraResfriamentoV6> window_;
  RecordingView view_;
  RecordingPrinter printer_;
  TCF_Preview7 preview_{view_, printer_};
};

TEST_F(PreviewDemoDay, FirstPageBeforeTheLastAndTheFinalCountOnEveryPage) {
  std::vector<int> counts_seen;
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
  EXPECT_EQ(static_cast<int>(counts_seen.size()), count);
  for (int p = 0; p < count; ++p) {
    EXPECT_TRUE(Has(v.document().pages[p], "Página " + std::to_string(p + 1) + " de " + std::to_string(count))) << p;
  }
  EXPECT_EQ(preview_.L_Status_Caption, "Página 1 de " + std::to_string(count));
  // The same pages as the report laid out in one go.
  const report::Document whole = window_->ppRel->Prepare(kDay);
  ASSERT_EQ(static_cast<int>(whole.pages.size()), count);
  for (int p = 0; p < count; ++p) EXPECT_EQ(Texts(whole.pages[p]), Texts(v.document().pages[p])) << p;
  preview_.B_ImprimeClick();
  EXPECT_EQ(printer_.pages, count);
}

TEST_F(PreviewDemoDay, FindReachesASideAndTheOutlineTheChambers) {
  preview_.Execute(Report());
  report::Viewer& v = preview_.ppViewer1;
  // A side's SISBOV day number, from the last row of the side list.
  db::DataSet& sides = window_->cds_classificado;
  sides.Last();
  const std::string number = sides.FieldByName("NUMERO_DIA").AsString();
  ASSERT_FALSE(number.empty());
  preview_.Localizar1Click();
  preview_.EdtLocalizar_Text = number;
  preview_.B_LocalizarProximoClick();
  ASSERT_NE(preview_.L_Localizar_Caption, "não encontrado");
  EXPECT_EQ(preview_.NumEdit1_Value, v.AbsolutePageNo());
  EXPECT_FALSE(v.MatchesOnPage(v.AbsolutePageNo() - 1).empty());
  bool on_page = false;
  for (const std::string& t : Texts(*v.CurrentPage())) on_page = on_page || t.find(number) != std::string::npos;
  EXPECT_TRUE(on_page);

  const std::vector<report::OutlineTarget> outline = v.Outline();
  ASSERT_GE(outline.size(), 2u);
  EXPECT_EQ(outline.back().title, "Resumo");
  // The summary starts on a page of its own after the last chamber's.
  EXPECT_GT(outline.back().page, outline[outline.size() - 2].page);
  EXPECT_LE(outline.back().page, v.PageCount());
  for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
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
