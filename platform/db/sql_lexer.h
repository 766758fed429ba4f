// A tokenizer for Oracle-dialect SQL that knows literals, quoted names, comments and :name
// markers, so rewriting never touches text inside literals or comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace r08::db {

enum class TokenKind { Space, Comment, Word, QuotedName, String, Number, Marker, Symbol };

struct Token {
  TokenKind kind;
  std::string text;  // exactly as in the statement
  std::size_t offset;
};

// Raises DbError on an unterminated literal, quoted name or comment.
std::vector<Token> Tokenize(std::string_view sql);

// Marker names (without the colon) in order of appearance, duplicates kept.
std::vector<std::string> MarkerNames(std::string_view sql);

// Replaces each :name marker with '?' and returns the names in order; literals, quoted names
// and comments are left alone.
std::string MarkersToPositional(std::string_view sql, std::vector<std::string>* names);

// Why `text` cannot be written as an Oracle quoted identifier ("..."), the form a password
// needs when it starts with a digit or holds punctuation; empty when it can. A quoted
// identifier is never empty and holds neither a double quote nor a control character (NUL,
// line breaks). The text itself is never part of the answer: it may be a secret.
std::string QuotedIdentifierProblem(std::string_view text);
// `text` in double quotes; raises DbError with the problem when it cannot be quoted.
std::string QuoteIdentifier(std::string_view text);

}  // namespace r08::db
