// The printed R08 read back from its prepared pages: a new page per chamber, the side list in
// columns with lot totals, the switches, the colours of rendering cells, the summary totals.
#include <map>
#include <sstream>

#include "platform/report/document_io.h"
#include "platform/report/prepared.h"
#include "platform/report/text_metrics.h"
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
  // The name a saved file is given: no slash of the date, which a file name cannot hold.
  EXPECT_EQ(doc.file_name, "R08 - 10 - Abate de Bovinos - 05-03-2024");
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

// The header's chamber list at its longest fits its box: it is printed whole, ending on a whole
// code and "…", never shortened in the middle of a code to fit.
TEST_F(ReportLayout, ChamberListInTheHeaderIsShownWhole) {
  for (int first : {1000, 2000000000}) {
    SCOPED_TRACE(first);
    std::vector<std::string> camaras{"101"};
    for (int i = 0; i < 60; ++i) camaras.push_back(std::to_string(first + i));
    ASSERT_TRUE(Run(10, {}, {}, camaras));
    Document doc = window_->ppRel->Prepare(EncodeDateTime({2024, 3, 5, 18, 30, 0}));
    ASSERT_FALSE(doc.pages.empty());
    const TextRun* list = nullptr;
    for (const TextRun* t : Texts(doc.pages[0])) {
      if (t->text.rfind("101," + std::to_string(first) + ",", 0) == 0) list = t;
    }
    ASSERT_TRUE(list);
    // Printed as the data set gives it, not shortened to fit the box.
    window_->cds_Relatorio.First();
    EXPECT_EQ(list->text, window_->cds_Relatorio.FieldByName("DESCRICAOFILTROCAMARA").AsString());
    EXPECT_EQ(list->text.substr(list->text.size() - 3), "…");
    EXPECT_LE(report::TextWidth(list->text, list->font), list->width) << list->text;
  }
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
  window_->PickLine(20);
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
  window_->PickLine(10);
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

namespace r08::reports {
namespace {

// A whole demo day: the side list's columns, headings and kept-together lots over many pages.
class DemoDayLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = OpenDemoDayReport(suite_, library_, messages_, 600);
    doc_ = window_->ppRel->Prepare(kDay);
  }
  void TearDown() override { data::Global_Library = nullptr; }

  testing::TempSuite suite_;
  data::TGlobal_Library library_;
  testing::RecordingMessages messages_;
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

#include <cmath>
#include <set>
#include <sstream>

#include "platform/report/text_metrics.h"

namespace r08::reports {
namespace {

// ---- where things may be drawn ----------------------------------------------------------------

constexpr double kLeft = 6.35, kRight = 297 - 6.35, kTop = 6.35, kBottom = 210 - 6.35;
constexpr double kFooterTop = kBottom - 7.938;
constexpr double kBodyTop = kTop + 42.333;  // under the page header

struct Extent {
  double left, top, right, bottom;
};

// What a primitive covers; for a text, the text as drawn in its box (by its alignment).
Extent ExtentOf(const report::Primitive& p) {
  if (auto* t = std::get_if<TextRun>(&p)) {
    const double w = report::TextWidth(t->text, t->font);
    double left = t->x;
    if (t->align == report::Align::Right) left = t->x + t->width - w;
    if (t->align == report::Align::Center) left = t->x + (t->width - w) / 2;
    return {left, t->y, left + w, t->y + t->height};
  }
  if (auto* r = std::get_if<report::Rect>(&p)) return {r->x, r->y, r->x + r->width, r->y + r->height};
  if (auto* l = std::get_if<report::Line>(&p)) {
    return {std::min(l->x1, l->x2), std::min(l->y1, l->y2), std::max(l->x1, l->x2), std::max(l->y1, l->y2)};
  }
  const auto& i = std::get<report::Image>(p);
  return {i.x, i.y, i.x + i.width, i.y + i.height};
}

std::string Describe(const report::Primitive& p) {
  const Extent e = ExtentOf(p);
  std::ostringstream s;
  s << "[" << e.left << ", " << e.top << " .. " << e.right << ", " << e.bottom << "]";
  if (auto* t = std::get_if<TextRun>(&p)) s << " \"" << t->text << "\"";
  return s.str();
}

// Nothing outside the printable area, nothing of the body over the page footer, and every text
// inside its own box.
void ExpectInsideThePage(const Document& doc) {
  constexpr double eps = 1e-6;
  int faults = 0;
  for (std::size_t p = 0; p < doc.pages.size() && faults < 20; ++p) {
    for (const report::Primitive& item : doc.pages[p].items) {
      const Extent e = ExtentOf(item);
      const bool inside =
          e.left >= kLeft - eps && e.right <= kRight + eps && e.top >= kTop - eps && e.bottom <= kBottom + eps;
      const bool clear_of_footer = e.top >= kFooterTop - eps || e.bottom <= kFooterTop + eps;
      bool in_its_box = true;
      if (auto* t = std::get_if<TextRun>(&item); t && !t->text.empty()) {
        in_its_box = report::TextWidth(t->text, t->font) <= t->width + 0.05;
      }
      if (!inside || !clear_of_footer || !in_its_box) {
        ++faults;
        ADD_FAILURE() << "page " << p + 1 << ": " << Describe(item)
                      << (!inside            ? " outside the printable area"
                          : !clear_of_footer ? " over the footer"
                                             : " wider than its box");
      }
    }
  }
}

std::vector<const TextRun*> SortedTexts(const report::Page& page) {
  std::vector<const TextRun*> texts = Texts(page);
  std::stable_sort(texts.begin(), texts.end(), [](const TextRun* a, const TextRun* b) { return a->y < b->y; });
  return texts;
}

class ClosingAndCodeLists : public ReportLayout {
 protected:
  // n more export qualifications, Q01..Qn: every conforming side is conforming for them too.
  void ExtraQualifications(int n) {
    std::string sql =
        "INSERT INTO \"TARVO_PEC.DESTINO_ABATE\" (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, "
        "PRIORIDADE, ATIVO) VALUES ";
    for (int i = 1; i <= n; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "Q%02d", i);
      codes_.insert(code);
      sql += (i > 1 ? ", (" : "(") + std::to_string(100 + i) + ", '" + code + "', 'Habilitação extra " + code +
             "', 'P', " + std::to_string(10 + i) + ", 1)";
    }
    Exec((sql + ";").c_str());
  }

  std::set<std::string> codes_{"UE",  "CHN", "EUA", "CHL", "LST", "MI",  "GRAX", "101", "102",
                               "103", "104", "105", "106", "107", "108", "1234", "5678"};
};

TEST_F(ClosingAndCodeLists, LegendsContinueWithTheirTitleAndSignaturesStayWholeOnTheLastPage) {
  ExtraQualifications(20);
  window_->chkExibirAssinatura.Checked = true;
  Document doc = Render();
  ExpectInsideThePage(doc);
  // Legend rows page by page, each under its legend's title on the same page.
  const double row_x = kLeft + 0.265 + 1.5;
  std::map<std::string, std::vector<std::string>> rows;
  std::map<std::string, int> pages_with_title;
  double lowest_legend_row = 0;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    std::string legend;
    for (const TextRun* t : SortedTexts(doc.pages[p])) {
      if (t->font.bold && t->font.size_pt == 9) {
        legend = t->text;
        ++pages_with_title[legend];
      } else if (std::abs(t->x - row_x) < 0.01 && t->font.size_pt == 8 && !t->font.bold) {
        ASSERT_FALSE(legend.empty()) << "page " << p + 1 << ": legend row \"" << t->text << "\" under no title";
        rows[legend].push_back(t->text);
        if (p + 1 == doc.pages.size()) lowest_legend_row = std::max(lowest_legend_row, t->y + t->height);
      }
    }
  }
  EXPECT_EQ(rows["Legenda Conforme Para"].size(), 26u);
  EXPECT_EQ(static_cast<int>(rows["Legenda Conforme Para"].size()), window_->cds_ConformePara.RecordCount());
  EXPECT_EQ(static_cast<int>(rows["Legenda Habilitações"].size()), window_->cds_Legenda.RecordCount());
  EXPECT_EQ(static_cast<int>(rows["Legenda Anomalias"].size()), window_->cds_LegendaAnomalias.RecordCount());
  EXPECT_EQ(pages_with_title["Legenda Conforme Para"], 2) << "26 rows do not fit the rest of the summary's page";
  // The signature block: once, whole, on the last page, under the legends, above the footer.
  EXPECT_EQ(Count(doc, "Inspetor da Rastreabilidade"), 1);
  const report::Page& last = doc.pages.back();
  const TextRun* inspetor = Find(last, "Inspetor da Rastreabilidade");
  const TextRun* supervisor = Find(last, "Supervisor da Rastreabilidade");
  ASSERT_TRUE(inspetor && supervisor);
  int rules = 0;
  for (const report::Primitive& p : last.items) {
    if (auto* l = std::get_if<report::Line>(&p); l && std::abs(l->x2 - l->x1 - 81.756) < 0.01) {
      ++rules;
      EXPECT_GT(l->y1, lowest_legend_row);
      EXPECT_LT(l->y1, inspetor->y);
    }
  }
  EXPECT_EQ(rules, 2);
  EXPECT_LE(inspetor->y + inspetor->height, kFooterTop);
}

// The signature block needs 31.75 mm under the legends: without extra qualifications it has
// them; one more "Conforme Para" row leaves 30.5 mm, and the block moves whole to a page of its
// own (the page header, the block at the bottom, the footer).
TEST_F(ClosingAndCodeLists, SignaturesMoveWholeToANewPageWhenTheyDoNotFit) {
  window_->chkExibirAssinatura.Checked = true;
  Document fits = Render();
  ExpectInsideThePage(fits);
  EXPECT_EQ(Count(fits.pages.back(), "Legenda Anomalias"), 1);
  EXPECT_EQ(Count(fits.pages.back(), "Inspetor da Rastreabilidade"), 1);

  ExtraQualifications(1);
  Document moved = Render();
  ExpectInsideThePage(moved);
  ASSERT_EQ(moved.pages.size(), fits.pages.size() + 1);
  const report::Page& last = moved.pages.back();
  EXPECT_EQ(Count(moved.pages[moved.pages.size() - 2], "Legenda Anomalias"), 1);
  EXPECT_EQ(Count(last, "Legenda Anomalias"), 0);
  EXPECT_EQ(Count(moved, "Inspetor da Rastreabilidade"), 1);
  EXPECT_EQ(Count(last, "Inspetor da Rastreabilidade"), 1);
  EXPECT_EQ(Count(last, "Supervisor da Rastreabilidade"), 1);
  // At the bottom of the page, as on the legends' page before.
  EXPECT_NEAR(Find(last, "Inspetor da Rastreabilidade")->y, Find(fits.pages.back(), "Inspetor da Rastreabilidade")->y,
              1e-9);
}

// Every line of a code-list column holds whole codes only, and stays inside its cell.
TEST_F(ClosingAndCodeLists, CodeListsWrapBetweenCodesInsideTheirCells) {
  ExtraQualifications(20);
  // Registration 3 (lot 2, its side A in chamber 1) gets eight anomaly codes at the chamber.
  Exec(
      R"SQL(INSERT INTO "TARVO_PEC.HISTORICO_ANOMALIA" (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, PONTO_CONTROLE,
    ID_MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO) VALUES
    (20, 3, 'A', 'CAM', 3, 'OK'), (21, 3, 'A', 'CAM', 4, 'OK'), (22, 3, 'A', 'CAM', 5, 'OK'), (23, 3, 'A', 'CAM', 6, 'OK'),
    (24, 3, 'A', 'CAM', 7, 'OK'), (25, 3, 'A', 'CAM', 8, 'OK'), (26, 3, 'A', 'CAM', 9, 'OK'), (27, 3, 'A', 'CAM', 10, 'OK');)SQL");
  const std::string list = "103,104,105,106,107,108,1234,5678";
  Document doc = Render();
  struct Column {
    const char* what;
    double left, right;  // the cell, between the rules of its neighbours
    double size_pt;
    bool summary;
  };
  std::vector<Column> columns;
  for (double col : {0.0, 284.3 - 139.701}) {
    columns.push_back({"side anomalies", kLeft + col + 55.297, kLeft + col + 70.106, 7, false});
    columns.push_back({"side Conforme Para", kLeft + col + 70.106, kLeft + col + 139.689, 7, false});
  }
  columns.push_back({"summary Conforme Para", kLeft + 77.57, kLeft + 147.109, 8, true});
  columns.push_back({"summary anomalies", kLeft + 147.109, kLeft + 188.384, 8, true});
  // The summary's pages: from the first with its heading row on.
  std::size_t first_summary_page = doc.pages.size();
  for (std::size_t p = 0; p < doc.pages.size() && first_summary_page == doc.pages.size(); ++p) {
    if (Count(doc.pages[p], "Desclassificadas Abate") > 0) first_summary_page = p;
  }
  ASSERT_LT(first_summary_page, doc.pages.size());
  const std::set<std::string> headings{"Motivo Des-", "classificação", "Conforme Para", "Motivo Desclassificação"};
  std::map<std::string, std::vector<std::string>> lines_of_list;  // column -> lines of `list`, in order
  int checked = 0;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    for (const Column& c : columns) {
      if (c.summary != (p >= first_summary_page)) continue;
      std::vector<const TextRun*> lines;
      for (const TextRun* t : SortedTexts(doc.pages[p])) {
        if (t->font.size_pt != c.size_pt || t->font.bold || t->text.empty() || headings.count(t->text)) continue;
        if (t->y < kBodyTop || t->y >= kFooterTop) continue;  // page header and footer
        if (t->x < c.left - 0.01 || t->x >= c.right) continue;
        const Extent e = ExtentOf(report::Primitive{*t});
        ++checked;
        EXPECT_GE(e.left, c.left) << c.what << ": \"" << t->text << "\" over the left rule";
        EXPECT_LE(e.right, c.right) << c.what << ": \"" << t->text << "\" over the right rule";
        std::string piece;
        std::istringstream items(t->text);
        while (std::getline(items, piece, ',')) {
          piece.erase(0, piece.find_first_not_of(' '));
          EXPECT_TRUE(codes_.count(piece)) << c.what << ": \"" << t->text << "\" holds \"" << piece << "\", not a code";
        }
        lines.push_back(t);
      }
      // The lines of the eight-code list: consecutive lines that together make it.
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (list.rfind(lines[i]->text, 0) != 0 || lines[i]->text.empty()) continue;
        std::string joined;
        std::vector<std::string> parts;
        for (std::size_t j = i; j < lines.size() && joined.size() < list.size(); ++j) {
          joined += lines[j]->text;
          parts.push_back(lines[j]->text);
        }
        if (joined == list) lines_of_list[c.what] = parts;
      }
    }
  }
  EXPECT_GT(checked, 20);
  // The side row's cell is 15 mm wide: the list takes several lines and the row grows with them.
  ASSERT_EQ(lines_of_list.count("side anomalies"), 1u);
  EXPECT_GE(lines_of_list["side anomalies"].size(), 3u);
  ASSERT_EQ(lines_of_list.count("summary anomalies"), 1u);
  EXPECT_EQ(lines_of_list["summary anomalies"], (std::vector<std::string>{"103,104,105,106,107,108,", "1234,5678"}));
  // The row's cells are as high as its lines.
  const report::Page& page = doc.pages[0];
  const TextRun* first = nullptr;
  for (const TextRun* t : Texts(page)) {
    if (t->text == lines_of_list["side anomalies"].front()) first = t;
  }
  ASSERT_NE(first, nullptr);
  bool grown = false;
  for (const report::Primitive& p : page.items) {
    if (auto* r = std::get_if<report::Rect>(&p);
        r && std::abs(r->y - first->y) < 0.01 && std::abs(r->width - 21.7) < 0.01) {
      grown = r->height >= first->height * lines_of_list["side anomalies"].size() - 1e-6;
    }
  }
  EXPECT_TRUE(grown) << "the SISBOV cell of the row does not grow with the anomaly lines";
}

