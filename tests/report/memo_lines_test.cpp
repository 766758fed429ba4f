// A memo's lines when the same text comes back row after row: the layout breaks each distinct text
// of an item once, and must break it again when the item's width, font or way of wrapping changed
// in between (a band event may change them from one row to the next).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/report/engine.h"
#include "platform/report/text_metrics.h"

namespace r08::report {
namespace {

struct RowLook {
  double width;
  double size_pt;
  bool bold;
  WrapMode wrap;
  std::string text;
};

TEST(MemoLines, EachRowIsBrokenForItsOwnWidthFontAndWrapping) {
  const std::string codes = "103,104,1234 1300,2001,2002 anomalia de carcaça";
  const std::vector<RowLook> rows = {
      {40, 8, false, WrapMode::AfterCommas, codes},
      {40, 8, false, WrapMode::AfterCommas, codes},  // the same again
      {15, 8, false, WrapMode::AfterCommas, codes},  // narrower: more lines
      {15, 8, false, WrapMode::AfterCommas, codes},
      {40, 8, true, WrapMode::AfterCommas, codes},   // bold: wider glyphs
      {40, 10, false, WrapMode::AfterCommas, codes}, // larger
      {40, 8, false, WrapMode::Words, codes},        // only at blanks
      {40, 8, false, WrapMode::AnyCharacter, codes},
      {40, 8, false, WrapMode::AfterCommas, "2001,2002"},
      {40, 8, false, WrapMode::AfterCommas, codes},  // back to the first look
  };

  db::RowSet set;
  set.fields.push_back(db::FieldDef{"CODIGOS", db::FieldType::String});
  for (const RowLook& r : rows) set.rows.push_back({db::Value::Text(r.text)});
  db::DataSet data;
  data.Load(std::move(set));

  Report report;
  report.pipeline = &data;
  report.summary.visible = false;
  report.detail.height = 4;
  auto owned = std::make_unique<DBText>();
  DBText* memo = owned.get();
  memo->left = 10, memo->height = 4;
  memo->pipeline = &data;
  memo->field = "CODIGOS";
  memo->memo = true;
  report.detail.Add(std::move(owned));
  std::size_t row = 0;
  report.detail.before_print = [&] {
    const RowLook& look = rows.at(row++);
    memo->width = look.width;
    memo->font.size_pt = look.size_pt;
    memo->font.bold = look.bold;
    memo->wrap = look.wrap;
  };

  const Document doc = Fill(report, 0);

  std::vector<const TextRun*> drawn;
  for (const Page& page : doc.pages) {
    for (const Primitive& p : page.items) {
      if (const auto* text = std::get_if<TextRun>(&p)) drawn.push_back(text);
    }
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Font font;
    font.size_pt = rows[i].size_pt;
    font.bold = rows[i].bold;
    const std::vector<std::string> lines = WrapText(rows[i].text, font, rows[i].width, rows[i].wrap);
    for (const std::string& line : lines) {
      ASSERT_LT(at, drawn.size()) << "row " << i;
      EXPECT_EQ(drawn[at]->text, line) << "row " << i;
      EXPECT_EQ(drawn[at]->font.size_pt, rows[i].size_pt) << "row " << i;
      EXPECT_EQ(drawn[at]->font.bold, rows[i].bold) << "row " << i;
      EXPECT_EQ(drawn[at]->width, rows[i].width) << "row " << i;
      ++at;
    }
  }
  EXPECT_EQ(at, drawn.size());
  // The looks differ in their breaks, so the check above would see lines kept from another look.
  Font regular;
  EXPECT_LT(WrapText(codes, regular, 40, WrapMode::AfterCommas).size(),
            WrapText(codes, regular, 15, WrapMode::AfterCommas).size());
}

}  // namespace
}  // namespace r08::report
