// The host's connection-settings text and how it fills the main connection's parameters.
#include <gtest/gtest.h>

#include "data/connection_settings.h"

namespace r08::data {
namespace {

// Holds what one settings text leaves in the connection's parameters. has_company is kept apart
// from company because an absent key and an empty value both read back as "" through Get.
struct Applied {
  std::string database, user, password, company;
  bool has_company;
};

// Starts from a list that already holds DriverID=Ora, so each case is applied on top of an
// existing entry. It reads back where the settings land: SERVER NAME in Database, USER NAME in
// User_Name, PASSWORD in Password, and DEFAULT COMPANY under its own name.
Applied Apply(const std::string& text) {
  db::ParamList connection({"DriverID=Ora"});
  ApplyConnectionSettings(ParseConnectionSettings(text), connection);
  return {connection.Get("Database"), connection.Get("User_Name"), connection.Get("Password"),
          connection.Get("DEFAULT COMPANY"), connection.Has("DEFAULT COMPANY")};
}

// Each case's name is streamed into every expectation so a failure points at its rule. Per the
// cases, names match in any case, blanks around '=' stay part of the name, and the value is
// everything after the first '='. The first line with a name wins, CR, LF and CR LF each end a
// line, and an empty company removes the key.
TEST(ConnectionSettings, HowTheTextIsRead) {
  struct Case {
    const char* name;
    std::string text;
    Applied expected;
  } cases[] = {
      {"all four, CR LF", "SERVER NAME=ORCL\r\nUSER NAME=u\r\nPASSWORD=p\r\nDEFAULT COMPANY=12\r\n",
       {"ORCL", "u", "p", "12", true}},
      {"names in another case", "server name=ORCL\r\nuser name=u\r\npassword=p\r\n", {"ORCL", "u", "p", "", false}},
      {"blanks around '=' make another name", "SERVER NAME = ORCL\r\nUSER NAME=u", {"", "u", "", "", false}},
      {"value keeps its '=' and its blanks", "PASSWORD= a=b=c \r\n", {"", "", " a=b=c ", "", false}},
      {"first line wins", "USER NAME=first\r\nUSER NAME=second\r\n", {"", "first", "", "", false}},
      {"lone LF", "SERVER NAME=X\nUSER NAME=u\nPASSWORD=p", {"X", "u", "p", "", false}},
      {"lone CR", "SERVER NAME=X\rUSER NAME=u\rPASSWORD=p\r", {"X", "u", "p", "", false}},
      {"line without '=' ignored", "garbage\r\nUSER NAME=u\r\n", {"", "u", "", "", false}},
      {"empty company removes the line", "DEFAULT COMPANY=\r\n", {"", "", "", "", false}},
      {"empty text", "", {"", "", "", "", false}},
  };
  for (const Case& c : cases) {
    Applied a = Apply(c.text);
    EXPECT_EQ(a.database, c.expected.database) << c.name;
    EXPECT_EQ(a.user, c.expected.user) << c.name;
    EXPECT_EQ(a.password, c.expected.password) << c.name;
    EXPECT_EQ(a.company, c.expected.company) << c.name;
    EXPECT_EQ(a.has_company, c.expected.has_company) << c.name;
  }
}

// A second apply replaces rather than merges. Database becomes B, and the company left by the
// first text is removed because the second has none. The list starts empty here, and the three
// connection keys are written even when the text omits user and password, so exactly three remain.
TEST(ConnectionSettings, SecondSettingsReplaceTheFirstAndDropAMissingCompany) {
  db::ParamList connection;
  ApplyConnectionSettings(ParseConnectionSettings("SERVER NAME=A\r\nDEFAULT COMPANY=3\r\n"), connection);
  ApplyConnectionSettings(ParseConnectionSettings("SERVER NAME=B\r\n"), connection);
  EXPECT_EQ(connection.Get("Database"), "B");
  EXPECT_FALSE(connection.Has("DEFAULT COMPANY"));
  EXPECT_EQ(connection.lines().size(), 3u);  // Database, User_Name, Password
}

// The whole text must parse as a number using the given decimal separator, or the result is 0.
// Surrounding blanks are allowed (" 7 " gives 7), and so are a sign and an exponent ("1e2" gives
// 100). "12.5" with ',' gives 0, while "1e", "12abc", a lone separator and empty text all give 0.
TEST(ConnectionSettings, CompanyText) {
  struct Case {
    const char* text;
    char separator;
    double company;
  } cases[] = {
      {"12", ',', 12}, {"", ',', 0},       {"abc", ',', 0},    {" 7 ", ',', 7},     {"12,5", ',', 12.5},
      {"12.5", ',', 0}, {"12.5", '.', 12.5}, {"-3", ',', -3},   {"1e2", '.', 100},   {"1e", '.', 0},
      {"12abc", ',', 0}, {",", ',', 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CompanyFromText(c.text, c.separator), c.company) << c.text << " with " << c.separator;
  }
}

}  // namespace
}  // namespace r08::data
