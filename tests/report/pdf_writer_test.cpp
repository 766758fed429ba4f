// Tests of the PDF writer: files read back with the poppler tools (pdfinfo, pdftotext, pdffonts)
// and the raw outline objects.
#include "platform/report/pdf/pdf_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/report/text_metrics.h"
#include "tests/report/render_test_support.h"

namespace r08::report {
namespace {

// --- PDF ---------------------------------------------------------------------------------------

class PdfTest : public RenderTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " (poppler-utils) is not installed";
    }
    RenderTest::SetUp();
  }

  // Two landscape A4 pages with accented text in regular and bold, and an outline entry each.
  static Document TwoPages() {
    Document doc;
    doc.title = "Mapeamento de Câmaras de Resfriamento";
    Page first;
    first.items.push_back(Text(10, 10, 200, 8, "Câmara 1 — Ação e função, não São João", 12));
    first.items.push_back(Text(10, 20, 200, 8, "Habilitadas p/ Exportação", 12, true));
    first.items.push_back(Text(100, 30, 80, 6, "Total 1.234,56", 10, false, Align::Right));
    Rect frame;
    frame.x = 5, frame.y = 5, frame.width = 287, frame.height = 200, frame.pen_width = 0.3;
    first.items.push_back(frame);
    first.items.push_back(Line{10, 40, 280, 40, 0.2, kBlack});
    Page second;
    second.items.push_back(Text(10, 60, 200, 8, "Câmara 2: peças €, ç, ½", 12));
    doc.pages = {first, second};
    doc.outline = {{"Câmara 1", 0, 0}, {"Câmara 2", 1, 50}};
    return doc;
  }
};

TEST_F(PdfTest, PagesSizeAndTitle) {
  const std::string pdf = Path("two.pdf");
  WritePdf(TwoPages(), pdf);
  const std::string info = RunTool("pdfinfo -enc UTF-8 '" + pdf + "'");
  EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +2\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("(^|\n)Title: +Mapeamento de Câmaras de Resfriamento\n"))) << info;
  std::smatch size;
  ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) << info;
  EXPECT_NEAR(std::stod(size[1]), 841.89, 0.01);
  EXPECT_NEAR(std::stod(size[2]), 595.28, 0.01);
}

// The file says what it is (its own title over the print job's name) and a viewer opens it with
// the outline showing: the catalog that the last trailer names asks for /UseOutlines, and the
// poppler tools still read every page and the outline.
TEST_F(PdfTest, FileTitleAndOutlineShownOnOpening) {
  Document doc = TwoPages();
  doc.title = "Report";
  doc.file_title = "R08 - Mapeamento de Câmaras de Resfriamento - 10 - Abate de Bovinos - 05/03/2024";
  const std::string pdf = Path("titled.pdf");
  WritePdf(doc, pdf);
  const std::string info = RunTool("pdfinfo -enc UTF-8 '" + pdf + "'");
  std::smatch title;
  ASSERT_TRUE(std::regex_search(info, title, std::regex("(^|\n)Title: +([^\n]*)\n"))) << info;
  EXPECT_EQ(title[2], doc.file_title);
  EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +2\n"))) << info;
  EXPECT_NE(RunTool("pdftotext -enc UTF-8 -f 2 -l 2 '" + pdf + "' -").find("Câmara 2"), std::string::npos);

  const std::string raw = ReadFile(pdf);
  const std::size_t trailer = raw.rfind("trailer");
  ASSERT_NE(trailer, std::string::npos);
  std::smatch root;
  const std::string last_trailer = raw.substr(trailer);
  ASSERT_TRUE(std::regex_search(last_trailer, root, std::regex("/Root ([0-9]+) 0 R"))) << last_trailer;
  // The last definition of the catalog object is the one in force.
  const std::string head = "\n" + std::string(root[1]) + " 0 obj";
  const std::size_t catalog = raw.rfind(head);
  ASSERT_NE(catalog, std::string::npos);
  const std::string object = raw.substr(catalog, raw.find("endobj", catalog) - catalog);
  EXPECT_NE(object.find("/Type /Catalog"), std::string::npos) << object;
  EXPECT_TRUE(std::regex_search(object, std::regex("/PageMode\\s*/UseOutlines"))) << object;
  EXPECT_NE(object.find("/Outlines"), std::string::npos) << object;
  // The cross-reference entry of the catalog points at it.
  std::smatch xref;
  ASSERT_TRUE(std::regex_search(last_trailer, xref, std::regex("startxref\\s+([0-9]+)")));
  const std::string section = raw.substr(std::stoul(xref[1]));
  std::smatch subsection;
  ASSERT_TRUE(std::regex_search(section, subsection, std::regex("^xref\\s+([0-9]+) ([0-9]+)\\s+"))) << section;
  const unsigned long first = std::stoul(subsection[1]), id = std::stoul(root[1]);
  ASSERT_TRUE(id >= first && id < first + std::stoul(subsection[2])) << section.substr(0, 64);
  // Entries are 20 bytes each.
  const std::string line = section.substr(subsection.length() + 20 * (id - first), 20);
  std::smatch entry;
  ASSERT_TRUE(std::regex_match(line, entry, std::regex("([0-9]{10}) 00000 n \n"))) << line;
  EXPECT_EQ(std::stoul(entry[1]), catalog + 1);
}

