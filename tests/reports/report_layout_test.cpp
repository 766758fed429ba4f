// The printed R08 read back from its prepared pages: a new page per chamber, the side list in
// columns with lot totals, the switches, the colours of rendering cells, the summary totals.
#include <map>

#include "platform/report/prepared.h"
#include "tests/reports/fixture.h"

namespace r08::reports {
namespace {

using report::Document;
using report::TextRun;

std::vector<const TextRun*> Texts(const report::Page& page) {
  std::vector<const TextRun*> out;
  for (const report::Primitive& p : page.items) {
    if (auto* t = std::get_if<TextRun>(&p)) out.push_back(t);
  }
  return out;
}

int Count(const report::Page& page, const std::string& text) {
  int n = 0;
  for (const TextRun* t : Texts(page)) n += t->text == text;
  return n;
}

int Count(const Document& doc, const std::string& text) {
  int n = 0;
  for (const report::Page& p : doc.pages) n += Count(p, text);
  return n;
}

const TextRun* Find(const report::Page& page, const std::string& text) {
  for (const TextRun* t : Texts(page)) {
    if (t->text == text) return t;
  }
  return nullptr;
}

class ReportLayout : public ReportData {
 protected:
  Document Render(double line = 10) {
    EXPECT_TRUE(Run(line));
    return window_->ppRel->Prepare(EncodeDateTime({2024, 3, 5, 18, 30, 0}));
  }
};

TEST_F(ReportLayout, OneChamberPerPageThenTheSummary) {
  Document doc = Render();
  if (doc.pages.size() != 3u) {
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
      std::string all;
      for (const TextRun* t : Texts(doc.pages[p])) all += t->text + " | ";
      ADD_FAILURE() << "page " << p + 1 << ": " << all;
    }
  }
  ASSERT_EQ(doc.pages.size(), 3u);
  EXPECT_EQ(Count(doc.pages[0], "1 - Câmara Fria 01"), 1);
  EXPECT_EQ(Count(doc.pages[1], "2 - Câmara Fria 02"), 1);  // two main rows, one chamber header
  EXPECT_EQ(Count(doc.pages[2], "Legenda Habilitações"), 1);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(Count(doc.pages[p], "Página " + std::to_string(p + 1) + " de 3"), 1);
    EXPECT_EQ(Count(doc.pages[p], "Mapeamento de Câmaras de Resfriamento"), 1);
    EXPECT_EQ(Count(doc.pages[p], "05/03/2024 18:30"), 1);  // company 1 prints the emission stamp
  }
  // One entry per chamber and one for the summary.
  ASSERT_EQ(doc.outline.size(), 3u);
  EXPECT_EQ(doc.outline[1].title, "2 - Câmara Fria 02");
  EXPECT_EQ(doc.outline[1].page, 1);
  EXPECT_EQ(doc.outline[2].title, "Resumo");
  EXPECT_EQ(doc.outline[2].page, 2);
  EXPECT_EQ(doc.file_title, "R08 - Mapeamento de Câmaras de Resfriamento - 10 - Abate de Bovinos - 05/03/2024");
  // Chamber 2 is printed once per main row: its side list twice, each with its lot totals.
  EXPECT_EQ(Count(doc.pages[1], "TOTAL:"), 4);
  EXPECT_EQ(Count(doc.pages[0], "TOTAL:"), 2);
  EXPECT_EQ(Count(doc.pages[0], "Total de Meias Carcaças na Câmara:"), 1);
  const TextRun* total = nullptr;
  for (const TextRun* t : Texts(doc.pages[0])) {
    if (std::abs(t->x - (6.35 + 161.132)) < 0.01 && std::abs(t->y - (6.35 + 42.333 + 6.35)) < 0.01) total = t;
  }
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->text, "3");
  EXPECT_EQ(Count(doc.pages[0], "Linha Produção:"), 1);
  EXPECT_EQ(Count(doc.pages[0], "<Todas>"), 3);  // qualifications, lots, chambers
}

TEST_F(ReportLayout, LotTotalsFollowTheirLastSideAndCountIt) {
  Document doc = Render();
  const report::Page& page = doc.pages[0];
  // Chamber 1: lot 1 has two sides (1 A, 1 B), lot 2 one (3 A).
  std::vector<const TextRun*> texts = Texts(page);
  std::vector<std::pair<double, std::string>> counts;
  for (const TextRun* t : texts) {
    if (std::abs(t->x - (6.35 + 11.113)) < 0.01) counts.push_back({t->y, t->text});
  }
  std::sort(counts.begin(), counts.end());
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].second, "2");
  EXPECT_EQ(counts[1].second, "1");
}

TEST_F(ReportLayout, RenderingSidesAreWhiteOnRed) {
  Document doc = Render();
  const report::Page& page = doc.pages[0];
  const TextRun* grax = Find(page, "GRAX");
  ASSERT_NE(grax, nullptr);
  EXPECT_EQ(grax->color, report::kWhite);
  bool red_cell = false;
  for (const report::Primitive& p : page.items) {
    if (auto* r = std::get_if<report::Rect>(&p); r && r->filled && r->fill == report::kRed) {
      red_cell = std::abs(r->y - grax->y) < 0.5;
    }
  }
  EXPECT_TRUE(red_cell);
  EXPECT_EQ(Find(page, "CHN,CHL,LST")->color, report::kBlack);
}

