// Tests of the TrueType reader and subsetter over the system's Liberation Sans: the subset is
// read back table by table.
#include "platform/report/pdf/truetype.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace r08::report {
namespace {

const char* kRegular = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

std::uint32_t U16(const std::string& d, std::size_t at) {
  return static_cast<unsigned char>(d[at]) << 8 | static_cast<unsigned char>(d[at + 1]);
}
std::uint32_t U32(const std::string& d, std::size_t at) { return U16(d, at) << 16 | U16(d, at + 2); }

// A font file's tables by tag, and the outline bytes of each glyph.
struct FontFile {
  std::map<std::string, std::string> tables;
  explicit FontFile(const std::string& d) {
    for (std::uint32_t i = 0; i < U16(d, 4); ++i) {
      const std::size_t rec = 12 + 16 * i;
      tables[d.substr(rec, 4)] = d.substr(U32(d, rec + 8), U32(d, rec + 12));
    }
  }
  std::size_t GlyphBytes(std::uint32_t glyph) const {
    const std::string& head = tables.at("head");
    const std::string& loca = tables.at("loca");
    if (U16(head, 50) == 1) return U32(loca, 4 * glyph + 4) - U32(loca, 4 * glyph);
    return 2 * (U16(loca, 2 * glyph + 2) - U16(loca, 2 * glyph));
  }
  // The glyphs a composite glyph is made of (none for a simple one).
  std::vector<std::uint32_t> Components(std::uint32_t glyph) const {
    const std::string& head = tables.at("head");
    const std::string& loca = tables.at("loca");
    const std::size_t at =
        U16(head, 50) == 1 ? U32(loca, 4 * glyph) : 2 * static_cast<std::size_t>(U16(loca, 2 * glyph));
    const std::string& glyf = tables.at("glyf");
    std::vector<std::uint32_t> parts;
    if (GlyphBytes(glyph) == 0 || static_cast<std::int16_t>(U16(glyf, at)) >= 0) return parts;
    for (std::size_t p = at + 10;;) {
      const std::uint32_t flags = U16(glyf, p);
      parts.push_back(U16(glyf, p + 2));
      p += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
      if (!(flags & 0x20)) break;
    }
    return parts;
  }
};

class TrueTypeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kRegular)) GTEST_SKIP() << kRegular << " (fonts-liberation) is not installed";
  }
};

TEST_F(TrueTypeTest, CharactersMapToTheirGlyphs) {
  const TrueTypeFont font = TrueTypeFont::Load(kRegular);
  EXPECT_EQ(font.PostScriptName(), "LiberationSans");
  EXPECT_EQ(font.UnitsPerEm(), 2048);
  EXPECT_NE(font.GlyphId('A'), 0);
  EXPECT_NE(font.GlyphId(U'Ç'), 0);
  EXPECT_NE(font.GlyphId(U'Ç'), font.GlyphId('C'));
  EXPECT_NE(font.GlyphId(U'€'), 0);
  EXPECT_EQ(font.GlyphId(0xE000), 0);  // private use: not in the font
  EXPECT_EQ(font.GlyphId(0x10FFFD), 0);
}

// The subset keeps glyph ids: the glyphs used keep their outlines (with the parts of composite
// glyphs), every other glyph is empty, and the file is far smaller than the font.
TEST_F(TrueTypeTest, SubsetKeepsTheGlyphsUsedUnderTheirIds) {
  const TrueTypeFont font = TrueTypeFont::Load(kRegular);
  const FontFile full(TrueTypeFont::Load(kRegular).Subset(std::vector<bool>(font.GlyphCount(), true)));
  std::vector<bool> used(static_cast<std::size_t>(font.GlyphCount()), false);
  for (char32_t c : {U'ã', U'Ç', U'1'}) used[font.GlyphId(c)] = true;
  std::string bytes = font.Subset(used);
  const FontFile subset(bytes);
  for (const char* tag : {"glyf", "head", "hhea", "hmtx", "loca", "maxp"}) {
    EXPECT_TRUE(subset.tables.count(tag)) << tag;
  }
  EXPECT_EQ(U16(subset.tables.at("maxp"), 4), static_cast<std::uint32_t>(font.GlyphCount()));
  EXPECT_EQ(subset.tables.at("hmtx"), full.tables.at("hmtx"));
  for (char32_t c : {U'ã', U'Ç', U'1'}) {
    const std::uint32_t g = font.GlyphId(c);
    EXPECT_GT(subset.GlyphBytes(g), 0u) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(subset.GlyphBytes(g), full.GlyphBytes(g)) << static_cast<std::uint32_t>(c);
    for (std::uint32_t part : subset.Components(g)) EXPECT_GT(subset.GlyphBytes(part), 0u) << part;
  }
  EXPECT_EQ(subset.GlyphBytes(font.GlyphId('B')), 0u);
  EXPECT_EQ(subset.GlyphBytes(font.GlyphId(U'Ж')), 0u);
  EXPECT_LT(bytes.size(), std::filesystem::file_size(kRegular) / 4);
  // The whole file sums to the magic number, as the head table's adjustment makes it.
  std::uint32_t sum = 0;
  bytes.resize((bytes.size() + 3) & ~std::size_t{3}, '\0');
  for (std::size_t at = 0; at < bytes.size(); at += 4) sum += U32(bytes, at);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
}

TEST(TrueTypeErrors, AFileThatIsNoFontIsNamed) {
  try {
    TrueTypeFont::Parse("%PDF-1.4 not a font at all", "/fonts/odd.ttf");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/fonts/odd.ttf"), std::string::npos) << e.what();
  }
  try {
    TrueTypeFont::Load("/no/such/font.ttf");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/font.ttf"), std::string::npos) << e.what();
  }
}

// A table directory that points past the end of the file is refused, not read out of bounds.
TEST(TrueTypeErrors, TablesOutsideTheFileAreRefused) {
  std::string d("\x00\x01\x00\x00\x00\x01\x00\x10\x00\x00\x00\x00", 12);
  d += std::string("glyf") + std::string("\0\0\0\0", 4) + std::string("\0\0\x10\0", 4) + std::string("\0\0\x10\0", 4);
  EXPECT_THROW(TrueTypeFont::Parse(d, "cut.ttf"), std::runtime_error);
}

}  // namespace
}  // namespace r08::report