TEST_F(PdfTest, NoOutlineNoPageMode) {
  Document doc = TwoPages();
  doc.outline.clear();
  const std::string pdf = Path("plain.pdf");
  WritePdf(doc, pdf);
  EXPECT_EQ(ReadFile(pdf).find("/PageMode"), std::string::npos);
  EXPECT_TRUE(std::regex_search(RunTool("pdfinfo '" + pdf + "'"), std::regex("\nPages: +2\n")));
}

TEST_F(PdfTest, OtherPageSizesAreKept) {
  Document doc = TwoPages();
  doc.page_width = 210, doc.page_height = 297;
  const std::string pdf = Path("portrait.pdf");
  WritePdf(doc, pdf);
  const std::string info = RunTool("pdfinfo '" + pdf + "'");
  std::smatch size;
  ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) << info;
  EXPECT_NEAR(std::stod(size[1]), 595.28, 0.01);
  EXPECT_NEAR(std::stod(size[2]), 841.89, 0.01);
}

TEST_F(PdfTest, TextComesBackWithItsAccentsOnItsPage) {
  const std::string pdf = Path("two.pdf");
  WritePdf(TwoPages(), pdf);
  const std::string page1 = RunTool("pdftotext -enc UTF-8 -f 1 -l 1 '" + pdf + "' -");
  const std::string page2 = RunTool("pdftotext -enc UTF-8 -f 2 -l 2 '" + pdf + "' -");
  EXPECT_NE(page1.find("Câmara 1 — Ação e função, não São João"), std::string::npos) << page1;
  EXPECT_NE(page1.find("Habilitadas p/ Exportação"), std::string::npos) << page1;
  EXPECT_NE(page1.find("Total 1.234,56"), std::string::npos) << page1;
  EXPECT_NE(page2.find("Câmara 2: peças €, ç, ½"), std::string::npos) << page2;
  EXPECT_EQ(page2.find("Câmara 1"), std::string::npos) << page2;
}

// Every printable ASCII character, in both faces, comes back as itself: the glyph ids whose bytes
// a PDF string escapes (its parentheses, the backslash, a carriage return) among the rest.
TEST_F(PdfTest, EveryPrintableAsciiCharacterComesBack) {
  std::string ascii;
  for (char c = '!'; c <= '~'; ++c) ascii += c;
  Document doc;
  Page page;
  page.items.push_back(Text(10, 10, 280, 8, ascii, 8));
  page.items.push_back(Text(10, 30, 280, 8, ascii, 8, true));
  doc.pages = {page};
  const std::string pdf = Path("ascii.pdf");
  WritePdf(doc, pdf);
  const std::string text = RunTool("pdftotext -enc UTF-8 '" + pdf + "' -");
  const std::size_t first = text.find(ascii);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(ascii, first + ascii.size()), std::string::npos) << text;
}

// pdftotext's word boxes come from the glyph positions: a right-aligned run must end at its box's
// right edge, and a left-aligned word must be as wide as the built-in table says. The file gives
// each glyph its width from the table to a millionth of an em and positions to a thousandth of a
// point, so a word lands within a few thousandths of a point wherever it is (widths rounded to
// whole thousandths of an em would let it drift by up to that much per glyph).
double Tolerance(const std::string& word, double size_pt) { return word.size() * size_pt / 1e6 + 0.002; }