TEST_F(ReportLayout, ConformeParaSwitchedOff) {
  window_->chkExibirConformePara.Checked = false;
  Document doc = Render();
  EXPECT_EQ(Count(doc, "TOTAL:"), 0);
  EXPECT_EQ(Count(doc, "Conforme Para"), 0);
  EXPECT_EQ(Count(doc, "Legenda Conforme Para"), 0);
  EXPECT_EQ(Count(doc, "GRAX"), 0);
  const TextRun* anomalias = Find(doc.pages.back(), "Legenda Anomalias");
  const TextRun* habilitacoes = Find(doc.pages.back(), "Legenda Habilitações");
  ASSERT_TRUE(anomalias && habilitacoes);
  window_->chkExibirConformePara.Checked = true;
  Document with = Render();
  const TextRun* anomalias_lower = Find(with.pages.back(), "Legenda Anomalias");
  const TextRun* habilitacoes_with = Find(with.pages.back(), "Legenda Habilitações");
  ASSERT_TRUE(anomalias_lower && habilitacoes_with);
  // Without the middle legend the anomaly legend moves up under the qualification legend.
  EXPECT_LT(anomalias->y - habilitacoes->y, anomalias_lower->y - habilitacoes_with->y);
  EXPECT_GT(anomalias->y, habilitacoes->y);
}

TEST_F(ReportLayout, SignatureBlockOnlyWhenAsked) {
  EXPECT_EQ(Count(Render(), "Inspetor da Rastreabilidade"), 0);
  window_->chkExibirAssinatura.Checked = true;
  Document doc = Render();
  EXPECT_EQ(Count(doc.pages.back(), "Inspetor da Rastreabilidade"), 1);
  EXPECT_EQ(Count(doc.pages.back(), "Supervisor da Rastreabilidade"), 1);
  // Below the legends.
  EXPECT_GT(Find(doc.pages.back(), "Inspetor da Rastreabilidade")->y, Find(doc.pages.back(), "Legenda Anomalias")->y);
}

TEST_F(ReportLayout, CompanyWithoutEmissionDateAndWholeCarcassCaption) {
  window_->considerar_carcaca_A_AB = 0;
  window_->SelecionarLinha(20);
  Document doc = Render(20);
  EXPECT_EQ(Count(doc, "Emissão:"), 0);
  EXPECT_EQ(Count(doc, "05/03/2024 18:30"), 0);
  EXPECT_EQ(Count(doc, "Total de Carcaças na Câmara:"), 2);
  // Chamber 10 is reached only through a side B of a company that does not split sides: a
  // header with a blank total, no lots and an empty side list.
  ASSERT_EQ(doc.pages.size(), 3u);
  EXPECT_EQ(Count(doc.pages[1], "42 - Câmara Fria 42"), 1);
  EXPECT_EQ(Count(doc.pages[1], "TOTAL:"), 0);
  for (const TextRun* t : Texts(doc.pages[1])) {
    if (std::abs(t->x - (6.35 + 161.132)) < 0.01) {
      EXPECT_EQ(t->text, "");  // the chamber total, blank when zero
    }
  }
}

TEST_F(ReportLayout, SummaryTotalsAreTheSumsOfTheirColumns) {
  Document doc = Render();
  const report::Page& page = doc.pages.back();
  // Five summary rows: totals 1 each, disqualified 2, qualified 3.
  std::map<double, std::string> column_values[3];
  const double xs[3] = {188.384, 200.29, 235.744};
  for (const TextRun* t : Texts(page)) {
    for (int c = 0; c < 3; ++c) {
      const bool number = !t->text.empty() && t->text.find_first_not_of("0123456789.") == std::string::npos;
      if (number && std::abs(t->x - (6.35 + xs[c])) < 0.01) column_values[c][t->y] = t->text;
    }
  }
  ASSERT_EQ(column_values[0].size(), 6u);  // five rows and the totals row
  EXPECT_EQ(column_values[0].rbegin()->second, "5");
  EXPECT_EQ(column_values[1].rbegin()->second, "2");
  EXPECT_EQ(column_values[2].rbegin()->second, "3");
}

}  // namespace
}  // namespace r08::reports

namespace r08::reports {
namespace {

class RecordingDevice : public ReportDevice {
 public:
  void Preview(TemplateR08& report) override { calls.push_back("Screen:" + std::to_string(Pages(report))); }
  void Print(TemplateR08& report) override { calls.push_back("Printer:" + std::to_string(Pages(report))); }
  std::vector<std::string> calls;

