// Tests of the cairo output: PNGs read back with cairo and checked pixel by pixel.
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
#include "tests/report/render_test_support.h"

namespace r08::report {
namespace {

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
