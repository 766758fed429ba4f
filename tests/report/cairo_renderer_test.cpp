// Tests of the cairo output: PDFs read back with the poppler tools (pdfinfo, pdftotext, pdffonts)
// and the raw outline objects, PNGs read back with cairo and checked pixel by pixel.
#include "platform/report/cairo/cairo_renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/report/text_metrics.h"

namespace r08::report {
namespace {

namespace fs = std::filesystem;

constexpr double kPt = 72.0 / 25.4;  // points per millimetre

bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

// Standard output of a shell command; fails the test when it does not exit with 0.
std::string RunTool(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  EXPECT_EQ(rc, 0) << command;
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TextRun Text(double x, double y, double w, double h, std::string text, double size_pt, bool bold = false,
             Align align = Align::Left, Color color = kBlack) {
  TextRun t;
  t.x = x, t.y = y, t.width = w, t.height = h;
  t.text = std::move(text);
  t.font.size_pt = size_pt;
  t.font.bold = bold;
  t.align = align;
  t.color = color;
  return t;
}

class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("r08_render_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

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
  // The cross-reference entry of the new catalog points at it.
  std::smatch xref;
  ASSERT_TRUE(std::regex_search(last_trailer, xref, std::regex("startxref\\s+([0-9]+)")));
  const std::string section = raw.substr(std::stoul(xref[1]), 64);
  std::smatch entry;
  ASSERT_TRUE(
      std::regex_search(section, entry, std::regex("^xref\\s+" + std::string(root[1]) + " 1\\s+([0-9]{10}) 00000 n")))
      << section;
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

// pdftotext's word boxes come from the glyph positions: a right-aligned run must end at its box's
// right edge, and a left-aligned word must be as wide as the built-in table says. cairo writes the
// font's widths truncated to 1/1000 em and leaves out smaller corrections, so a viewer may place each
// glyph up to 1/1000 em early; the tolerances allow for that and no more.
double Tolerance(const std::string& word, double size_pt) { return word.size() * size_pt / 1000 + 0.002; }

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

// Decodes a PDF text string: a literal "(...)" or UTF-16BE hex "<FEFF...>" (as cairo writes them).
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

// --- PNG ---------------------------------------------------------------------------------------

constexpr double kDpi = 100;

struct Png {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, cairo_surface_destroy};
  int width = 0, height = 0;

  explicit Png(const std::string& path) {
    surface.reset(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot read " + path);
    cairo_surface_flush(surface.get());
    width = cairo_image_surface_get_width(surface.get());
    height = cairo_image_surface_get_height(surface.get());
  }
  // 0xRRGGBB of a pixel.
  Color At(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
  }
  // The pixel under a point in millimetres.
  Color AtMm(double x, double y) const { return At(Px(x), Px(y)); }
  static int Px(double mm) { return static_cast<int>(std::floor(mm * kDpi / 25.4)); }
};

bool Near(Color a, Color b, int tolerance = 8) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  }
  return true;
}

// Columns and rows of the dark pixels inside a box of millimetres.
struct Ink {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
Ink DarkInk(const Png& png, double x, double y, double w, double h) {
  Ink ink;
  for (int py = Png::Px(y); py < Png::Px(y + h); ++py) {
    for (int px = Png::Px(x); px < Png::Px(x + w); ++px) {
      if (((png.At(px, py) >> 8) & 0xFF) < 128) {
        ink.left = std::min(ink.left, px), ink.right = std::max(ink.right, px);
        ink.top = std::min(ink.top, py), ink.bottom = std::max(ink.bottom, py);
      }
    }
  }
  return ink;
}

class PngTest : public RenderTest {
 protected:
  static Document OnePage() {
    Document doc;
    Page page;
    Rect red;
    red.x = 20, red.y = 20, red.width = 100, red.height = 30, red.filled = true, red.fill = kRed;
    page.items.push_back(red);
    page.items.push_back(Text(25, 25, 90, 20, "HHHH", 36, true, Align::Left, kWhite));
    // A 2 x 2 picture: blue, green / yellow, black.
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = 2, bitmap->height = 2;
    bitmap->pixels = {0xFF0000FF, 0xFF00FF00, 0xFFFFFF00, 0xFF000000};
    page.items.push_back(Image{150, 20, 40, 40, bitmap});
    for (int i = 0; i < 3; ++i) {
      page.items.push_back(Text(20, 80 + 20.0 * i, 100, 12, "H", 20, false, static_cast<Align>(i)));
    }
    page.items.push_back(Text(150, 80, 20, 12, "WWWWWWWWWW", 20));  // runs past its box
    page.items.push_back(Line{20, 160, 120, 160, 1, kBlack});
    Rect frame;
    frame.x = 150, frame.y = 120, frame.width = 40, frame.height = 30, frame.pen_width = 1, frame.pen = 0x0000FF;
    page.items.push_back(frame);
    doc.pages.push_back(page);
    return doc;
  }
};

TEST_F(PngTest, SizeFollowsTheResolution) {
  const std::string png = Path("page.png");
  WritePng(OnePage(), 0, kDpi, png);
  const Png image(png);
  EXPECT_EQ(image.width, 1169);  // 297 mm at 100 dpi
  EXPECT_EQ(image.height, 827);  // 210 mm
  Document portrait = OnePage();
  portrait.page_width = 210, portrait.page_height = 297;
  WritePng(portrait, 0, 72, png);
  const Png small(png);
  EXPECT_EQ(small.width, 595);
  EXPECT_EQ(small.height, 842);
}

TEST_F(PngTest, FilledRectAndWhiteTextOnIt) {
  const std::string png = Path("page.png");
  WritePng(OnePage(), 0, kDpi, png);
  const Png image(png);
  EXPECT_EQ(image.AtMm(5, 5), kWhite);     // background
  EXPECT_EQ(image.AtMm(22, 48), kRed);     // inside the rect, outside the text
  EXPECT_EQ(image.AtMm(119.5, 21), kRed);  // near its far corner
  EXPECT_EQ(image.AtMm(121, 21), kWhite);  // just past it
  int white = 0, red = 0, other = 0;
  for (int py = Png::Px(25); py < Png::Px(45); ++py) {
    for (int px = Png::Px(25); px < Png::Px(115); ++px) {
      const Color c = image.At(px, py);
      if (Near(c, kWhite)) {
        ++white;
      } else if (Near(c, kRed)) {
        ++red;
      } else if ((c >> 16) < 0xF0) {
        ++other;  // neither red nor a red-white blend of antialiasing
      }
    }
  }
  EXPECT_GT(white, 1000) << "white glyphs";
  EXPECT_GT(red, white);
  EXPECT_EQ(other, 0);
}

TEST_F(PngTest, ImageIsScaledIntoItsBox) {
  const std::string png = Path("page.png");
  WritePng(OnePage(), 0, kDpi, png);
  const Png image(png);
  // The centre of each source pixel lands at the centre of its quarter of the box.
  EXPECT_TRUE(Near(image.AtMm(160, 30), 0x0000FF)) << std::hex << image.AtMm(160, 30);
  EXPECT_TRUE(Near(image.AtMm(180, 30), 0x00FF00)) << std::hex << image.AtMm(180, 30);
  EXPECT_TRUE(Near(image.AtMm(160, 50), 0xFFFF00)) << std::hex << image.AtMm(160, 50);
  EXPECT_TRUE(Near(image.AtMm(180, 50), 0x000000)) << std::hex << image.AtMm(180, 50);
  // Edges keep their colour (no fading into the background) and nothing spills out.
  EXPECT_TRUE(Near(image.AtMm(150.2, 20.2), 0x0000FF)) << std::hex << image.AtMm(150.2, 20.2);
  EXPECT_EQ(image.AtMm(149.5, 30), kWhite);
  EXPECT_EQ(image.AtMm(190.5, 50), kWhite);
}

TEST_F(PngTest, TextIsAlignedInItsBoxOnTheBaseline) {
  const std::string png = Path("page.png");
  WritePng(OnePage(), 0, kDpi, png);
  const Png image(png);
  const Font font = Text(0, 0, 0, 0, "", 20).font;
  const double px = kDpi / 25.4;
  const double h_width = TextWidth("H", font);
  const Ink left = DarkInk(image, 20, 80, 100, 12);
  const Ink centre = DarkInk(image, 20, 100, 100, 12);
  const Ink right = DarkInk(image, 20, 120, 100, 12);
  ASSERT_GE(left.right, 0);
  ASSERT_GE(centre.right, 0);
  ASSERT_GE(right.right, 0);
  // 'H' has side bearings of about 0.08 em (0.6 mm at 20 pt) on either side.
  EXPECT_NEAR(left.left / px, 20 + 0.6, 0.4);
  EXPECT_NEAR((centre.left + centre.right + 1) / 2.0 / px, 70, 0.3);
  EXPECT_NEAR((right.right + 1) / px, 120 - 0.6, 0.4);
  EXPECT_NEAR((left.right - left.left + 1) / px, h_width - 1.2, 0.4);
  // The stems stand on the baseline, one ascent below the top of the box.
  for (const auto& [ink, top] : {std::pair{left, 80.0}, std::pair{centre, 100.0}, std::pair{right, 120.0}}) {
    EXPECT_NEAR((ink.bottom + 1) / px, top + FontAscent(font), 0.3);
  }
}

TEST_F(PngTest, TextIsClippedToItsBox) {
  const std::string png = Path("page.png");
  WritePng(OnePage(), 0, kDpi, png);
  const Png image(png);
  const Ink inside = DarkInk(image, 150, 80, 20, 12);
  const Ink outside = DarkInk(image, 170.5, 78, 40, 16);  // past the antialiased edge
  EXPECT_GE(inside.right, Png::Px(169)) << "text reaches the edge of its box";
  EXPECT_EQ(outside.right, -1) << "ink past the box at column " << outside.left;
}

TEST_F(PngTest, LinesAndOutlinesHaveTheirPenWidth) {
  const std::string png = Path("page.png");
  WritePng(OnePage(), 0, kDpi, png);
  const Png image(png);
  // 1 mm line along y = 160 from x = 20 to 120 with butt caps.
  EXPECT_EQ(image.AtMm(70, 160.2), kBlack);
  EXPECT_EQ(image.AtMm(70, 159.7), kBlack);
  EXPECT_EQ(image.AtMm(70, 160.9), kWhite);
  EXPECT_EQ(image.AtMm(70, 158.9), kWhite);
  EXPECT_EQ(image.AtMm(20.3, 160), kBlack);
  EXPECT_EQ(image.AtMm(19.5, 160), kWhite);  // a square cap would reach here
  EXPECT_EQ(image.AtMm(120.5, 160), kWhite);
  // Outline, 1 mm pen centred on the edge, nothing filled.
  EXPECT_EQ(image.AtMm(150.1, 135), 0x0000FF);
  EXPECT_EQ(image.AtMm(149.7, 135), 0x0000FF);
  EXPECT_EQ(image.AtMm(170, 135), kWhite);
  EXPECT_EQ(image.AtMm(170, 150.2), 0x0000FF);
}

TEST_F(PngTest, MissingPageIsNamedInTheError) {
  for (int index : {1, -1}) {
    try {
      WritePng(OnePage(), index, kDpi, Path("page.png"));
      FAIL() << "no error for page " << index;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("index " + std::to_string(index)), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(fs::exists(Path("page.png")));
}

TEST_F(PngTest, UnwritableFileIsNamedInTheError) {
  const std::string png = Path("no-such-folder/page.png");
  try {
    WritePng(OnePage(), 0, kDpi, png);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(png), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace r08::report