std::vector<std::pair<std::string, std::pair<double, double>>> WordBoxes(const std::string& html) {
  const std::regex word_re(
      "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
  std::vector<std::pair<std::string, std::pair<double, double>>> words;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word_re); it != std::sregex_iterator(); ++it) {
    words.push_back({(*it)[3], {std::stod((*it)[1]), std::stod((*it)[2])}});
  }
  return words;
}

TEST_F(PdfTest, GlyphsSitAtTheTableAdvances) {
  const std::string pdf = Path("two.pdf");
  WritePdf(TwoPages(), pdf);
  const std::string html = RunTool("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
  bool saw_total = false, saw_habilitadas = false;
  for (const auto& [word, box] : WordBoxes(html)) {
    const auto [x_min, x_max] = box;
    if (word == "1.234,56") {
      saw_total = true;
      EXPECT_NEAR(x_max, 180 * kPt, Tolerance(word, 10));
      EXPECT_NEAR(x_max - x_min, TextWidth(word, Text(0, 0, 0, 0, "", 10).font) * kPt, Tolerance(word, 10));
    }
    if (word == "Habilitadas") {
      saw_habilitadas = true;
      EXPECT_NEAR(x_min, 10 * kPt, 0.002);
      EXPECT_NEAR(x_max - x_min, TextWidth(word, Text(0, 0, 0, 0, "", 12, true).font) * kPt, Tolerance(word, 12));
    }
  }
  EXPECT_TRUE(saw_total) << html;
  EXPECT_TRUE(saw_habilitadas) << html;
}

// A character outside the table advances by the width of '?', not by its own (the font's 'Ж' is
// much wider), so lines keep the width the paginator measured.
TEST_F(PdfTest, UnknownCharactersAdvanceLikeQuestionMark) {
  Document doc;
  Page page;
  page.items.push_back(Text(10, 10, 100, 12, "aЖb", 20));
  doc.pages = {page};
  const std::string pdf = Path("cyrillic.pdf");
  WritePdf(doc, pdf);
  // The wide glyph overlaps the 'b', so pdftotext may see one word or two: the 'b' ends the last.
  const auto words = WordBoxes(RunTool("pdftotext -bbox '" + pdf + "' -"));
  ASSERT_FALSE(words.empty());
  ASSERT_TRUE(words.back().first.ends_with("b")) << words.back().first;
  const Font font = Text(0, 0, 0, 0, "", 20).font;
  EXPECT_NEAR(words.front().second.first, 10 * kPt, 0.002);
  EXPECT_NEAR(words.back().second.second, (10 + TextWidth("a?b", font)) * kPt, Tolerance("a?b", 20));
}

// A byte that is no UTF-8 prints as a '?' and advances like one, as the paginator measured it;
// the rest of the run is untouched.
TEST_F(PdfTest, MalformedBytesPrintAsQuestionMarks) {
  Document doc;
  Page page;
  page.items.push_back(Text(10, 10, 100, 12,
                            "a\xFF\xC3"
                            "b",
                            20));
  doc.pages = {page};
  const std::string pdf = Path("bytes.pdf");
  WritePdf(doc, pdf);
  const auto words = WordBoxes(RunTool("pdftotext -bbox '" + pdf + "' -"));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].first, "a??b");
  const Font font = Text(0, 0, 0, 0, "", 20).font;
  EXPECT_NEAR(words[0].second.second, (10 + TextWidth("a??b", font)) * kPt, Tolerance("a??b", 20));
}

// One picture used on several pages is stored once; a picture with transparency gets a soft
// mask, an opaque one none.
TEST_F(PdfTest, PicturesAreStoredOnceWithTheirTransparency) {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
  auto opaque = std::make_shared<Bitmap>();
  opaque->width = 2, opaque->height = 1, opaque->pixels = {0xFF0000FF, 0xFF00FF00};
  auto clear = std::make_shared<Bitmap>();
  clear->width = 1, clear->height = 1, clear->pixels = {0x80FF0000};
  Document doc;
  Page page;
  page.items.push_back(Image{10, 10, 20, 10, opaque});
  page.items.push_back(Image{40, 10, 10, 10, clear});
  doc.pages = {page, page};
  const std::string pdf = Path("pictures.pdf");
  WritePdf(doc, pdf);
  const std::string list = RunTool("pdfimages -list '" + pdf + "'");
  std::istringstream lines(list);
  std::string row;
  std::map<std::string, std::set<std::string>> objects;  // type -> object ids
  int rows = 0;
  while (std::getline(lines, row)) {
    std::istringstream fields(row);
    std::string page_no, num, type, width, height, color, comp, bpc, enc, interp, object;
    if (!(fields >> page_no >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object) ||
        page_no == "page" || page_no.starts_with("-"))
      continue;
    ++rows;
    objects[type + " " + width + "x" + height].insert(object);
  }
  EXPECT_EQ(rows, 6) << list;  // per page: two images and one mask
  EXPECT_EQ(objects["image 2x1"].size(), 1u) << list;
  EXPECT_EQ(objects["image 1x1"].size(), 1u) << list;
  EXPECT_EQ(objects["smask 1x1"].size(), 1u) << list;
  EXPECT_EQ(objects.size(), 3u) << list;
}

