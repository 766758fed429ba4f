// A database connection: a parameter list, before/after-connect hooks, a backend chosen by a
// factory, and an optional statement trace that masks secrets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/backend.h"
#include "platform/db/error.h"
#include "platform/db/param_list.h"

namespace r08::db {

// A value as the trace shows it: backslash, control characters (CR, LF, ESC, ...), the C1
// controls and the Unicode line separators as escapes (\\, \r, \n, \t, \x1B, \u0085, \u2028),
// so typed text can never make a line of its own or drive a terminal. Other text is unchanged.
std::string EscapeTraceText(std::string_view text);

// Receives each statement run on a connection, after secrets were masked.
class StatementTrace {
 public:
  virtual ~StatementTrace() = default;
  virtual void Record(const std::string& text) = 0;
};

// Appends to a UTF-8 text file, one entry per statement.
class FileTrace : public StatementTrace {
 public:
  explicit FileTrace(std::string path) : path_(std::move(path)) {}
  void Record(const std::string& text) override;

 private:
  std::string path_;
};

using BackendFactory = std::function<std::unique_ptr<Backend>(const ParamList&)>;

class Connection {
 public:
  explicit Connection(std::string name = {}) : name_(std::move(name)) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& name() const { return name_; }
  ParamList& Params() { return params_; }
  const ParamList& Params() const { return params_; }

  void SetBackendFactory(BackendFactory factory) { factory_ = std::move(factory); }
  void SetBeforeConnect(std::function<void(Connection&)> hook) { before_connect_ = std::move(hook); }
  void SetAfterConnect(std::function<void(Connection&)> hook) { after_connect_ = std::move(hook); }
  void SetTrace(std::shared_ptr<StatementTrace> trace) { trace_ = std::move(trace); }
  // Text that must never reach a trace (passwords); empty texts are ignored.
  void AddSecret(std::string secret);

  // Runs the before-connect hook, opens the backend, then the after-connect hook. When any
  // step fails the connection is left closed and the error propagates. A lost session is
  // closed first and opened anew.
  void Open();
  void Close();
  bool Connected() const { return backend_ && backend_->IsOpen(); }

  // A session heals: when a statement fails because the session is gone (the server's
  // connection lost, ORA-03113 and the like; the embedded engine's file damaged or changed under
  // it), the connection remembers it, and the next command reopens the session with the saved
  // parameters and the after-connect set-up (role, national-language parameters, company),
  // saying so in the trace. The failed statement is never run again.
  bool SessionLost() const { return !lost_.empty(); }
  // True while the after-connect hook runs for a session being reopened.
  bool Reopening() const { return reopening_; }

  // The statements of one command of the user (a window's handler): rows it writes to
  // session-private tables are read back by its later statements, so a session is never reopened
  // in the middle of one. A session lost earlier is reopened when the outermost command begins;
  // lost during one, its later statements fail at once. A statement outside any command is a
  // command of its own.
  class Command {
   public:
    explicit Command(Connection& connection);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

   private:
    Connection& connection_;
  };
  // The open session's backend, for code that measures it; nullptr before the first open.
  Backend* backend() { return backend_.get(); }

  // Runs one statement given as SQL lines (joined with line ends).
  RowSet Execute(const std::vector<std::string>& sql_lines, const std::vector<BoundParam>& params);

  // Writes a note to the trace (as comment lines, secrets masked), for what happened around
  // the statements: a failure that a window swallows, for instance. No trace, no note.
  void TraceNote(const std::string& text);

  // Runs one statement without result rows for each set of values, as the backend's
  // ExecuteBatch does; the trace gets one entry with every set.
  void ExecuteBatch(const std::vector<std::string>& sql_lines, const std::vector<std::vector<BoundParam>>& sets,
                    std::vector<std::string>* errors = nullptr);

  // A read-only transaction on the session (the server's SET TRANSACTION READ ONLY ... COMMIT),
  // traced as those statements. Prefer ReadOnlyTransaction, which ends it whatever happens.
  void BeginReadOnly();
  void EndReadOnly(bool commit);

  // The trace text of a statement, secrets masked; exposed for tests.
  std::string MaskedTrace(const std::string& sql, const std::vector<BoundParam>& params) const;

 private:
  std::string Mask(std::string text) const;
  // Before a statement: reopens a lost session between commands, refuses inside one.
  void BeforeStatement();
  // After a failed statement: remembers a lost session.
  void AfterFailure(const DbError& error);
  // The start of every statement: BeforeStatement, the open check, the lines joined into one
  // text.
  std::string StartStatement(const std::vector<std::string>& sql_lines);
  // Records the text that make_text gives in the trace, if there is one; a trace that fails
  // does not stop the statement. Used by connection.cpp only.
  template <class MakeText>
  void RecordTrace(MakeText&& make_text);
  void Reopen();

  std::string name_;
  ParamList params_;
  BackendFactory factory_;
  std::function<void(Connection&)> before_connect_, after_connect_;
  std::shared_ptr<StatementTrace> trace_;
  std::vector<std::string> secrets_;
  std::unique_ptr<Backend> backend_;
  std::string lost_;  // why the session was lost; empty while it is usable
  int commands_ = 0;
  bool reopening_ = false;
};

// One read-only transaction for a scope: begun on construction, committed by Commit, rolled
// back by the destructor when the scope is left before (an error on the way); a failure to
// roll back there only goes to the trace, so the first error is the one reported.
class ReadOnlyTransaction {
 public:
  explicit ReadOnlyTransaction(Connection& connection);
  ~ReadOnlyTransaction();
  ReadOnlyTransaction(const ReadOnlyTransaction&) = delete;
  ReadOnlyTransaction& operator=(const ReadOnlyTransaction&) = delete;
  void Commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

// True for errors that mean the session is gone: the backend said so, or the server's codes
// for a broken or closed connection (ORA-03113, 03114, 03135, 12537, ...; SQLSTATE 08xxx).
bool IsSessionLost(const DbError& error);

}  // namespace r08::db
