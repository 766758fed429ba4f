// LISTAGG, the null placement of ORDER BY, IN-list lengths and WM_CONCAT, over the token
// stream (never inside literals or comments).
#include "platform/db/sqlite/oracle_clauses.h"

#include <utility>
#include <vector>

#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/db/sql_lexer.h"

namespace r08::db::sqlite {
namespace {

bool Significant(const Token& t) { return t.kind != TokenKind::Space && t.kind != TokenKind::Comment; }

bool IsWord(const Token& t, const char* word) { return t.kind == TokenKind::Word && SameName(t.text, word); }

[[noreturn]] void Unsupported(const std::string& what) {
  throw DbError("ORA-03001: unimplemented feature: " + what + " is not supported by the embedded database engine");
}

// The statement's tokens and, in order, the indexes of its significant ones.
struct Stream {
  std::vector<Token> tokens;
  std::vector<std::size_t> sig;

  const Token& at(std::size_t k) const { return tokens[sig[k]]; }
  std::size_t size() const { return sig.size(); }
};

Stream Scan(const std::string& sql) {
  Stream s{Tokenize(sql), {}};
  for (std::size_t i = 0; i < s.tokens.size(); ++i) {
    if (Significant(s.tokens[i])) s.sig.push_back(i);
  }
  return s;
}

// The significant token that closes the parenthesis opened at k; size() when none does.
std::size_t Closing(const Stream& s, std::size_t k) {
  int depth = 0;
  for (std::size_t j = k; j < s.size(); ++j) {
    if (s.at(j).text == "(") {
      ++depth;
    } else if (s.at(j).text == ")" && --depth == 0) {
      return j;
    }
  }
  return s.size();
}

// The statement's text from significant token first to last, both included.
std::string Text(const Stream& s, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t i = s.sig[first]; i <= s.sig[last]; ++i) out += s.tokens[i].text;
  return out;
}

// The comma-separated items of the significant tokens [first, end), as [first, last] pairs;
// commas inside parentheses do not separate.
std::vector<std::pair<std::size_t, std::size_t>> Items(const Stream& s, std::size_t first, std::size_t end) {
  std::vector<std::pair<std::size_t, std::size_t>> items;
  int depth = 0;
  std::size_t start = first;
  for (std::size_t j = first; j < end; ++j) {
    const std::string& t = s.at(j).text;
    if (t == "(") ++depth;
    if (t == ")") --depth;
    if (depth == 0 && t == ",") {
      if (j == start) throw DbError("ORA-00936: missing expression");
      items.emplace_back(start, j - 1);
      start = j + 1;
    }
  }
  if (start >= end) {
    if (!items.empty()) throw DbError("ORA-00936: missing expression");
    return items;
  }
  items.emplace_back(start, end - 1);
  return items;
}

void RefuseWhatTheServerRefuses(const Stream& s) {
  for (std::size_t k = 0; k + 1 < s.size(); ++k) {
    if (s.at(k + 1).text != "(") continue;
    if (IsWord(s.at(k), "WM_CONCAT")) {
      // Gone from the server since 12c.
      throw DbError("ORA-00904: \"WM_CONCAT\": invalid identifier");
    }
    if (!IsWord(s.at(k), "IN") || (k > 0 && s.at(k - 1).text == ".")) continue;
    if (k + 2 < s.size() && (IsWord(s.at(k + 2), "SELECT") || IsWord(s.at(k + 2), "WITH"))) continue;
    std::size_t close = Closing(s, k + 1);
    std::size_t expressions = 1;
    int depth = 0;
    for (std::size_t j = k + 1; j < close; ++j) {
      const std::string& t = s.at(j).text;
      if (t == "(") ++depth;
      if (t == ")") --depth;
      if (depth == 1 && t == ",") ++expressions;
    }
    if (expressions > 1000) throw DbError("ORA-01795: maximum number of expressions in a list is 1000");
  }
}

// Writes the statement again with the significant ranges [first, last] replaced.
struct Replacement {
  std::size_t first, last;
  std::string text;
};

std::string Replace(const Stream& s, const std::vector<Replacement>& replacements) {
  std::string out;
  std::size_t r = 0;
  for (std::size_t i = 0; i < s.tokens.size(); ++i) {
    if (r < replacements.size() && i == s.sig[replacements[r].first]) {
      out += replacements[r].text;
      i = s.sig[replacements[r].last];
      ++r;
      continue;
    }
    out += s.tokens[i].text;
  }
  return out;
}

// LISTAGG(value [, separator]) WITHIN GROUP (ORDER BY key [ASC|DESC] [NULLS FIRST|LAST], ...)
// becomes ORA_LISTAGG(value, separator, key, order, ...). The forms that the supported servers
// lack (DISTINCT, ON OVERFLOW: 19c and 12.2) or that the engine does not run (the analytic
// form) are refused.
std::string RewriteListagg(const std::string& sql) {
  Stream s = Scan(sql);
  std::vector<Replacement> replacements;
  for (std::size_t k = 0; k + 1 < s.size(); ++k) {
    if (!IsWord(s.at(k), "LISTAGG") || s.at(k + 1).text != "(" || (k > 0 && s.at(k - 1).text == ".")) continue;
    const std::size_t close = Closing(s, k + 1);
    if (close == s.size()) throw DbError("ORA-00907: missing right parenthesis");
    std::size_t first = k + 2;
    if (first < close && IsWord(s.at(first), "DISTINCT")) Unsupported("LISTAGG (DISTINCT ...)");
    if (first < close && IsWord(s.at(first), "ALL")) ++first;
    auto args = Items(s, first, close);
    for (std::size_t j = first; j + 1 < close; ++j) {
      if (IsWord(s.at(j), "ON") && IsWord(s.at(j + 1), "OVERFLOW")) Unsupported("LISTAGG ... ON OVERFLOW");
    }
    if (args.empty() || args.size() > 2) throw DbError("ORA-00909: invalid number of arguments");
    const std::size_t w = close + 1;
    if (!(w + 4 < s.size() && IsWord(s.at(w), "WITHIN") && IsWord(s.at(w + 1), "GROUP") && s.at(w + 2).text == "(" &&
          IsWord(s.at(w + 3), "ORDER") && IsWord(s.at(w + 4), "BY"))) {
      throw DbError("ORA-02000: missing WITHIN GROUP (ORDER BY ...) after LISTAGG");
    }
    const std::size_t group_close = Closing(s, w + 2);
    if (group_close == s.size()) throw DbError("ORA-00907: missing right parenthesis");
    if (group_close + 1 < s.size() && IsWord(s.at(group_close + 1), "OVER")) {
      Unsupported("LISTAGG as an analytic function");
    }
    std::string call = std::string(kListaggFunction) + "(" + Text(s, args[0].first, args[0].second) + ", " +
                       (args.size() > 1 ? Text(s, args[1].first, args[1].second) : "NULL");
    auto keys = Items(s, w + 5, group_close);
    if (keys.empty()) throw DbError("ORA-00936: missing expression");
    for (auto [a, b] : keys) {
      bool nulls_given = false, nulls_first = false;
      if (b >= a + 2 && IsWord(s.at(b - 1), "NULLS") && (IsWord(s.at(b), "FIRST") || IsWord(s.at(b), "LAST"))) {
        nulls_given = true;
        nulls_first = IsWord(s.at(b), "FIRST");
        b -= 2;
      }
      int order = kListaggAscending;
      if (b > a && IsWord(s.at(b), "DESC")) {
        order = kListaggDescending;
        --b;
      } else if (b > a && IsWord(s.at(b), "ASC")) {
        --b;
      }
      if (!nulls_given) nulls_first = order == kListaggDescending;
      call += ", " + Text(s, a, b) + ", " + std::to_string(order + (nulls_first ? kListaggNullsFirst : 0));
    }
    replacements.push_back({k, group_close, call + ")"});
    k = group_close;
  }
  return replacements.empty() ? sql : Replace(s, replacements);
}

// Every ORDER BY key (statement, subquery or window) without NULLS FIRST or NULLS LAST gets
// the server's placement: NULLS LAST ascending, NULLS FIRST descending.
std::string OrderNullsAsOracle(const std::string& sql) {
  Stream s = Scan(sql);
  std::vector<std::string> after(s.tokens.size());
  bool any = false;
  static const char* const kClauseEnds[] = {"ROWS", "RANGE", "GROUPS",    "LIMIT",  "OFFSET", "FETCH",
                                            "FOR",  "UNION", "INTERSECT", "EXCEPT", "MINUS"};
  auto ends_clause = [&](const Token& t) {
    if (t.text == ";") return true;
    for (const char* word : kClauseEnds) {
      if (IsWord(t, word)) return true;
    }
    return false;
  };
  // The key is the significant tokens [first, end).
  auto place_nulls = [&](std::size_t first, std::size_t end) {
    if (end <= first) return;
    const std::size_t last = end - 1;
    if (last > first && IsWord(s.at(last - 1), "NULLS") &&
        (IsWord(s.at(last), "FIRST") || IsWord(s.at(last), "LAST"))) {
      return;
    }
    after[s.sig[last]] = IsWord(s.at(last), "DESC") ? " NULLS FIRST" : " NULLS LAST";
    any = true;
  };
  for (std::size_t k = 0; k + 1 < s.size(); ++k) {
    if (!IsWord(s.at(k), "ORDER") || !IsWord(s.at(k + 1), "BY")) continue;
    std::size_t key = k + 2, j = k + 2;
    int depth = 0;
    for (; j < s.size(); ++j) {
      const Token& t = s.at(j);
      if (t.text == "(") {
        ++depth;
      } else if (t.text == ")") {
        if (depth == 0) break;
        --depth;
      } else if (depth == 0 && t.text == ",") {
        place_nulls(key, j);
        key = j + 1;
      } else if (depth == 0 && ends_clause(t)) {
        break;
      }
    }
    place_nulls(key, j);
  }
  if (!any) return sql;
  std::string out;
  out.reserve(sql.size() + 64);
  for (std::size_t i = 0; i < s.tokens.size(); ++i) out += s.tokens[i].text + after[i];
  return out;
}

}  // namespace

std::string RewriteOracleClauses(const std::string& sql) {
  RefuseWhatTheServerRefuses(Scan(sql));
  return OrderNullsAsOracle(RewriteListagg(sql));
}

}  // namespace r08::db::sqlite
