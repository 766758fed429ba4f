// Text and date helpers that the settings parsing and the traces stand on.
#include <gtest/gtest.h>

#include "platform/base/datetime.h"
#include "platform/base/text.h"

namespace r08 {
namespace {

TEST(SplitLines, AllLineEndsAndNoTrailingEmptyLine) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(SameName, IgnoresCaseIncludingAccentedLetters) {
  EXPECT_TRUE(SameName("server name", "SERVER NAME"));
  EXPECT_TRUE(SameName("Câmara", "CÂMARA"));
  EXPECT_FALSE(SameName("SERVER NAME ", "SERVER NAME"));
  EXPECT_FALSE(SameName("SERVER  NAME", "SERVER NAME"));
}

TEST(Abbreviated, CutsLongValuesAtACharacterWithAnEllipsis) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"", 5, ""},
      {"abcde", 5, "abcde"},
      {"abcdef", 5, "abcd\xE2\x80\xA6"},
      {"ação é", 4, "açã\xE2\x80\xA6"},  // counted in characters, never cut inside one
      {"ãããã", 3, "ãã\xE2\x80\xA6"},
  };
  for (const Case& c : cases) EXPECT_EQ(Abbreviated(c.text, c.max), c.expected) << c.text;
  EXPECT_EQ(Abbreviated(std::string(1 << 20, 'x')).size(), 119u + 3u);
}

TEST(Encodings, Cp1252RoundTripAndUtf16Surrogates) {
  const std::string utf8 = "Câmara de Resfriamento – €";
  EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252(utf8)), utf8);
  EXPECT_EQ(Utf8ToCp1252("ç"), std::string("\xE7"));
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a😀b")), "a😀b");
  EXPECT_EQ(Utf8ToUtf16("a😀b").size(), 4u);
}

TEST(DateTime, DayNumbersAgreeWithTheOleEpoch) {
  struct Case {
    CivilTime t;
    double days;
  } cases[] = {
      {{1899, 12, 30}, 0},
      {{1900, 1, 1}, 2},
      {{2024, 3, 5}, 45356},
      {{2024, 3, 5, 18, 0, 0}, 45356.75},
      {{1899, 12, 29, 6, 0, 0}, -1.25},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(c.t), c.days);
    CivilTime back = DecodeDateTime(c.days);
    EXPECT_EQ(back.year, c.t.year);
    EXPECT_EQ(back.month, c.t.month);
    EXPECT_EQ(back.day, c.t.day);
    EXPECT_EQ(back.hour, c.t.hour);
  }
  EXPECT_EQ(FormatPattern(45356.75, "yymmdd"), "240305");
  EXPECT_EQ(FormatPattern(45356.75, "dd/mm/yyyy hh:nn:ss"), "05/03/2024 18:00:00");
}

TEST(DateTime, ParseDateRejectsImpossibleDates) {
  double d = 0;
  EXPECT_TRUE(ParseDate("2024-02-29", &d));
  EXPECT_DOUBLE_EQ(d, EncodeDateTime({2024, 2, 29}));
  EXPECT_TRUE(ParseDate("05/03/2024", &d));
  EXPECT_DOUBLE_EQ(d, 45356);
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-3-5", "hoje", "2024-03-05x"}) {
    EXPECT_FALSE(ParseDate(bad, &d)) << bad;
  }
}

}  // namespace
}  // namespace r08