TEST_F(ReportLayout, SummaryCellsAndTotalsUnderTheirHeadings) {
  Document doc = Render();
  const report::Page& page = doc.pages.back();
  // The "Conforme Para" data cell keeps its width; its lines stop before the column's rule.
  int status_lines = 0;
  for (const TextRun* t : Texts(page)) {
    if (std::abs(t->x - (kLeft + 80.698)) < 0.01 && !t->font.bold) {
      ++status_lines;
      EXPECT_NEAR(t->width, 67.733, 1e-9);
      EXPECT_LE(t->x + report::TextWidth(t->text, t->font), kLeft + 147.109);
    }
  }
  EXPECT_GT(status_lines, 0);
  // Boxes of the heading row (silver) and of the totals row (5.556 high), by their left edge.
  std::map<long, double> heading, totals;
  for (const report::Primitive& p : page.items) {
    auto* r = std::get_if<report::Rect>(&p);
    if (!r) continue;
    const long key = std::lround(r->x * 1000);
    if (r->filled && r->fill == report::kSilver && std::abs(r->height - 8.467) < 1e-6) heading[key] = r->width;
    if (!r->filled && std::abs(r->height - 5.556) < 1e-6) totals[key] = r->width;
  }
  EXPECT_EQ(heading.size(), 7u);
  EXPECT_EQ(totals, heading);
}

