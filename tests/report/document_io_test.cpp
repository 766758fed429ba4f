// A prepared document survives its text form unchanged.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/report/document_io.h"

namespace r08::report {
namespace {

TEST(DocumentIo, RoundTripKeepsEveryPrimitive) {
  Document doc;
  // The backslash here, and the tab, backslash, newline and accented letters in the text run
  // below, only survive if the text form keeps every such character intact.
  doc.title = "R08 \\ teste";
  doc.file_title = "R08 - Mapeamento de Câmaras de Resfriamento - 10 - Abate";
  doc.outline.push_back({"1 - Câmara Fria 01", 0, 48.6});
  doc.pages.emplace_back();
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = 2;
  bitmap->height = 1;
  bitmap->pixels = {0xFF102030, 0xFFFFFFFF};
  doc.pages[0].items = {TextRun{1.5, 2.25, 30, 3.1, "Câmara:\tA\\B\nC", Font{"Arial", 8, true, false}, kRed, Align::Right},
                        Rect{0, 15.61, 284.3, 26.723, true, kSilver, 0.265, kBlack},
                        Line{0, 0.3, 284.3, 0.3, 0.265, kBlack}, Image{0.529, 0, 40.746, 15.346, bitmap}};
  // The second page stays empty, so the size check below shows that an empty page still comes
  // back.
  doc.pages.emplace_back();
  std::stringstream text;
  WriteDocument(doc, text);
  Document back = ReadDocument(text);
  ASSERT_EQ(back.pages.size(), 2u);
  EXPECT_EQ(back.title, doc.title);
  EXPECT_EQ(back.file_title, doc.file_title);
  EXPECT_EQ(back.outline[0].title, "1 - Câmara Fria 01");
  const auto& t = std::get<TextRun>(back.pages[0].items[0]);
  EXPECT_EQ(t.text, "Câmara:\tA\\B\nC");
  EXPECT_TRUE(t.font.bold);
  EXPECT_EQ(t.align, Align::Right);
  EXPECT_EQ(t.color, kRed);
  // 2.25 is exact in binary, so any faithful decimal form reads back to the same double.
  EXPECT_DOUBLE_EQ(t.y, 2.25);
  EXPECT_EQ(std::get<Rect>(back.pages[0].items[1]).fill, kSilver);
  EXPECT_DOUBLE_EQ(std::get<Line>(back.pages[0].items[2]).x2, 284.3);
  EXPECT_EQ(std::get<Image>(back.pages[0].items[3]).bitmap->pixels[0], 0xFF102030u);
  // A header followed by a rect line with only two numbers must fail with an error instead of
  // yielding a half-read document.
  std::stringstream bad("R08DOC 1\nrect 1 2\n");
  EXPECT_THROW(ReadDocument(bad), std::runtime_error);
}

}  // namespace
}  // namespace r08::report
