// Oracle-dialect to SQLite rewriting over the token stream, never inside literals or comments.
#include "platform/db/sqlite/oracle_adapter.h"

#include <set>
#include <utility>

#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/sqlite/oracle_clauses.h"

namespace r08::db::sqlite {
namespace {

bool Significant(const Token& t) { return t.kind != TokenKind::Space && t.kind != TokenKind::Comment; }

std::string NamePart(const Token& t) {
  if (t.kind == TokenKind::QuotedName) return t.text.substr(1, t.text.size() - 2);
  return UpperName(t.text);
}

[[noreturn]] void Unsupported(const std::string& what) {
  throw DbError("ORA-03001: unimplemented feature: " + what +
                " is not supported by the embedded database engine");
}

// Index of the next significant token at or after i; tokens.size() when none.
std::size_t NextSig(const std::vector<Token>& tokens, std::size_t i) {
  while (i < tokens.size() && !Significant(tokens[i])) ++i;
  return i;
}

std::string Join(const std::vector<Token>& tokens, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < tokens.size(); ++i) out += tokens[i].text;
  return out;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Oracle's || treats NULL as empty text; SQLite's yields NULL. Each operand of || is wrapped
// in IFNULL(operand, ''). In SQLite || binds tighter than any other binary operator, so its
// operands are single primaries: a literal, a (dotted) name, a marker, a call or a
// parenthesised expression. Returns, per token index, text to put before and after it.
void ConcatOperandWraps(const std::vector<Token>& tokens, std::vector<std::string>* before,
                        std::vector<std::string>* after) {
  before->assign(tokens.size(), "");
  after->assign(tokens.size(), "");
  std::vector<std::size_t> sig;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (Significant(tokens[i])) sig.push_back(i);
  }
  std::set<std::pair<std::size_t, std::size_t>> wrapped;
  auto wrap = [&](std::size_t first, std::size_t last) {
    if (!wrapped.insert({first, last}).second) return;
    (*before)[sig[first]] = "IFNULL(" + (*before)[sig[first]];
    (*after)[sig[last]] += ", '')";
  };
  for (std::size_t k = 0; k < sig.size(); ++k) {
    if (tokens[sig[k]].text != "||") continue;
    // Left operand ends at k - 1.
    if (k == 0 || k + 1 >= sig.size()) throw DbError("ORA-00936: missing expression");
    std::size_t last = k - 1, first = last;
    if (SameName(tokens[sig[last]].text, "END")) {
      // A CASE expression: back to its CASE, nested ones included.
      int depth = 0;
      for (std::size_t j = last + 1; j-- > 0;) {
        if (SameName(tokens[sig[j]].text, "END")) ++depth;
        if (SameName(tokens[sig[j]].text, "CASE") && --depth == 0) {
          first = j;
          break;
        }
      }
    } else if (tokens[sig[last]].text == ")") {
      int depth = 0;
      for (std::size_t j = last + 1; j-- > 0;) {
        if (tokens[sig[j]].text == ")") ++depth;
        if (tokens[sig[j]].text == "(" && --depth == 0) {
          first = j;
          break;
        }
      }
      if (first > 0 && tokens[sig[first - 1]].kind == TokenKind::Word) --first;  // a call
    }
    while (first >= 2 && tokens[sig[first - 1]].text == "." &&
           (tokens[sig[first - 2]].kind == TokenKind::Word || tokens[sig[first - 2]].kind == TokenKind::QuotedName)) {
      first -= 2;
    }
    wrap(first, last);
    // Right operand starts at k + 1.
    first = k + 1;
    last = first;
    if (SameName(tokens[sig[first]].text, "CASE")) {
      int depth = 0;
      for (std::size_t j = first; j < sig.size(); ++j) {
        if (SameName(tokens[sig[j]].text, "CASE")) ++depth;
        if (SameName(tokens[sig[j]].text, "END") && --depth == 0) {
          last = j;
          break;
        }
      }
      wrap(first, last);
      continue;
    }
    if (tokens[sig[first]].text == "-" || tokens[sig[first]].text == "+") {
      // A signed operand: the sign needs something after it.
      if (first + 1 >= sig.size()) throw DbError("ORA-00936: missing expression");
      last = first + 1;
    }
    while (last + 2 < sig.size() && tokens[sig[last + 1]].text == "." &&
           (tokens[sig[last + 2]].kind == TokenKind::Word || tokens[sig[last + 2]].kind == TokenKind::QuotedName)) {
      last += 2;
    }
    if (last + 1 < sig.size() && tokens[sig[last + 1]].text == "(" &&
        (tokens[sig[last]].kind == TokenKind::Word || tokens[sig[last]].text == "(")) {
      ++last;
    }
    if (tokens[sig[last]].text == "(") {
      int depth = 0;
      for (std::size_t j = last; j < sig.size(); ++j) {
        if (tokens[sig[j]].text == "(") ++depth;
        if (tokens[sig[j]].text == ")" && --depth == 0) {
          last = j;
          break;
        }
      }
    }
    wrap(first, last);
  }
}

}  // namespace