TEST_F(ReportLayout, LotNumbersOverAThousandStayWholeAndApart) {
  Exec(R"SQL(UPDATE "TARVO_PEC.LOTE_ABATE" SET SEQUENCIA = SEQUENCIA + 99000;)SQL");
  Document doc = Render();
  // Chamber 2 holds lots 1 and 2 (lot 2 has no side with a classification result in chamber 1).
  std::vector<const TextRun*> lots;
  for (const TextRun* t : Texts(doc.pages[1])) {
    if (std::abs(t->width - 5.033) < 0.001 && !t->text.empty()) lots.push_back(t);
  }
  ASSERT_EQ(lots.size(), 2u);
  std::sort(lots.begin(), lots.end(), [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
  EXPECT_EQ(lots[0]->text, "99001");
  EXPECT_EQ(lots[1]->text, "99002");
  const Extent a = ExtentOf(report::Primitive{*lots[0]}), b = ExtentOf(report::Primitive{*lots[1]});
  EXPECT_GE(a.left, lots[0]->x);
  EXPECT_LE(a.right, lots[0]->x + lots[0]->width);
  EXPECT_GE(b.left - a.right, 0.4) << "the numbers run together";
}

TEST_F(ReportLayout, OverflowingTextIsCutAtItsEnd) {
  Exec(R"SQL(UPDATE "TARVO_PCP.LINHA_PRODUCAO" SET LOCAL_PRODUCAO =
    'Unidade Frigorífica de Rio Claro, Rodovia Estadual SP-191, quilômetro 42, Distrito Industrial Norte' WHERE ID_LINHA_PRODUCAO = 10;)SQL");
  Document doc = Render();
  const TextRun* sif = nullptr;
  for (const TextRun* t : Texts(doc.pages[0])) {
    if (std::abs(t->x - (kLeft + 166.423)) < 0.01) sif = t;
  }
  ASSERT_NE(sif, nullptr);
  EXPECT_EQ(sif->text.rfind("Serviço de Inspeção Federal - 1234 - Unidade Frigorífica", 0), 0u) << sif->text;
  EXPECT_EQ(sif->text.substr(sif->text.size() - 3), "\u2026") << sif->text;
  EXPECT_LE(report::TextWidth(sif->text, sif->font), sif->width);
}

}  // namespace
}  // namespace r08::reports

