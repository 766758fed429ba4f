// Connection: hooks around the backend's open, statement execution and the masked trace.
#include "platform/db/connection.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/db/sql_lexer.h"

namespace r08::db {
namespace {

constexpr const char* kMask = "********";

// Masks what follows IDENTIFIED BY (outside literals and comments): it is always a password,
// quoted or not, whatever characters it holds. Everything from the first token after BY to the
// end of that token's line goes, so a password the tokenizer splits (1ABC, abc-def, a--b) never
// shows in part. When the statement cannot be tokenized (an unterminated quote may be in the
// password itself), everything after the first IDENTIFIED BY goes.
std::string MaskIdentifiedBy(const std::string& sql) {
  auto line_end = [&](std::size_t from) {
    std::size_t end = sql.find_first_of("\r\n", from);
    return end == std::string::npos ? sql.size() : end;
  };
  std::vector<Token> tokens;
  try {
    tokens = Tokenize(sql);
  } catch (const DbError&) {
    std::string upper = sql;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (std::size_t at = upper.find("IDENTIFIED"); at != std::string::npos; at = upper.find("IDENTIFIED", at + 1)) {
      std::size_t by = upper.find_first_not_of(" \t\r\n", at + 10);
      if (by == std::string::npos || upper.compare(by, 2, "BY") != 0) continue;
      std::size_t from = upper.find_first_not_of(" \t\r\n", by + 2);
      return from == std::string::npos ? sql : sql.substr(0, from) + kMask;
    }
    return sql;
  }
  std::string out;
  std::size_t copied = 0;  // sql[0, copied) is decided
  int state = 0;           // 0: nothing, 1: saw IDENTIFIED, 2: saw IDENTIFIED BY
  for (const Token& t : tokens) {
    if (t.offset < copied || t.kind == TokenKind::Space) continue;
    if (state == 2) {
      const std::size_t end = std::max(line_end(t.offset + t.text.size()), t.offset + t.text.size());
      out += sql.substr(copied, t.offset - copied) + kMask;
      copied = end;
      state = 0;
      continue;
    }
    if (t.kind == TokenKind::Comment) continue;
    state = SameName(t.text, "IDENTIFIED") ? 1 : (state == 1 && SameName(t.text, "BY")) ? 2 : 0;
  }
  return out + sql.substr(copied);
}

}  // namespace

std::string EscapeTraceText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F: terminals read some of them as controls (CSI, NEL).
      const auto low = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[low >> 4];
      out += kHex[low & 0xF];
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // U+2028 and U+2029, the line and paragraph separators.
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void FileTrace::Record(const std::string& text) {
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  out << text;
}

Connection::~Connection() {
  try {
    Close();
  } catch (...) {
  }
}

void Connection::AddSecret(std::string secret) {
  if (!secret.empty() &&
      std::find(secrets_.begin(), secrets_.end(), secret) == secrets_.end()) {
    secrets_.push_back(std::move(secret));
  }
}

std::string Connection::Mask(std::string text) const {
  for (const std::string& secret : secrets_) {
    std::size_t pos = 0;
    while ((pos = text.find(secret, pos)) != std::string::npos) {
      text.replace(pos, secret.size(), kMask);
      pos += std::char_traits<char>::length(kMask);
    }
  }
  return text;
}

void Connection::Open() {
  if (Connected() && lost_.empty()) return;
  if (!lost_.empty()) Close();
  if (before_connect_) before_connect_(*this);
  if (!factory_) throw DbError("No database backend configured for connection " + name_);
  std::unique_ptr<Backend> backend = factory_(params_);
  AddSecret(params_.Get("Password"));
  backend->Open(params_);
  backend_ = std::move(backend);
  try {
    if (after_connect_) after_connect_(*this);
  } catch (...) {
    // A session whose set-up failed is not usable: leave the connection closed.
    backend_->Close();
    backend_.reset();
    lost_.clear();
    throw;
  }
}

void Connection::Close() {
  lost_.clear();
  if (backend_) {
    backend_->Close();
    backend_.reset();
  }
}

bool IsSessionLost(const DbError& error) {
  if (error.session_lost()) return true;
  // The server's codes for a session that is gone: end-of-file on the channel, not connected,
  // connection lost, killed, logged off, instance shut down or starting, network failures.
  static const int kLost[] = {28,    1012,  1033,  1034,  1089,  1090,  1092,  2396,  3113,  3114,
                              3135,  12152, 12153, 12537, 12541, 12543, 12547, 12560, 12570, 12571, 12583};
  // The code the error carries, or the one its text starts with ("ORA-03113: ...").
  const int native = error.native_code() != 0 ? error.native_code()
                     : std::string_view(error.what()).rfind("ORA-", 0) == 0 ? std::atoi(error.what() + 4)
                                                                            : 0;
  for (int code : kLost) {
    if (native == code) return true;
  }
  // ODBC's connection classes: 08S01 link failure, 08003 not open, 08007 lost during commit.
  const std::string text = error.what();
  return Contains(text, "[08S01]") || Contains(text, "[08003]") || Contains(text, "[08007]");
}

Connection::Command::Command(Connection& connection) : connection_(connection) {
  if (connection_.commands_ == 0 && !connection_.lost_.empty() && !connection_.reopening_) connection_.Reopen();
  ++connection_.commands_;
}

Connection::Command::~Command() { --connection_.commands_; }

void Connection::BeforeStatement() {
  if (lost_.empty() || reopening_) return;
  if (commands_ == 0) {
    Reopen();
    return;
  }
  throw DbError("ORA-03114: not connected to ORACLE (the session was lost: " + lost_ +
                    "; the next command reopens it)",
                3114, true);
}

void Connection::AfterFailure(const DbError& error) {
  if (reopening_ || !lost_.empty() || !IsSessionLost(error)) return;
  lost_ = Abbreviated(error.what(), 300);
  TraceNote("The session was lost: " + lost_ +
            "\nThe next command reopens it with the saved settings; the failed statement is not run again.");
}

void Connection::Reopen() {
  const std::string cause = lost_;
  TraceNote("Reopening the session lost earlier (" + cause +
            ") with the saved settings: role, national-language parameters and company again");
  if (backend_) {
    backend_->Close();
    backend_.reset();
  }
  lost_.clear();
  reopening_ = true;
  try {
    Open();
  } catch (const DbError& e) {
    reopening_ = false;
    lost_ = cause;
    TraceNote(std::string("The session could not be reopened: ") + e.what());
    throw DbError(std::string("The connection to the database was lost and could not be reopened: ") + e.what(),
                  e.native_code(), true);
  } catch (...) {
    reopening_ = false;
    lost_ = cause;
    throw;
  }
  reopening_ = false;
  TraceNote("Session reopened");
}

std::string Connection::MaskedTrace(const std::string& sql, const std::vector<BoundParam>& params) const {
  // Known secrets first, while they are whole; then whatever follows IDENTIFIED BY.
  std::string text = "-- " + FormatPattern(NowLocal(), "yyyy-mm-dd hh:nn:ss") + "\n" + MaskIdentifiedBy(Mask(sql)) + "\n";
  for (const BoundParam& p : params) {
    text += "   :" + p.name + " = " + EscapeTraceText(Mask(p.value.ToDisplay())) + " (" + VarTypeName(p.value.type()) +
            ")\n";
  }
  return text;
}

void Connection::TraceNote(const std::string& text) {
  if (!trace_) return;
  std::string note = "-- " + FormatPattern(NowLocal(), "yyyy-mm-dd hh:nn:ss") + "\n";
  for (const std::string& line : SplitLines(Mask(text))) note += "-- " + EscapeTraceText(line) + "\n";
  try {
    trace_->Record(note);
  } catch (...) {
    // A trace that cannot be written must not stop the caller.
  }
}

void Backend::ExecuteBatch(const std::string& sql, const std::vector<std::vector<BoundParam>>& sets,
                           std::vector<std::string>* errors) {
  if (errors) errors->assign(sets.size(), std::string());
  std::optional<DbError> first;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    try {
      Execute(sql, sets[i]);
    } catch (const DbError& e) {
      if (errors) (*errors)[i] = e.what();
      if (!first) first = e;
    }
  }
  if (first && !errors) throw *first;
}