void OracleAdapter::AddSchema(const std::string& schema) { schemas_.insert(UpperName(schema)); }

void OracleAdapter::AddRoutine(const std::string& oracle_name, const std::string& sqlite_function) {
  routines_[UpperName(oracle_name)] = sqlite_function;
}

bool OracleAdapter::HasRoutine(const std::string& oracle_name) const {
  return routines_.count(UpperName(oracle_name)) > 0;
}

std::vector<std::string> OracleAdapter::Rewrite(const std::string& oracle_sql) const {
  std::vector<Token> tokens = Tokenize(oracle_sql);
  std::size_t first = NextSig(tokens, 0);
  if (first == tokens.size()) throw DbError("ORA-00900: invalid SQL statement (empty statement)");
  const std::string head = UpperName(tokens[first].text);

  if (head == "SET") {
    // SET ROLE role IDENTIFIED BY password
    std::vector<const Token*> sig;
    for (const Token& t : tokens) {
      if (Significant(t) && t.text != ";") sig.push_back(&t);
    }
    if (sig.size() == 6 && SameName(sig[1]->text, "ROLE") && SameName(sig[3]->text, "IDENTIFIED") &&
        SameName(sig[4]->text, "BY") &&
        (sig[2]->kind == TokenKind::Word || sig[2]->kind == TokenKind::QuotedName)) {
      auto quote = [](const std::string& s) {
        std::string out = "'";
        for (char c : s) {
          out += c;
          if (c == '\'') out += '\'';
        }
        return out + "'";
      };
      std::string password = sig[5]->kind == TokenKind::QuotedName
                                 ? sig[5]->text.substr(1, sig[5]->text.size() - 2)
                                 : sig[5]->text;
      return {std::string("SELECT ") + kSetRoleFunction + "(" + quote(NamePart(*sig[2])) + ", " +
              quote(password) + ")"};
    }
    // As the server: a password that is neither one word nor one quoted identifier (it starts
    // with a digit, holds punctuation, or is missing) is not a password.
    if (sig.size() >= 5 && SameName(sig[1]->text, "ROLE") && SameName(sig[3]->text, "IDENTIFIED") &&
        SameName(sig[4]->text, "BY")) {
      throw DbError("ORA-00988: missing or invalid password(s)", 988);
    }
    Unsupported("this form of SET");
  }
  if (head == "BEGIN") return RewriteBlock(oracle_sql);
  if (head == "DECLARE") Unsupported("a PL/SQL block with declarations");
  if (head == "MERGE") Unsupported("MERGE");

  std::string sql = Trim(oracle_sql);
  while (!sql.empty() && sql.back() == ';') sql = Trim(sql.substr(0, sql.size() - 1));
  if (head == "DELETE") {
    // Oracle allows DELETE table WHERE ...; SQLite needs DELETE FROM.
    std::vector<Token> t = Tokenize(sql);
    std::size_t a = NextSig(t, 0), b = NextSig(t, a + 1);
    if (b < t.size() && !SameName(t[b].text, "FROM")) {
      sql = Join(t, 0, a + 1) + " FROM" + Join(t, a + 1, t.size());
    }
  }
  return {RewriteExpression(sql)};
}

