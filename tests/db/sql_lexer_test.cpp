// Markers are found only outside literals, quoted names and comments.
#include <gtest/gtest.h>

#include "platform/db/error.h"
#include "platform/db/sql_lexer.h"

namespace r08::db {
namespace {

// Each named marker becomes ?, and names are listed once per occurrence in order (e, e), so
// positional binding lines up with them; colons inside literals, quoted names, comments and the :=
// assignment are not markers.
TEST(SqlLexer, MarkersToPositionalLeavesLiteralsAndCommentsAlone) {
  struct Case {
    const char* sql;
    const char* positional;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT * FROM T WHERE A = :a AND B = :B", "SELECT * FROM T WHERE A = ? AND B = ?", {"a", "B"}},
      {"SELECT ':x', \":y\" FROM T WHERE C = :c", "SELECT ':x', \":y\" FROM T WHERE C = ?", {"c"}},
      {"SELECT /*PRG#8425 :no*/ 1 FROM T -- :no\nWHERE D = :d", "SELECT /*PRG#8425 :no*/ 1 FROM T -- :no\nWHERE D = ?", {"d"}},
      {"SELECT 'it''s :x' FROM T WHERE E = :e OR E = :e", "SELECT 'it''s :x' FROM T WHERE E = ? OR E = ?", {"e", "e"}},
      {"BEGIN x := :v; END;", "BEGIN x := ?; END;", {"v"}},
      {"SELECT TO_CHAR(D, 'HH24:MI') FROM T", "SELECT TO_CHAR(D, 'HH24:MI') FROM T", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    EXPECT_EQ(MarkersToPositional(c.sql, &names), c.positional) << c.sql;
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

// Tokenize throws DbError for an unclosed single-quoted literal, an unclosed quoted name and an
// unclosed block comment alike.
TEST(SqlLexer, UnterminatedTextIsAnError) {
  for (const char* sql : {"SELECT 'abc FROM T", "SELECT \"abc FROM T", "SELECT 1 /* open"}) {
    EXPECT_THROW(Tokenize(sql), DbError) << sql;
  }
}

}  // namespace
}  // namespace r08::db