std::string Connection::StartStatement(const std::vector<std::string>& sql_lines) {
  BeforeStatement();
  if (!Connected()) throw DbError("Connection " + name_ + " is not open");
  std::string sql;
  for (std::size_t i = 0; i < sql_lines.size(); ++i) {
    if (i) sql += "\n";
    sql += sql_lines[i];
  }
  return sql;
}

template <class MakeText>
void Connection::RecordTrace(MakeText&& make_text) {
  if (!trace_) return;
  try {
    trace_->Record(make_text());
  } catch (...) {
    // A trace that cannot be written must not stop the statement.
  }
}

void Connection::ExecuteBatch(const std::vector<std::string>& sql_lines,
                              const std::vector<std::vector<BoundParam>>& sets, std::vector<std::string>* errors) {
  const std::string sql = StartStatement(sql_lines);
  RecordTrace([&] {
    std::string text = MaskedTrace(sql, {});
    for (std::size_t i = 0; i < sets.size(); ++i) {
      text += "   [" + std::to_string(i + 1) + "]";
      for (const BoundParam& p : sets[i]) {
        text += " :" + p.name + " = " + EscapeTraceText(Mask(p.value.ToDisplay())) + " (" +
                VarTypeName(p.value.type()) + ")";
      }
      text += "\n";
    }
    return text;
  });
  try {
    backend_->ExecuteBatch(sql, sets, errors);
  } catch (const DbError& e) {
    AfterFailure(e);
    throw;
  }
  // Failures kept per set count too (their server code leads their text).
  if (errors) {
    for (const std::string& error : *errors) {
      if (!error.empty()) AfterFailure(DbError(error));
    }
  }
}

