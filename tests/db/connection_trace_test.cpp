// The statement trace never shows a password that follows IDENTIFIED BY, in whole or in part,
// whatever characters it holds and however the statement writes it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/sql_lexer.h"

namespace r08::db {
namespace {

// The first run of three or more characters of `secret` found in `text`; empty when none.
std::string LeakedRun(const std::string& text, const std::string& secret) {
  for (std::size_t i = 0; i + 3 <= secret.size(); ++i) {
    if (text.find(secret.substr(i, 3)) != std::string::npos) return secret.substr(i, 3);
  }
  return {};
}

std::vector<std::string> Passwords() {
  std::vector<std::string> out = {
      "1QJJY1R40WEOZGCDTK3S02OD0UVEI", "abc-def", "ab--cd", "--abcd", "ab/*cd", "/*abc", "ab*/cd", "ab'cd",
      "'abcd", "ab\"cd", "\"abc", "abc\"", "ab;cd", "a.b.c.d", "1e5abc", "x)y(z", ":abc", "ab||cd", "12345",
      "ABC DEF", "abc\tdef",
  };
  // And random ones over letters, digits and punctuation (a fixed seed: the same every run).
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  std::mt19937 random(20241215);
  for (int n = 0; n < 300; ++n) {
    std::string p;
    std::size_t length = 3 + random() % 30;
    for (std::size_t i = 0; i < length; ++i) p += alphabet[random() % alphabet.size()];
    out.push_back(p);
  }
  return out;
}

TEST(ConnectionTrace, NoRunOfThreeCharactersOfAPasswordReachesTheTrace) {
  for (const std::string& password : Passwords()) {
    std::vector<std::string> forms = {password};  // as typed, which the server may refuse
    if (QuotedIdentifierProblem(password).empty()) forms.push_back(QuoteIdentifier(password));
    for (const std::string& written : forms) {
      for (const char* prefix : {"SET ROLE TARVO_USER IDENTIFIED BY ", "set role r identified by\n  "}) {
        for (bool known : {false, true}) {  // whether the connection was told the secret
          Connection c("test");
          if (known) c.AddSecret(password);
          const std::string trace = c.MaskedTrace(prefix + written, {});
          // After the time stamp line: the statement up to BY, then the mask alone.
          const std::string body = trace.substr(trace.find('\n') + 1);
          const std::string& where = written + (known ? " (known)" : "");
          ASSERT_EQ(body.rfind(prefix, 0), 0u) << where << "\n" << trace;
          EXPECT_EQ(body.substr(std::string(prefix).size()), "********\n") << where;
          EXPECT_EQ(LeakedRun(body.substr(std::string(prefix).size()), password), "") << where;
        }
      }
    }
  }
}

TEST(ConnectionTrace, TheMaskKeepsWhatIsNotThePassword) {
  struct Case {
    const char* sql;
    const char* masked;
  } cases[] = {
      // Literals and comments that merely mention the words are left alone.
      {"SELECT 'IDENTIFIED BY x' FROM DUAL", "SELECT 'IDENTIFIED BY x' FROM DUAL"},
      {"SELECT 1 /* IDENTIFIED BY x */ FROM DUAL", "SELECT 1 /* IDENTIFIED BY x */ FROM DUAL"},
      // The statement's next lines stay; the password's line goes from the password on.
      {"ALTER USER U IDENTIFIED BY \"p w\" REPLACE old\nACCOUNT UNLOCK", "ALTER USER U IDENTIFIED BY ********\nACCOUNT UNLOCK"},
      {"SET ROLE R IDENTIFIED BY /* c */ pw", "SET ROLE R IDENTIFIED BY ********"},
      // A quoted password over two lines goes whole.
      {"SET ROLE R IDENTIFIED BY \"ab\ncd\"", "SET ROLE R IDENTIFIED BY ********"},
  };
  Connection c("test");
  for (const Case& k : cases) {
    const std::string trace = c.MaskedTrace(k.sql, {});
    EXPECT_EQ(trace.substr(trace.find('\n') + 1), std::string(k.masked) + "\n") << k.sql;
  }
}

TEST(ConnectionTrace, KnownSecretsAreMaskedInBoundValuesToo) {
  Connection c("test");
  c.AddSecret("1-Secret!");
  const std::string trace = c.MaskedTrace("SELECT :p FROM DUAL", {BoundParam{"p", Value::Text("x1-Secret!y")}});
  EXPECT_NE(trace.find(":p = 'x********y' (UString)"), std::string::npos) << trace;
}

}  // namespace
}  // namespace r08::db
