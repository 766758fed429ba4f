// The window's text rules: the integer conversion of typed lines and the item splitting of
// the summary's anomaly and "Conforme Para" texts.
#include <gtest/gtest.h>

#include "reports/camara_resfriamento/mapeamento_camara.h"

namespace r08::reports {
namespace {

// Each case gives the text, whether StrToInt must accept it, and the value it must give. Leading
// blanks pass but a trailing blank fails. "$" and "0x" both read hexadecimal, so "$1F" gives 31.
// 2147483647 is the largest accepted, and 2147483648, one past it, is refused.
TEST(StrToInt, AcceptsWhatTheStandardConversionAccepts) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"12", true, 12},          {"  12", true, 12},         {"-7", true, -7},    {"+7", true, 7},
      {"$1F", true, 31},         {"0x10", true, 16},         {"2147483647", true, 2147483647},
      {"12 ", false, 0},         {"", false, 0},             {" ", false, 0},     {"1a", false, 0},
      {"2147483648", false, 0},  {"12.0", false, 0},         {"x1", false, 0},
  };
  for (const Case& c : cases) {
    if (c.ok) {
      EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    } else {
      // A refused text must throw, and the message must quote the text exactly, e.g. "'1a' is not
      // a valid integer value". If the call returns instead, the case fails through ADD_FAILURE.
      try {
        StrToInt(c.text);
        ADD_FAILURE() << "accepted '" << c.text << "'";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' is not a valid integer value");
      }
    }
  }
}

// Commas and inner blanks both end an item, and surrounding blanks are trimmed. Empty items
// between or after commas are kept, so "12," gives two items while "" gives none. Double quotes
// keep a comma inside one item, and a doubled quote inside quotes stands for one quote.
TEST(SplitItems, CommasBlanksAndQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"12, 15", {"12", "15"}},
      {"UE,CHN,EUA", {"UE", "CHN", "EUA"}},
      {"12 15", {"12", "15"}},              // a blank inside ends the item
      {"12,,15", {"12", "", "15"}},
      {"12,", {"12", ""}},
      {"  12  ,  15  ", {"12", "15"}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"", {}},
      {"1234,5678,1234,567", {"1234", "5678", "1234", "567"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitItems(c.text), c.items) << c.text;
}

}  // namespace
}  // namespace r08::reports