// BEGIN call; [call;]... END;  — each call of a stored routine becomes a SELECT of its function.
std::vector<std::string> OracleAdapter::RewriteBlock(const std::string& sql) const {
  std::vector<Token> tokens = Tokenize(sql);
  std::vector<std::size_t> sig;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (Significant(tokens[i])) sig.push_back(i);
  }
  // Strip BEGIN ... END [;]
  std::size_t end = sig.size();
  if (end > 0 && tokens[sig[end - 1]].text == ";") --end;
  if (end < 2 || !SameName(tokens[sig[end - 1]].text, "END")) {
    throw DbError("ORA-06550: PL/SQL block without END");
  }
  --end;
  std::vector<std::string> out;
  std::size_t k = 1;
  while (k < end) {
    // One call runs up to the ';' at parenthesis depth 0.
    std::size_t stop = k;
    int depth = 0;
    while (stop < end && !(depth == 0 && tokens[sig[stop]].text == ";")) {
      if (tokens[sig[stop]].text == "(") ++depth;
      if (tokens[sig[stop]].text == ")") --depth;
      ++stop;
    }
    if (stop == end) throw DbError("ORA-06550: PL/SQL statement without ';'");
    // The call must start with a routine name (a dotted chain of words).
    std::size_t n = k;
    std::string name = NamePart(tokens[sig[n]]);
    if (tokens[sig[n]].kind != TokenKind::Word) Unsupported("this PL/SQL statement");
    while (n + 2 < stop && tokens[sig[n + 1]].text == ".") {
      name += "." + NamePart(tokens[sig[n + 2]]);
      n += 2;
    }
    std::string keyword = UpperName(tokens[sig[k]].text);
    if (keyword == "IF" || keyword == "FOR" || keyword == "LOOP" || keyword == "WHILE" ||
        keyword == "NULL" || keyword == "RETURN" || keyword == "EXECUTE") {
      Unsupported("PL/SQL " + keyword);
    }
    if (n + 1 < stop && tokens[sig[n + 1]].text != "(") Unsupported("this PL/SQL statement");
    auto it = routines_.find(name);
    if (it == routines_.end()) {
      throw DbError("PLS-00201: identifier '" + name + "' must be declared");
    }
    std::string args = n + 1 < stop ? Join(tokens, sig[n + 1], sig[stop - 1] + 1) : "()";
    out.push_back("SELECT " + it->second + RewriteExpression(args));
    k = stop + 1;
  }
  if (out.empty()) throw DbError("ORA-06550: empty PL/SQL block");
  return out;
}

std::string OracleAdapter::RewriteExpression(const std::string& oracle_sql) const {
  const std::string sql = RewriteOracleClauses(oracle_sql);
  std::vector<Token> tokens = Tokenize(sql);
  std::vector<std::string> before, after;
  ConcatOperandWraps(tokens, &before, &after);
  std::string out;
  out.reserve(sql.size() + 32);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::size_t start = i;
    out += before[i];
    out += RewriteToken(tokens, &i, out);
    for (std::size_t k = start; k <= i; ++k) out += after[k];
  }
  return out;
}

// The rewritten text of the token at *i; a dotted chain consumes several tokens and moves *i
// to its last one. `done` is the output so far.
std::string OracleAdapter::RewriteToken(const std::vector<Token>& tokens, std::size_t* i,
                                        const std::string& done) const {
  const Token& t = tokens[*i];
  if (t.kind == TokenKind::Symbol && t.text == "(") {
    std::size_t a = NextSig(tokens, *i + 1), b = a < tokens.size() ? NextSig(tokens, a + 1) : a;
    if (a < tokens.size() && b < tokens.size() && tokens[a].text == "+" && tokens[b].text == ")") {
      Unsupported("the (+) outer-join operator");
    }
  }
  // The server has no empty text: the literal '' is NULL ('' = '' is not true).
  if (t.kind == TokenKind::String && t.text == "''") return "NULL";
  if (t.kind != TokenKind::Word) return t.text;
  const std::string word = UpperName(t.text);
  const bool after_dot = !done.empty() && done.back() == '.';
  if (after_dot) return t.text;
  if (word == "CONNECT" || word == "PRIOR" || word == "ROWNUM" || word == "ROWID" || word == "RETURNING" ||
      word == "MERGE") {
    Unsupported(word);
  }
  if (word == "START") {
    std::size_t a = NextSig(tokens, *i + 1);
    if (a < tokens.size() && SameName(tokens[a].text, "WITH")) Unsupported("START WITH");
  }
  // A dotted chain that starts with a known owner: a table, view or stored routine.
  if (schemas_.count(word)) {
    std::vector<std::string> parts{word};
    std::size_t j = *i;
    while (j + 2 < tokens.size() && tokens[j + 1].text == "." &&
           (tokens[j + 2].kind == TokenKind::Word || tokens[j + 2].kind == TokenKind::QuotedName)) {
      parts.push_back(NamePart(tokens[j + 2]));
      j += 2;
    }
    if (parts.size() >= 2) {
      std::string name;
      for (const std::string& p : parts) name += (name.empty() ? "" : ".") + p;
      std::size_t next = NextSig(tokens, j + 1);
      bool call = next < tokens.size() && tokens[next].text == "(";
      *i = j;
      auto it = routines_.find(name);
      if (it != routines_.end()) return it->second + (call ? "" : "()");
      // A table or view (INSERT INTO OWNER.TABLE ( columns ) also has a parenthesis next).
      if (parts.size() == 2) return "\"" + name + "\"";
      throw DbError("ORA-00904: \"" + name + "\": invalid identifier");
    }
  }
  if (word == "SYSDATE") return "ORA_SYSDATE()";
  if (word == "USER") return "ORA_USER()";
  if (word == "MINUS") return "EXCEPT";
  return t.text;
}

}  // namespace r08::db::sqlite