 private:
  static std::size_t Pages(TemplateR08& report) { return report.Prepare(0).pages.size(); }
};

TEST_F(ReportData, VisualizaPreviewsAndImprimePrints) {
  RecordingDevice device;
  window_->device = &device;
  window_->SelecionarLinha(10);
  ASSERT_TRUE(window_->B_VisualizaClick(ReportCommand::Visualiza));
  EXPECT_EQ(window_->DeviceType, "Screen");
  ASSERT_TRUE(window_->B_VisualizaClick(ReportCommand::Imprime));
  EXPECT_EQ(window_->DeviceType, "Printer");
  EXPECT_EQ(device.calls, (std::vector<std::string>{"Screen:3", "Printer:3"}));
  // No mapping: nothing reaches the device.
  window_->edtCamara.Lines = {"999"};
  EXPECT_FALSE(window_->B_VisualizaClick(ReportCommand::Imprime));
  EXPECT_EQ(device.calls.size(), 2u);
}

}  // namespace
}  // namespace r08::reports

#include "suite/demo_data.h"

namespace r08::reports {
namespace {

// A whole demo day: the side list's columns, headings and kept-together lots over many pages.
class DemoDayLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::DemoOptions options;
    options.animals = 600;
    options.date = kDay;
    suite::GenerateSlaughterDay(suite_.path, options);
    ConnectTo(library_, suite_);
    data::Global_Library = &library_;
    window_ = std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(library_.DBXConnection, messages_);
    window_->FormShow();
    window_->cxDateEditDataAbate_Date = kDay;
    ASSERT_TRUE(window_->B_VisualizaClick(ReportCommand::Visualiza));
    doc_ = window_->ppRel->Prepare(kDay);
  }
  void TearDown() override { data::Global_Library = nullptr; }

  testing::TempSuite suite_;
  data::TGlobal_Library library_;
  Messages messages_;
  std::unique_ptr<TF_RMapeamentoCamaraResfriamentoV6> window_;
  Document doc_;
};

TEST_F(DemoDayLayout, SideListColumnsHeadingsAndLots) {
  const double left[2] = {6.35, 6.35 + 284.3 - 139.701};
  const double lot_cell_width = 6.085 - 0.5;  // the lot number, right-aligned in its cell
  int side_rows = 0;
  for (std::size_t p = 0; p < doc_.pages.size(); ++p) {
    const report::Page& page = doc_.pages[p];
    for (int c = 0; c < 2; ++c) {
      // Rows of this column, top to bottom: lot numbers (right-aligned in the first cell) and
      // the lot totals.
      std::vector<std::pair<double, std::string>> rows;
      double heading = -1;
      for (const TextRun* t : Texts(page)) {
        if (t->text == "SISBOV" && std::abs(t->x - (left[c] + 34.128)) < 0.01 && (heading < 0 || t->y < heading)) {
          heading = t->y;
        }
        if (std::abs(t->x - left[c]) < 0.01 && std::abs(t->width - lot_cell_width) < 0.01 && !t->text.empty() &&
            t->text != "Lote") {
          rows.push_back({t->y, "side " + t->text});
        }
        if (t->text == "TOTAL:" && std::abs(t->x - (left[c] + 1.323)) < 0.01) rows.push_back({t->y, "TOTAL:"});
      }
      if (rows.empty()) continue;
      ASSERT_GE(heading, 0) << "page " << p + 1 << " column " << c + 1 << " has sides but no heading";
      std::sort(rows.begin(), rows.end());
      EXPECT_GT(rows.front().first, heading);
      // Within a column a lot's sides are contiguous and its total follows its last side.
      std::string current;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].second == "TOTAL:") {
          EXPECT_FALSE(current.empty() && i > 0) << "page " << p + 1 << " column " << c + 1 << ": a total without sides above it";
          // A total at the top of a column belongs to a lot taller than a whole column.
          current.clear();
          continue;
        }
        ++side_rows;
        if (!current.empty()) {
          EXPECT_EQ(rows[i].second, current) << "page " << p + 1 << ": lots mixed before a total";
        }
        current = rows[i].second;
      }
    }
  }
  // Every side of the listed chambers, once per main row of its chamber (a chamber closed
  // twice prints its list twice); the tunnel's sides are in no main row.
  std::map<std::int64_t, int> main_rows;
  db::DataSet& main = window_->cds_Relatorio;
  for (const db::Row& r : main.all_rows()) ++main_rows[r[main.FieldIndex("ID_CAMARA")].AsInt64()];
  int expected = 0;
  db::DataSet& sides = window_->cds_classificado;
  for (const db::Row& r : sides.all_rows()) expected += main_rows[r[sides.FieldIndex("ID_CAMARA")].AsInt64()];
  EXPECT_EQ(side_rows, expected);
  EXPECT_GT(main_rows.size(), 3u);
}

TEST_F(DemoDayLayout, LotNumbersInLinesOfEight) {
  for (const report::Page& page : doc_.pages) {
    std::map<double, int> per_line;
    for (const TextRun* t : Texts(page)) {
      if (std::abs(t->width - 5.033) < 0.001) ++per_line[t->y];
    }
    for (const auto& [y, count] : per_line) EXPECT_LE(count, 8);
  }
}

}  // namespace
}  // namespace r08::reports
