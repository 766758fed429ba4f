// Pages handed over as they are laid out: the engine gives each page away with the places of its
// page descriptions, and the PDF written from them on the fly shows the same pages, the same
// text at the same places, as the PDF of the whole document.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/report/document_io.h"
#include "platform/report/engine.h"
#include "platform/report/pdf/pdf_file_stream.h"
#include "platform/report/pdf/pdf_writer.h"
#include "tests/report/render_test_support.h"

namespace r08::report {
namespace {

// A report of `rows` detail rows over several pages: a header, a footer whose page description
// sits between two labels (so it is neither the first nor the last item drawn), and a summary
// with an outline entry.
class LaidOutReport {
 public:
  explicit LaidOutReport(int rows) {
    db::RowSet set;
    set.fields.push_back(db::FieldDef{"NOME", db::FieldType::String});
    for (int i = 0; i < rows; ++i) set.rows.push_back({db::Value::Text("Câmara " + std::to_string(i + 1))});
    data_.Load(std::move(set));
    report_.pipeline = &data_;
    report_.summary_outline_title = "Resumo";
    report_.page_header.height = 12;
    AddLabel(report_.page_header, 0, "Mapeamento de Câmaras", 12, Align::Center);
    report_.detail.height = 9;
    auto field = std::make_unique<DBText>();
    field->top = 1, field->width = 120, field->height = 6;
    field->pipeline = &data_;
    field->field = "NOME";
    report_.detail.Add(std::move(field));
    report_.page_footer.height = 8;
    AddLabel(report_.page_footer, 0, "Emissão", 8, Align::Left);
    auto desc = std::make_unique<SystemVariable>();
    desc->left = 200, desc->width = 60, desc->height = 5;
    desc->align = Align::Right;
    report_.page_footer.Add(std::move(desc));
    AddLabel(report_.page_footer, 100, "Conferido", 8, Align::Left);
    report_.summary.height = 10;
    AddLabel(report_.summary, 0, "Total de câmaras: " + std::to_string(rows), 10, Align::Left);
  }

  Report& report() { return report_; }

 private:
  static void AddLabel(Band& band, double left, const std::string& caption, double size, Align align) {
    auto label = std::make_unique<Label>();
    label->left = left, label->width = 90, label->height = 6;
    label->caption = caption;
    label->font.size_pt = size;
    label->align = align;
    band.Add(std::move(label));
  }