TEST_F(PdfTest, FontsAreEmbeddedAndSubset) {
  const std::string pdf = Path("two.pdf");
  WritePdf(TwoPages(), pdf);
  const std::string fonts = RunTool("pdffonts '" + pdf + "'");
  std::istringstream lines(fonts);
  std::string header, rule, row;
  std::getline(lines, header);
  std::getline(lines, rule);
  const std::size_t emb = header.find("emb");
  ASSERT_NE(emb, std::string::npos) << fonts;
  std::vector<std::string> names;
  while (std::getline(lines, row)) {
    if (row.empty()) continue;
    names.push_back(row.substr(0, row.find(' ')));
    EXPECT_EQ(row.substr(emb, 7), "yes yes") << row;  // embedded, subset
  }
  ASSERT_EQ(names.size(), 2u) << fonts;
  bool regular = false, bold = false;
  for (const auto& name : names) {
    regular |= name.ends_with("+LiberationSans");
    bold |= name.ends_with("+LiberationSans-Bold");
  }
  EXPECT_TRUE(regular && bold) << fonts;
}

// Decodes a PDF text string: a literal "(...)" or UTF-16BE hex "<FEFF...>".
std::string PdfString(const std::string& s) {
  if (s.starts_with("(")) return s.substr(1, s.size() - 2);
  std::u16string u;
  for (std::size_t i = 5; i + 4 <= s.size() - 1; i += 4)
    u.push_back(static_cast<char16_t>(std::stoi(s.substr(i, 4), nullptr, 16)));
  std::string out;
  for (char16_t c : u) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST_F(PdfTest, OutlineHasOneEntryPerChamberPointingAtItsPage) {
  const std::string pdf = Path("two.pdf");
  WritePdf(TwoPages(), pdf);
  const std::string raw = ReadFile(pdf);
  // Page objects in order, from the page tree's /Kids.
  std::smatch kids;
  ASSERT_TRUE(std::regex_search(raw, kids, std::regex("/Type /Pages\\s*/Kids \\[ *([0-9]+) 0 R +([0-9]+) 0 R *\\]")))
      << "no page tree with two pages";
  const std::regex item_re(
      "/Title ([(][^)]*[)]|<[0-9A-Fa-f]+>)[^]*?/Dest \\[ *([0-9]+) 0 R /XYZ ([0-9.-]+) ([0-9.-]+)");
  std::vector<std::string> titles;
  std::vector<std::string> pages;
  std::vector<double> tops;
  for (auto it = std::sregex_iterator(raw.begin(), raw.end(), item_re); it != std::sregex_iterator(); ++it) {
    titles.push_back(PdfString((*it)[1]));
    pages.push_back((*it)[2]);
    tops.push_back(std::stod((*it)[4]));
  }
  ASSERT_EQ(titles, (std::vector<std::string>{"Câmara 1", "Câmara 2"}));
  EXPECT_EQ(pages, (std::vector<std::string>{kids[1], kids[2]}));
  // PDF measures from the bottom: 50 mm from the top of a 210 mm page.
  EXPECT_NEAR(tops[0], 595.28, 0.01);
  EXPECT_NEAR(tops[1], (210 - 50) * kPt, 0.01);
}

TEST_F(PdfTest, OutlineEntryOnAMissingPageIsRefused) {
  Document doc = TwoPages();
  doc.outline.push_back({"Câmara 9", 2, 0});
  try {
    WritePdf(doc, Path("bad.pdf"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Câmara 9"), std::string::npos) << e.what();
  }
}

TEST_F(PdfTest, UnwritableFileIsNamedInTheError) {
  const std::string pdf = Path("no-such-folder/out.pdf");
  try {
    WritePdf(TwoPages(), pdf);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(pdf), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace r08::report
