// Tests of the built-in Arial metrics: known advances, font sizes, ascent, and line breaking.
#include "platform/report/text_metrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace r08::report {
namespace {

// At 72 points one em is exactly 25.4 mm, so a width in font units is units / 2048 * 25.4 mm.
constexpr double kEmMm = 25.4;
// Converts Arial font units to millimetres at 72 pt, where one em of 2048 units is 25.4 mm; for
// example, 1366 units for 'A' gives 1366 / 2048 * 25.4 ≈ 16.94 mm.
double Units(int units) { return units / 2048.0 * kEmMm; }

// Sets only size and faces; the family keeps its default, which the FontFamily test below shows is
// "Arial".
Font Arial(double size_pt, bool bold = false, bool italic = false) {
  Font f;
  f.size_pt = size_pt;
  f.bold = bold;
  f.italic = italic;
  return f;
}

// One row of the advance table; text may hold several characters, in which case both widths are
// the sums of their letters' advances.
struct AdvanceCase {
  const char* text;
  int regular;  // Arial's advance widths, in 1/2048 em
  int bold;
};

class KnownAdvance : public testing::TestWithParam<AdvanceCase> {};

// At 72 pt the expected millimetres are exactly Units(advance), so any drift shows up within 1e-9;
// italic is expected to measure like regular, bold from its own column.
TEST_P(KnownAdvance, MatchesArial) {
  const AdvanceCase& c = GetParam();
  EXPECT_NEAR(TextWidth(c.text, Arial(72)), Units(c.regular), 1e-9) << c.text;
  EXPECT_NEAR(TextWidth(c.text, Arial(72, true)), Units(c.bold), 1e-9) << c.text;
  EXPECT_NEAR(TextWidth(c.text, Arial(72, false, true)), Units(c.regular), 1e-9) << c.text << " italic";
}

// "Câmara" is checked as a sum: regular C 1479, â 1139, m 1706, a 1139, r 682, a 1139; bold
// differs only in m (1821) and r (797). The no-break space U+00A0 measures like a plain space.
INSTANTIATE_TEST_SUITE_P(Table, KnownAdvance,
                         testing::Values(AdvanceCase{"A", 1366, 1479}, AdvanceCase{" ", 569, 569},
                                         AdvanceCase{"i", 455, 569}, AdvanceCase{"m", 1706, 1821},
                                         AdvanceCase{"W", 1933, 1933}, AdvanceCase{"0", 1139, 1139},
                                         AdvanceCase{"?", 1139, 1251}, AdvanceCase{"ç", 1024, 1139},
                                         AdvanceCase{"ã", 1139, 1139}, AdvanceCase{"\u00A0", 569, 569},
                                         AdvanceCase{"€", 1139, 1139}, AdvanceCase{"—", 2048, 2048},
                                         AdvanceCase{"…", 2048, 2048}, AdvanceCase{"Ÿ", 1366, 1366},
                                         AdvanceCase{"Câmara", 1479 + 1139 + 1706 + 1139 + 682 + 1139,
                                                     1479 + 1139 + 1821 + 1139 + 797 + 1139}));

// Width is linear in size: 72 / 8 = 9, so nine times the 8 pt width must equal the 72 pt width; an
// empty string measures exactly zero.
TEST(TextWidth, ScalesWithTheFontSize) {
  const std::string text = "Mapeamento de Câmaras";
  EXPECT_NEAR(TextWidth(text, Arial(8)) * 9, TextWidth(text, Arial(72)), 1e-9);
  EXPECT_DOUBLE_EQ(TextWidth("", Arial(8)), 0);
}

// The same titles measured by GDI on Arial (Liberation Sans, hinted) at a height of 11 pixels.
TEST(TextWidth, WithinTwoPixelsOfHintedWidthsAtElevenPixels) {
  // 11 px at 96 dpi is 11 * 72 / 96 = 8.25 pt, and the lambda turns millimetres back into pixels
  // by dividing by 25.4 and multiplying by 96.
  const Font eleven_px = Arial(11 * 72.0 / 96);  // 11 px at 96 dpi
  const auto pixels = [&](const std::string& s) { return TextWidth(s, eleven_px) / 25.4 * 96; };
  EXPECT_NEAR(pixels("Mapeamento de Câmaras de Resfriamento"), 209, 2);
  EXPECT_NEAR(pixels("Habilitadas p/ Exportação"), 124, 2);
}

// Each character outside the table, and each byte of a malformed UTF-8 sequence, is one '?'.
TEST(TextWidth, UnknownAndMalformedCharactersTakeTheWidthOfQuestionMark) {
  // Each case names how many '?' advances its bytes must cost: a decoded character outside the
  // table counts as one, and each byte of a truncated, overlong or surrogate sequence counts as
  // one.
  const struct {
    std::string text;
    int questions;
  } cases[] = {{"中", 1},
               {"\t", 1},
               {"\x80", 1},
               {"\xC3", 1},
               {"\xFF", 1},
               {"\U0001F600", 1},
               {"\xE2\x82", 2},
               {"\xC0\xAF", 2} /* overlong */,
               {"\xED\xA0\x80", 3} /* surrogate */,
               {"\xC3W", 1 /* and the W */}};
  // Both faces are run because '?' itself differs between them (1139 against 1251 units), so a
  // wrong face would show.
  for (bool bold : {false, true}) {
    const Font f = Arial(10, bold);
    for (const auto& c : cases) {
      // Only the "\xC3W" case adds a W: the stray lead byte must not swallow the W that follows
      // it.
      const double extra = c.text.ends_with("W") ? TextWidth("W", f) : 0;
      EXPECT_NEAR(TextWidth(c.text, f), c.questions * TextWidth("?", f) + extra, 1e-12)
          << testing::PrintToString(c.text) << (bold ? " bold" : "");
    }
  }
}

// Ascent is 1854 units and descent 434, so line height is their sum; it scales with size, bold
// included, and 1854 / 2048 ≈ 0.905 of an em.
TEST(FontMetrics, AscentAndLineHeightAreArials) {
  EXPECT_NEAR(FontAscent(Arial(72)), Units(1854), 1e-9);
  EXPECT_NEAR(LineHeight(Arial(72)), Units(1854 + 434), 1e-9);
  EXPECT_NEAR(LineHeight(Arial(8, true)), Units(1854 + 434) * 8 / 72, 1e-9);
  EXPECT_NEAR(FontAscent(Arial(8)) / (8 * 25.4 / 72), 0.905, 0.001);
}

// The box width is the 10 pt regular width of fits plus slack_mm; by_words picks breaking at
// blanks rather than anywhere between characters.
struct WrapCase {
  const char* name;
  std::string text;
  std::string fits;  // the box is as wide as this text (regular, 10 pt) ...
  double slack_mm;   // ... plus this
  bool by_words;
  std::vector<std::string> lines;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrap : public testing::TestWithParam<WrapCase> {};

// Measuring the box from a sample text keeps each case independent of exact advance numbers.
TEST_P(Wrap, BreaksAsExpected) {
  const WrapCase& c = GetParam();
  const Font f = Arial(10);
  const double width = TextWidth(c.fits, f) + c.slack_mm;
  EXPECT_EQ(WrapText(c.text, f, width, c.by_words), c.lines);
}

// 1000 mm is wide enough that only line ends break the text.
const double kWide = 1000;
// A millionth of a millimetre short: with FitsExactly it shows that a line exactly as wide as the
// box fits, while one a hair wider breaks.
const double kHair = -1e-6;

// The generator names each instance after its name field, so those names must stay unique and made
// of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, Wrap,
    testing::Values(WrapCase{"EmptyTextIsOneEmptyLine", "", "", kWide, true, {""}},
                    WrapCase{"EmptyTextByCharacters", "", "", kWide, false, {""}},
                    WrapCase{"FitsExactly", "abc def ghi", "abc def", 0, true, {"abc def", "ghi"}},
                    WrapCase{"HairTooNarrow", "abc def ghi", "abc def", kHair, true, {"abc", "def ghi"}},
                    WrapCase{"TrailingBlanksDoNotCount", "abc def    ", "abc def", 0, true, {"abc def"}},
                    WrapCase{"BlanksAtABreakAreDropped", "abc     def", "abc", 0, true, {"abc", "def"}},
                    WrapCase{"BlanksInsideALineStay", "ab  cd ef", "ab  cd", 0, true, {"ab  cd", "ef"}},
                    WrapCase{"LeadingBlanksIndentTheFirstLine", "  abc def", "  abc def", 0, true, {"  abc def"}},
                    WrapCase{"OnlyBlanks", "    ", "", kWide, true, {""}},
                    WrapCase{"LongWordIsCut", "abcdefgh", "abc", 0, true, {"abc", "def", "gh"}},
                    WrapCase{"LongWordStartsOnItsOwnLine", "xy abcdefgh", "abcd", 0, true, {"xy", "abcd", "efgh"}},
                    WrapCase{"CutWordThenWordsGoOn", "abcdefgh ij kl", "abc", 0, true, {"abc", "def", "gh", "ij kl"}},
                    WrapCase{"WordJoinsTheLastCutPiece", "abcdefg i", "abc", 0, true, {"abc", "def", "g i"}},
                    WrapCase{"TooNarrowForOneCharacter", "ab cd", "", 0.1, true, {"a", "b", "c", "d"}},
                    WrapCase{"LineEndsAlwaysBreak", "a\r\nb\rc\nd", "", kWide, true, {"a", "b", "c", "d"}},
                    WrapCase{"EmptyLinesBetween", "a\n\n\r\nb", "", kWide, true, {"a", "", "", "b"}},
                    WrapCase{"FinalLineEndAddsNoLine", "a b\r\n", "", kWide, true, {"a b"}},
                    WrapCase{"LineEndsWithWrapping", "abc def\nghi", "abc", 0, true, {"abc", "def", "ghi"}},
                    WrapCase{"AccentsAreNeverSplit", "ããããã", "ãã", 0, false, {"ãã", "ãã", "ã"}},
                    WrapCase{"AccentedWords", "Câmara São João", "Câmara São", 0, true, {"Câmara São", "João"}},
                    WrapCase{"ByCharacters", "abcdef gh", "abcd", 0, false, {"abcd", "ef g", "h"}},
                    WrapCase{"ByCharactersBlankAtTheBreak", "abcd efgh", "abcd", 0, false, {"abcd", "efgh"}},
                    WrapCase{"ByCharactersIgnoresWords", "ab cdef", "ab cd", 0, false, {"ab cd", "ef"}},
                    WrapCase{"ByCharactersLineEnds", "ab\ncd", "", kWide, false, {"ab", "cd"}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// Six m's and a space: 6 * 1706 + 569 units fit exactly in regular, but 6 * 1821 + 569 in bold
// overflow, so the bold text must break at the blank.
TEST(Wrap, BoldTextIsMeasuredBold) {
  // "mmm mmm" fits in regular but is wider in bold (m: 1706 against 1821 units).
  const double width = TextWidth("mmm mmm", Arial(10));
  EXPECT_EQ(WrapText("mmm mmm", Arial(10), width, true), (std::vector<std::string>{"mmm mmm"}));
  EXPECT_EQ(WrapText("mmm mmm", Arial(10, true), width, true), (std::vector<std::string>{"mmm", "mmm"}));
}

// Properties rather than fixed lines: each line fits, none is empty or ends in a blank, and with
// blanks removed the joined lines equal the text, so nothing is dropped or repeated.
TEST(Wrap, EveryLineFitsAndNothingIsLost) {
  const Font f = Arial(8);
  const std::string text =
      "Animais abatidos na câmara de resfriamento durante o período, separados por lote, "
      "com peso de carcaça e classificação: totalmente habilitados para exportação.";
  // At 5 mm and 8 pt several words are wider than the line and must be cut, which exercises the
  // cutting path; the other widths break only at blanks.
  for (double width : {5.0, 12.0, 30.0, 77.7}) {
    const auto lines = WrapText(text, f, width, true);
    std::string joined;
    for (const auto& line : lines) {
      EXPECT_LE(TextWidth(line, f), width + 1e-9) << line;
      EXPECT_FALSE(line.empty());
      EXPECT_NE(line.back(), ' ');
      joined += line;
    }
    std::string compact;
    for (char c : text) {
      if (c != ' ') compact += c;
    }
    std::string joined_compact;
    for (char c : joined) {
      if (c != ' ') joined_compact += c;
    }
    EXPECT_EQ(joined_compact, compact) << width;
  }
}

// Code lists break after a comma (or at a blank), never inside a code; a code wider than the
// whole line is the only thing ever cut.
TEST(WrapCodeLists, BreakAfterCommasOnly) {
  const Font f = Arial(8);
  struct Case {
    const char* text;
    const char* fits;  // the line is as wide as this text
    std::vector<std::string> lines;
  } cases[] = {
      {"103,104,105,106,107,108,1234,5678", "103,104,105,106,107,108,12", {"103,104,105,106,107,108,", "1234,5678"}},
      {"103,104,1234,5678", "103,104,12", {"103,104,", "1234,5678"}},
      {"UE,CHN,EUA,CHL,LST", "UE,CHN,EUA,CHL,LST", {"UE,CHN,EUA,CHL,LST"}},
      {"12, 15, 17", "12, 15,", {"12, 15,", "17"}},
      {"GRAXARIA POR CONTUSAO", "GRAXARIA POR", {"GRAXARIA POR", "CONTUSAO"}},
      {"1,123456789", "1,1234", {"1,", "12345", "6789"}},
  };
  // In "1,123456789" the line is as wide as "1,1234" (five digits at 1139 plus a comma at 569):
  // "1," breaks after its comma, and the oversized code is cut at "12345", since six digits (6834)
  // exceed 5 * 1139 + 569 = 6264.
  for (const Case& c : cases) {
    EXPECT_EQ(WrapText(c.text, f, TextWidth(c.fits, f), WrapMode::AfterCommas), c.lines) << c.text;
  }
}

// The ellipsis U+2026 takes three bytes in UTF-8, hence the checks on the last three bytes of each
// cut result.
TEST(FitText, CutAtTheEndWithAnEllipsis) {
  const Font f = Arial(8);
  const std::string sif = "Serviço de Inspeção Federal - 1234 - Rio Claro-SP";
  EXPECT_EQ(FitText(sif, f, TextWidth(sif, f)), sif);
  EXPECT_EQ(FitText(sif, f, 1000), sif);
  for (double width : {5.0, 20.0, 40.0, TextWidth(sif, f) - 0.1}) {
    const std::string cut = FitText(sif, f, width);
    ASSERT_GE(cut.size(), 3u) << width;
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026") << width;
    EXPECT_LE(TextWidth(cut, f), width + 1e-9) << cut;
    const std::string kept = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(sif.compare(0, kept.size(), kept), 0) << "keeps the start: " << cut;
    // A blank left before the ellipsis is trimmed, so the kept start never ends in one.
    EXPECT_NE(kept.back(), ' ');
  }
  // "Serviço de I…": the longest start that fits with the ellipsis, never half a character.
  const std::string start = "Serviço de I";
  // The box is exactly as wide as "Serviço de I…", so that is the longest start that fits; 'ç' is
  // two bytes and is kept whole.
  EXPECT_EQ(FitText(sif, f, TextWidth(start + "\u2026", f)), start + "\u2026");
  // When not even the ellipsis fits, the result is empty rather than a bare or partial ellipsis.
  EXPECT_EQ(FitText(sif, f, TextWidth("\u2026", f) / 2), "");
}

// A text's width is the sum of its characters' advances, whatever mix of plain ASCII, accented
// letters, characters outside the table and malformed bytes it holds.
TEST(TextWidth, IsTheSumOfTheAdvancesOfItsCharacters) {
  // Covers a control byte, a tab, a decoded ellipsis, a stray lead byte, a character outside the
  // table and DEL.
  const std::string texts[] = {"", "SISBOV 1234", "Câmara Habilitação", "\x01tab\there", "\xE2\x80\xA6 fim",
                               "bad \xC3 byte", "\xF0\x9F\x98\x80 outside", "~{}|\x7F"};
  for (bool bold : {false, true}) {
    Font font;
    font.bold = bold;
    for (const std::string& text : texts) {
      long units = 0;
      // The loop has no increment of its own, so it relies on DecodeUtf8 moving at past whatever
      // it consumed, one byte for each malformed byte.
      for (std::size_t at = 0; at < text.size();) units += AdvanceUnits(DecodeUtf8(text, at), bold);
      // Expects the integer unit total to be scaled once by UnitWidth, not per-glyph millimetre
      // widths added up; the font keeps its default size.
      EXPECT_DOUBLE_EQ(TextWidth(text, font), static_cast<double>(units) * UnitWidth(font)) << text << " bold " << bold;
    }
  }
}

// A family is its name: made from the same text it is the same family, from another it is not.
TEST(FontFamily, IsItsName) {
  // A family can be built from a C string or a std::string, and compares equal to another family
  // or to a plain string by name.
  const FontFamily arial("Arial"), again(std::string("Arial")), other("Courier New");
  EXPECT_TRUE(arial == again);
  EXPECT_FALSE(arial == other);
  EXPECT_TRUE(arial == std::string("Arial"));
  EXPECT_TRUE(other == "Courier New");
  EXPECT_EQ(other.name(), "Courier New");
  // A default-constructed Font is Arial, which is why the Arial helper above sets no family.
  EXPECT_EQ(Font{}.family.name(), "Arial");
  Font copied;
  copied.family = std::string("Courier New");
  EXPECT_TRUE(copied.family == other);
}

}  // namespace
}  // namespace r08::report
