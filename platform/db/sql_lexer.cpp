// Tokenizer for Oracle-dialect SQL: literals, quoted names, comments and :name markers.
#include "platform/db/sql_lexer.h"

#include "platform/db/error.h"

namespace r08::db {
namespace {

// The "C" locale's classes, whatever locale the process runs in: a statement's tokens do not
// depend on it. Bytes from 0x80 up (UTF-8 sequences) belong to words.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The digit, letter and word tests compare byte ranges directly. '$' and '#' may continue a word
// but not start one.
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordStart(unsigned char c) { return IsLetter(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) {
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

// Walks the statement's tokens in order, handing each one's kind and extent to `push`.
template <class Push>
void Scan(std::string_view sql, Push&& push) {
  // Every byte lands in exactly one token, so joining the pushed extents rebuilds the input.
  // MarkersToPositional relies on this to copy everything but the markers unchanged.
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const std::size_t start = i;
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (IsSpace(c)) {
      while (i < n && IsSpace(static_cast<unsigned char>(sql[i]))) ++i;
      push(TokenKind::Space, start, i);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n' && sql[i] != '\r') ++i;
      push(TokenKind::Comment, start, i);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t end = sql.find("*/", i + 2);
      if (end == std::string_view::npos) throw DbError("Unterminated comment in SQL statement");
      i = end + 2;
      push(TokenKind::Comment, start, i);
    } else if (c == '\'') {
      ++i;
      for (;;) {
        if (i >= n) throw DbError("Unterminated text literal in SQL statement");
        if (sql[i] == '\'') {
          // A doubled quote is an escaped quote inside the literal: 'it''s' is one String token.
          if (i + 1 < n && sql[i + 1] == '\'') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      push(TokenKind::String, start, i);
    } else if (c == '"') {
      // There is no escape here: "a""b" scans as two adjacent QuotedName tokens.
      std::size_t end = sql.find('"', i + 1);
      if (end == std::string_view::npos) throw DbError("Unterminated quoted name in SQL statement");
      i = end + 1;
      push(TokenKind::QuotedName, start, i);
    } else if (c == ':' && i + 1 < n && IsWordStart(static_cast<unsigned char>(sql[i + 1]))) {
      ++i;
      while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) ++i;
      push(TokenKind::Marker, start, i);
    } else if (IsWordStart(c)) {
      while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) ++i;
      push(TokenKind::Word, start, i);
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(sql[i + 1])))) {
      while (i < n && (IsDigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) ++i;
      if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
        if (j < n && IsDigit(static_cast<unsigned char>(sql[j]))) {
          i = j;
          while (i < n && IsDigit(static_cast<unsigned char>(sql[i]))) ++i;
        }
      }
      push(TokenKind::Number, start, i);
    } else {
      // Two-character operators stay together so rewriting sees them whole.
      static const char* kPairs[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>"};
      std::size_t len = 1;
      for (const char* p : kPairs) {
        // No two pairs share both characters, so the loop's order does not change len.
        if (i + 1 < n && sql[i] == p[0] && sql[i + 1] == p[1]) len = 2;
      }
      i += len;
      push(TokenKind::Symbol, start, i);
    }
  }
}

}  // namespace

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> out;
  out.reserve(sql.size() / 4 + 1);  // statements average a few characters a token
  Scan(sql, [&](TokenKind kind, std::size_t start, std::size_t end) {
    out.push_back(Token{kind, std::string(sql.substr(start, end - start)), start});
  });
  return out;
}

std::vector<std::string> MarkerNames(std::string_view sql) {
  std::vector<std::string> names;
  Scan(sql, [&](TokenKind kind, std::size_t start, std::size_t end) {
    // The stored name leaves out the leading colon, and repeats are kept in order.
    if (kind == TokenKind::Marker) names.emplace_back(sql.substr(start + 1, end - start - 1));
  });
  return names;
}

std::string MarkersToPositional(std::string_view sql, std::vector<std::string>* names) {
  std::string out;
  out.reserve(sql.size());
  Scan(sql, [&](TokenKind kind, std::size_t start, std::size_t end) {
    if (kind == TokenKind::Marker) {
      // With names null only the rewritten text is produced.
      if (names) names->emplace_back(sql.substr(start + 1, end - start - 1));
      out += '?';
    } else {
      out.append(sql.substr(start, end - start));
    }
  });
  return out;
}

std::string QuotedIdentifierProblem(std::string_view text) {
  if (text.empty()) return "it is empty";
  for (char c : text) {
    if (c == '"') return "it holds a double quote (\"), which no quoted identifier can hold";
    // Bytes from 0x80 up pass, so UTF-8 text can be quoted. The message gives only the byte's
    // code, never the text.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return "it holds a control character (code " + std::to_string(static_cast<unsigned char>(c)) +
             "), which no quoted identifier can hold";
    }
  }
  return {};
}

std::string QuoteIdentifier(std::string_view text) {
  const std::string problem = QuotedIdentifierProblem(text);
  if (!problem.empty()) throw DbError("Cannot quote the identifier: " + problem);
  // No escaping is needed: the check above has already ruled out any '"' inside.
  return "\"" + std::string(text) + "\"";
}

}  // namespace r08::db
