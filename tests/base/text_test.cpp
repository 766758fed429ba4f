// Text and date helpers that the settings parsing and the traces stand on, and the integer and
// item rules of typed lists and of the summary's anomaly and "Conforme Para" texts.
#include <gtest/gtest.h>

#include "platform/base/datetime.h"
#include "platform/base/text.h"

namespace r08 {
namespace {

// Table-driven checks of the text and date helpers. Each case pairs an input with its expected
// result, and the input is streamed into the failure message so the failing case can be found.
// They cover line splitting, name comparison, cutting text by characters, code page and UTF-16
// conversion, OLE-epoch day numbers and date parsing, and the integer and list-item parsers with
// their exact error text.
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
  // Blanks count: a trailing blank is not trimmed and a doubled blank is not folded into one.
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
  // The limit counts characters, the ending included, so "abcdef" with 5 keeps four letters and
  // "ação é" with 4 keeps three whole characters.
  for (const Case& c : cases) EXPECT_EQ(Abbreviated(c.text, c.max), c.expected) << c.text;
  // With no limit given, the cut keeps 119 one-byte characters plus the three-byte ending.
  EXPECT_EQ(Abbreviated(std::string(1 << 20, 'x')).size(), 119u + 3u);
}

TEST(Encodings, Cp1252RoundTripAndUtf16Surrogates) {
  const std::string utf8 = "Câmara de Resfriamento – €";
  EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252(utf8)), utf8);
  EXPECT_EQ(Utf8ToCp1252("ç"), std::string("\xE7"));
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a😀b")), "a😀b");
  // The emoji lies outside the 16-bit range and becomes a surrogate pair, so a, the pair and b
  // make four units.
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
  // Day 0 is 1899-12-30 and the fraction is the time of day, so 18:00 gives .75. Before day 0 the
  // fraction is subtracted as well: 06:00 on 1899-12-29 is -1 - 0.25 = -1.25, not -0.75.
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
  // Slashed dates are read day first, so 05/03/2024 is 5 March, day 45356.
  EXPECT_TRUE(ParseDate("05/03/2024", &d));
  EXPECT_DOUBLE_EQ(d, 45356);
  // Rejected in turn: 29 February of a non-leap year, month 13, digits without leading zeros, a
  // word and trailing text.
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-3-5", "hoje", "2024-03-05x"}) {
    EXPECT_FALSE(ParseDate(bad, &d)) << bad;
  }
}

TEST(DaysInMonth, GregorianLeapYears) {
  struct Case {
    int year, month, days;
  } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28},  {2000, 2, 29}, {2100, 2, 28},
               {2023, 1, 31}, {2023, 4, 30}, {2023, 12, 31}, {1600, 2, 29}};
  for (const Case& c : cases) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    if (c.month == 2) {
      // Under the century rule 1900 and 2100 are not leap years, while 1600 and 2000, being
      // divisible by 400, are.
      EXPECT_EQ(IsLeapYear(c.year), c.days == 29) << c.year;
    }
  }
}

TEST(StrToInt, AcceptsWhatTheStandardConversionAccepts) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"12", true, 12},
      {"  12", true, 12},
      {"-7", true, -7},
      {"+7", true, 7},
      {"$1F", true, 31},
      {"0x10", true, 16},
      {"2147483647", true, 2147483647},
      {"12 ", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"1a", false, 0},
      {"2147483648", false, 0},
      {"12.0", false, 0},
      {"x1", false, 0},
      {"-2147483648", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},
      {"$100000000", false, 0},
  };
  // Leading blanks pass but trailing ones fail. Both $ and 0x read hex: $FFFFFFFF wraps to -1 as a
  // 32-bit pattern, and $100000000 needs more than 32 bits.
  for (const Case& c : cases) {
    if (c.ok) {
      EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    } else {
      try {
        StrToInt(c.text);
        ADD_FAILURE() << "accepted '" << c.text << "'";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' is not a valid integer value");
      }
    }
  }
}

TEST(SplitItems, CommasBlanksAndQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"12, 15", {"12", "15"}},
      {"UE,CHN,EUA", {"UE", "CHN", "EUA"}},
      {"12 15", {"12", "15"}},  // a blank inside ends the item
      {"12,,15", {"12", "", "15"}},
      {"12,", {"12", ""}},
      {"  12  ,  15  ", {"12", "15"}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"", {}},
      {"1234,5678,1234,567", {"1234", "5678", "1234", "567"}},
  };
  // A blank inside an item ends it, an empty place between or after commas gives an empty item,
  // and a doubled quote inside quotes gives one quote.
  for (const Case& c : cases) EXPECT_EQ(SplitItems(c.text), c.items) << c.text;
}

TEST(StrToInt, DecimalDigitsTakeNoBasePrefix) {
  EXPECT_EQ(StrToInt(" -12", IntegerDigits::Decimal), -12);
  EXPECT_EQ(StrToInt("2147483647", IntegerDigits::Decimal), 2147483647);
  for (const char* text : {"$1F", "0x10", "2147483648", "1e3", ""}) {
    EXPECT_THROW(StrToInt(text, IntegerDigits::Decimal), std::runtime_error) << text;
  }
}

TEST(IsBlank, OnlyBlanksAndControlCharacters) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\r\n"));
  EXPECT_FALSE(IsBlank(" 1 "));
  // Judged by bytes: the two bytes of a no-break space are not blanks.
  EXPECT_FALSE(IsBlank("\xC2\xA0"));  // a no-break space is not a blank byte
}

}  // namespace
}  // namespace r08
