// The statement trace never shows a password that follows IDENTIFIED BY, in whole or in part,
// whatever characters it holds and however the statement writes it.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/base/text.h"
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

// Typed text cannot forge trace lines: every control character of a bound value is escaped,
// so each statement keeps its two lines plus one line per value.
struct EscapeCase {
  const char* label;
  std::string typed;
  const char* shown;  // as the trace shows the value, quotes included
};

const EscapeCase kEscapeCases[] = {
    {"CR LF and a forged statement", "ab\r\n-- 2026-12-17 10:00:00\nDROP TABLE X",
     "'ab\\r\\n-- 2026-12-17 10:00:00\\nDROP TABLE X'"},
    {"escape sequence", "\x1b[2J\x1b[1;1Hok", "'\\x1B[2J\\x1B[1;1Hok'"},
    {"tab, NUL, BEL, DEL",
     std::string("a\tb\0c\x07"
                 "d\x7f",
                 8),
     "'a\\tb\\x00c\\x07d\\x7F'"},
    {"backslash stays unambiguous", "C:\\dados\\n", "'C:\\\\dados\\\\n'"},
    {"C1 controls",
     "x\xc2\x85y\xc2\x9b"
     "2J",
     "'x\\u0085y\\u009B2J'"},
    {"line separators",
     "a\xe2\x80\xa8"
     "b\xe2\x80\xa9"
     "c",
     "'a\\u2028b\\u2029c'"},
    {"accents and quotes unchanged", "Câmara d'água — 3", "'Câmara d''água — 3'"},
};

TEST(ConnectionTrace, ControlCharactersInValuesAreEscaped) {
  Connection c("test");
  for (const EscapeCase& k : kEscapeCases) {
    SCOPED_TRACE(k.label);
    const std::string trace = c.MaskedTrace("SELECT :w FROM DUAL", {BoundParam{"w", Value::Text(k.typed)}});
    const std::vector<std::string> lines = SplitLines(trace);
    ASSERT_EQ(lines.size(), 3u) << trace;
    EXPECT_EQ(lines[1], "SELECT :w FROM DUAL");
    EXPECT_EQ(lines[2], std::string("   :w = ") + k.shown + " (UString)");
  }
}

// The batch entry and the notes (which carry error texts that may quote typed values) too.
class RecordingTrace : public StatementTrace {
 public:
  void Record(const std::string& text) override { records.push_back(text); }
  std::vector<std::string> records;
};

class NoRowsBackend : public Backend {
 public:
  void Open(const ParamList&) override { open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  RowSet Execute(const std::string&, const std::vector<BoundParam>&) override { return {}; }

 private:
  bool open_ = false;
};

TEST(ConnectionTrace, BatchEntriesAndNotesEscapeControlCharacters) {
  Connection c("test");
  c.SetBackendFactory([](const ParamList&) { return std::make_unique<NoRowsBackend>(); });
  auto trace = std::make_shared<RecordingTrace>();
  c.SetTrace(trace);
  c.Open();
  c.ExecuteBatch({"INSERT INTO T VALUES (:v)"}, {{BoundParam{"v", Value::Text("a\nINSERT INTO T VALUES ('x')")}},
                                                 {BoundParam{"v", Value::Text("\x1b[31m")}}});
  c.TraceNote("ORA-01722: invalid number ('ab\x1b[0m')\nsecond line");
  ASSERT_EQ(trace->records.size(), 2u);
  const std::vector<std::string> batch = SplitLines(trace->records[0]);
  ASSERT_EQ(batch.size(), 4u) << trace->records[0];
  EXPECT_EQ(batch[2], "   [1] :v = 'a\\nINSERT INTO T VALUES (''x'')' (UString)");
  EXPECT_EQ(batch[3], "   [2] :v = '\\x1B[31m' (UString)");
  const std::vector<std::string> note = SplitLines(trace->records[1]);
  ASSERT_EQ(note.size(), 3u) << trace->records[1];
  EXPECT_EQ(note[1], "-- ORA-01722: invalid number ('ab\\x1B[0m')");
  EXPECT_EQ(note[2], "-- second line");
}

}  // namespace
}  // namespace r08::db