namespace r08::reports {
namespace {

// ---- a whole demo day: columns, lots broken over columns, the summary, continued chambers -------

// The rows of one side-list column, top to bottom: "side" rows (with their lot) and "TOTAL:". The
// columns are found by their "SISBOV" headings.
std::vector<std::pair<double, std::string>> ColumnRows(const report::Page& page, int c) {
  std::set<double> lefts;
  for (const TextRun* t : Texts(page)) {
    if (t->text == "SISBOV") lefts.insert(t->x - 34.128);
  }
  std::vector<std::pair<double, std::string>> rows;
  if (static_cast<int>(lefts.size()) <= c) return rows;
  const double left = *std::next(lefts.begin(), c);
  for (const TextRun* t : Texts(page)) {
    if (std::abs(t->x - left) < 0.01 && std::abs(t->width - (6.085 - 0.5)) < 0.01 && !t->text.empty() &&
        t->text != "Lote") {
      rows.push_back({t->y, t->text});
    }
    if (t->text == "TOTAL:" && std::abs(t->x - (left + 1.323)) < 0.01) rows.push_back({t->y, "TOTAL:"});
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The pages of each chamber, from the outline: [first, last].
std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> ChamberPages(const Document& doc) {
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> out;
  std::size_t end = doc.pages.size();
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    if (Count(doc.pages[p], "Desclassificadas Abate") > 0) {
      end = p;
      break;
    }
  }
  for (std::size_t i = 0; i < doc.outline.size(); ++i) {
    const std::size_t first = static_cast<std::size_t>(doc.outline[i].page);
    if (first >= end) break;
    std::size_t last = end - 1;
    if (i + 1 < doc.outline.size() && static_cast<std::size_t>(doc.outline[i + 1].page) <= end) {
      last = static_cast<std::size_t>(doc.outline[i + 1].page) - 1;
    }
    out.push_back({doc.outline[i].title, {first, last}});
  }
  return out;
}

TEST_F(DemoDayLayout, NothingOutsideThePrintableAreaOrOverTheFooter) { ExpectInsideThePage(doc_); }

// No column stays empty while its chamber has rows left for a later page, and a lot broken over
// two columns leaves at least three of its rows at the bottom of the first and carries at least
// three to the next.
TEST_F(DemoDayLayout, NoEmptyColumnAndAtLeastThreeRowsOnEachSideOfABreak) {
  int breaks = 0;
  const auto chambers = ChamberPages(doc_);
  ASSERT_GT(chambers.size(), 3u);
  for (const auto& [name, range] : chambers) {
    std::vector<std::vector<std::pair<double, std::string>>> columns;  // in reading order
    for (std::size_t p = range.first; p <= range.second; ++p) {
      for (int c = 0; c < 2; ++c) {
        auto rows = ColumnRows(doc_.pages[p], c);
        if (p < range.second) {
          EXPECT_FALSE(rows.empty()) << name << ": page " << p + 1 << " column " << c + 1
                                     << " is empty while the chamber goes on";
        }
        if (!rows.empty()) columns.push_back(std::move(rows));
      }
    }
    for (std::size_t k = 0; k + 1 < columns.size(); ++k) {
      // Rows after the column's last total belong to a lot that goes on in the next column.
      std::size_t trailing = 0;
      for (auto it = columns[k].rbegin(); it != columns[k].rend() && it->second != "TOTAL:"; ++it) ++trailing;
      if (trailing == 0) continue;
      ++breaks;
      std::size_t leading = 0;
      for (auto it = columns[k + 1].begin(); it != columns[k + 1].end() && it->second != "TOTAL:"; ++it) ++leading;
      EXPECT_GE(trailing, 3u) << name << ": lot " << columns[k].back().second << " leaves " << trailing
                              << " row(s) at the bottom of a column";
      EXPECT_GE(leading + 0u, 3u) << name << ": lot " << columns[k].back().second << " carries " << leading
                                  << " row(s) to the next column";
      EXPECT_EQ(columns[k + 1].front().second, columns[k].back().second)
          << name << ": another lot follows a broken one";
    }
  }
  EXPECT_GT(breaks, 0) << "the demo day breaks no lot: the rule is not exercised";
}

// A page the summary runs onto starts with its heading row, and the totals row stays with the
// last summary rows.
TEST_F(DemoDayLayout, SummaryHeadingsOnEveryPageAndTotalsWithTheLastRows) {
  const double camara_x = kLeft + 2.646;
  int summary_pages = 0;
  bool totals_seen = false;
  for (std::size_t p = 0; p < doc_.pages.size(); ++p) {
    double first_row = 1e9, last_row = -1;
    const TextRun* totals = nullptr;
    for (const TextRun* t : Texts(doc_.pages[p])) {
      if (std::abs(t->x - camara_x) > 0.01) continue;
      if (t->font.bold && t->text == "Total") {
        totals = t;
      } else if (!t->font.bold) {
        first_row = std::min(first_row, t->y);
        last_row = std::max(last_row, t->y);
      }
    }
    if (last_row < 0 && !totals) continue;
    ++summary_pages;
    const TextRun* heading = Find(doc_.pages[p], "Desclassificadas Abate");
    ASSERT_NE(heading, nullptr) << "summary page " << p + 1 << " has no heading row";
    EXPECT_LT(heading->y, std::min(first_row, totals ? totals->y : 1e9));
    if (totals) {
      totals_seen = true;
      EXPECT_GE(last_row, 0) << "the totals row is alone on page " << p + 1;
      EXPECT_GT(totals->y, last_row);
    }
  }
  EXPECT_TRUE(totals_seen);
  EXPECT_GE(summary_pages, 2) << "the demo day's summary no longer runs onto a second page";
}

// Every further page of a chamber starts with its bar ("Câmara:" and the chamber), and nothing
// else of the chamber's header.
TEST_F(DemoDayLayout, ContinuedChamberPagesRepeatTheChamberBar) {
  int continued = 0;
  for (const auto& [name, range] : ChamberPages(doc_)) {
    for (std::size_t p = range.first + 1; p <= range.second; ++p) {
      ++continued;
      const report::Page& page = doc_.pages[p];
      const TextRun* chamber = Find(page, name);
      ASSERT_NE(chamber, nullptr) << "page " << p + 1 << " does not say it is " << name;
      EXPECT_NEAR(chamber->x, kLeft + 15.61, 1e-6);
      EXPECT_LT(chamber->y, kBodyTop + 5.556);
      EXPECT_EQ(Count(page, "Câmara:"), 2);  // the filter line of the page header, and the bar
      EXPECT_EQ(Count(page, "Data Fechamento:"), 0);
      EXPECT_EQ(Count(page, "Identificação dos Lotes:"), 0);
      bool bar = false;
      for (const report::Primitive& item : page.items) {
        if (auto* r = std::get_if<report::Rect>(&item); r && r->filled && r->fill == report::kSilver &&
                                                        std::abs(r->y - kBodyTop) < 1e-6 &&
                                                        std::abs(r->height - 5.556) < 1e-6) {
          bar = true;
        }
      }
      EXPECT_TRUE(bar) << "page " << p + 1;
      // The side list's heading starts under the bar.
      const TextRun* sisbov = Find(page, "SISBOV");
      ASSERT_NE(sisbov, nullptr);
      EXPECT_GE(sisbov->y, kBodyTop + 5.556);
    }
  }
  EXPECT_GT(continued, 3);
}

}  // namespace
}  // namespace r08::reports

namespace r08::reports {
namespace {

// While laid out for the preview, each page is handed over as the document's own page (not a copy
// made for the purpose), showing "?" for the count; the finished document is the same as the one
// laid out without anyone watching, with the count in every page description.
TEST_F(DemoDayLayout, PagesAreHandedOverWithoutACopyAndFinishedTheSame) {
  int handed = 0;
  const Document watched =
      window_->ppRel->Prepare(kDay, [&](const Document& so_far, int index, const report::Page& page) {
        ASSERT_EQ(so_far.pages.size(), static_cast<std::size_t>(index) + 1);
        EXPECT_EQ(&page, &so_far.pages[static_cast<std::size_t>(index)]) << "page " << index + 1;
        EXPECT_EQ(Count(page, "Página " + std::to_string(index + 1) + " de ?"), 1) << "page " << index + 1;
        ++handed;
      });
  ASSERT_GT(doc_.pages.size(), 2u);
  EXPECT_EQ(handed, static_cast<int>(doc_.pages.size()));
  ASSERT_EQ(watched.pages.size(), doc_.pages.size());
  const std::string count = " de " + std::to_string(doc_.pages.size());
  for (std::size_t p = 0; p < doc_.pages.size(); ++p) {
    EXPECT_EQ(Count(watched.pages[p], "Página " + std::to_string(p + 1) + count), 1) << "page " << p + 1;
  }
  std::ostringstream a, b;
  report::WriteDocument(watched, a);
  report::WriteDocument(doc_, b);
  EXPECT_TRUE(a.str() == b.str()) << "the watched layout differs from the plain one";
}

}  // namespace
}  // namespace r08::reports