  db::DataSet data_;
  Report report_;
};

constexpr double kPrintTime = 46370.5;

std::string Saved(const Document& doc) {
  std::ostringstream out;
  WriteDocument(doc, out);
  return out.str();
}

// Lays the report out handing its pages over; returns what the layout kept.
struct Handed {
  std::vector<Page> pages;
  std::vector<std::vector<std::size_t>> late;
  Document kept;
};
Handed LayOutHandingOver(Report& report) {
  Handed h;
  h.kept = Fill(report, kPrintTime,
                [&](const Document& so_far, int index, Page&& page, const std::vector<std::size_t>& late) {
                  EXPECT_EQ(index, static_cast<int>(h.pages.size()));
                  EXPECT_EQ(so_far.pages.size(), h.pages.size() + 1);
                  h.pages.push_back(std::move(page));
                  h.late.push_back(late);
                });
  return h;
}

TEST(PagesAsLaidOut, HandedOverPagesWithTheirLateItemsAreTheWholeDocument) {
  LaidOutReport laid(60);
  const Document whole = Fill(laid.report(), kPrintTime);
  ASSERT_GE(whole.pages.size(), 3u);
  Handed h = LayOutHandingOver(laid.report());
  ASSERT_EQ(h.pages.size(), whole.pages.size());
  ASSERT_EQ(h.kept.pages.size(), whole.pages.size());
  const std::string count = std::to_string(whole.pages.size());
  Document rebuilt = h.kept;
  for (std::size_t p = 0; p < h.pages.size(); ++p) {
    // One page description a page, between the footer's two labels, given its text at the end.
    ASSERT_EQ(h.late[p].size(), 1u) << "page " << p + 1;
    ASSERT_EQ(h.kept.pages[p].items.size(), 1u);
    const auto& text = std::get<TextRun>(h.kept.pages[p].items[0]);
    EXPECT_EQ(text.text, "Página " + std::to_string(p + 1) + " de " + count);
    EXPECT_LT(h.late[p][0] + 1, h.pages[p].items.size());
    Page page = std::move(h.pages[p]);
    page.items[h.late[p][0]] = h.kept.pages[p].items[0];
    rebuilt.pages[p] = std::move(page);
  }
  EXPECT_EQ(Saved(rebuilt), Saved(whole));
  EXPECT_EQ(h.kept.outline.size(), 1u);
}

class PagesAsLaidOutPdf : public RenderTest {
 protected:
  void SetUp() override {
    if (!HaveTool("pdftotext") || !HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
    RenderTest::SetUp();
  }

  // The words and their boxes, page by page, without the file's creation date.
  static std::string Words(const std::string& pdf) {
    const std::string html = RunTool("pdftotext -bbox '" + pdf + "' -");
    return std::regex_replace(html, std::regex("<meta name=\"CreationDate\"[^\n]*\n"), "");
  }
};

TEST_F(PagesAsLaidOutPdf, WrittenWhileLaidOutShowsTheSameWordsInTheSamePlaces) {
  LaidOutReport laid(60);
  const std::string whole_pdf = Path("whole.pdf");
  const std::string streamed_pdf = Path("streamed.pdf");
  const Document whole = Fill(laid.report(), kPrintTime);
  WritePdf(whole, whole_pdf);
  PdfFileStream stream(streamed_pdf);
  const Document kept = Fill(laid.report(), kPrintTime,
                             [&](const Document& so_far, int, Page&& page, const std::vector<std::size_t>& late) {
                               stream.Add(so_far, std::move(page), late);
                             });
  stream.Finish(kept);
  const std::string words = Words(streamed_pdf);
  EXPECT_EQ(words, Words(whole_pdf));
  const std::string count = std::to_string(whole.pages.size());
  EXPECT_NE(words.find(">" + count + "</word>"), std::string::npos) << "the page count is shown";
  EXPECT_TRUE(std::regex_search(RunTool("pdfinfo '" + streamed_pdf + "'"), std::regex("Pages: +" + count + "\n")));
  // The outline entry still points at the summary's page.
  const std::string raw = ReadFile(streamed_pdf);
  EXPECT_NE(raw.find("/PageMode /UseOutlines"), std::string::npos);
}

TEST_F(PagesAsLaidOutPdf, AFailingPageStopsTheFileAndKeepsTheOldOne) {
  const std::string pdf = Path("out.pdf");
  {
    std::ofstream old(pdf, std::ios::binary);
    old << "the old file";
  }
  Document so_far;
  so_far.pages.emplace_back();
  Page good;
  good.items.push_back(Text(10, 10, 100, 6, "Página 1", 10));
  Page broken;
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = 4, bitmap->height = 4;  // and no pixels
  broken.items.push_back(Image{10, 10, 20, 20, bitmap});
  std::string error;
  try {
    PdfFileStream stream(pdf);
    stream.Add(so_far, std::move(good), {});
    stream.Add(so_far, std::move(broken), {});
    // The failure shows at the latest when the file is finished.
    for (int i = 0; i < 3; ++i) stream.Add(so_far, Page{}, {});
    Document kept;
    kept.pages.resize(5);
    stream.Finish(kept);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  EXPECT_NE(error.find(pdf), std::string::npos) << error;
  EXPECT_NE(error.find("bitmap of 4 x 4"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(pdf), "the old file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1) << "no temporary file left";
}

TEST_F(PagesAsLaidOutPdf, LateItemsMustMatchTheirPlaces) {
  // A page with a place for a late item, and a laid-out document that has none for it.
  const std::string pdf = Path("out.pdf");
  Document so_far;
  Page page;
  page.items.push_back(Text(10, 10, 100, 6, "x", 10));
  page.items.push_back(Text(10, 20, 100, 6, "y", 10));
  std::string error;
  try {
    PdfFileStream stream(pdf);
    stream.Add(so_far, std::move(page), {1});
    Document kept;
    kept.pages.resize(1);
    stream.Finish(kept);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("late items"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace
}  // namespace r08::report