void Backend::BeginReadOnly() {
  throw DbError("This database engine has no read-only transaction: the report cannot read one snapshot");
}

void Backend::EndReadOnly(bool) {}

void Connection::BeginReadOnly() {
  if (!Connected()) throw DbError("Connection " + name_ + " is not open");
  if (trace_) {
    try {
      trace_->Record(MaskedTrace("SET TRANSACTION READ ONLY", {}));
    } catch (...) {
    }
  }
  backend_->BeginReadOnly();
}

void Connection::EndReadOnly(bool commit) {
  if (!Connected()) throw DbError("Connection " + name_ + " is not open");
  if (trace_) {
    try {
      trace_->Record(MaskedTrace(commit ? "COMMIT" : "ROLLBACK", {}));
    } catch (...) {
    }
  }
  backend_->EndReadOnly(commit);
}

ReadOnlyTransaction::ReadOnlyTransaction(Connection& connection) : connection_(connection) {
  connection_.BeginReadOnly();
}

ReadOnlyTransaction::~ReadOnlyTransaction() {
  if (!open_) return;
  try {
    connection_.EndReadOnly(false);
  } catch (const std::exception& e) {
    connection_.TraceNote(std::string("The read-only transaction could not be rolled back: ") + e.what());
  } catch (...) {
  }
}

void ReadOnlyTransaction::Commit() {
  open_ = false;
  connection_.EndReadOnly(true);
}

RowSet Connection::Execute(const std::vector<std::string>& sql_lines, const std::vector<BoundParam>& params) {
  const std::string sql = StartStatement(sql_lines);
  RecordTrace([&] { return MaskedTrace(sql, params); });
  try {
    return backend_->Execute(sql, params);
  } catch (const DbError& e) {
    AfterFailure(e);
    throw;
  }
}

}  // namespace r08::db
