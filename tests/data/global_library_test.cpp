// The global data module against the embedded suite: the session set-up in order, the company,
// failures that leave the connection closed, the second connection's parameter copy.
#include <gtest/gtest.h>

#include <map>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "suite/suite_server.h"
#include "tests/support/temp_suite.h"

namespace r08::data {
namespace {

// Collects each statement text the connection reports, in order. All joins them so one search can
// show that a secret appears nowhere in the whole trace.
class RecordingTrace : public db::StatementTrace {
 public:
  void Record(const std::string& text) override { entries.push_back(text); }
  std::vector<std::string> entries;
  std::string All() const {
    std::string all;
    for (const std::string& e : entries) all += e;
    return all;
  }
};

// Fails the n-th statement it runs (1-based); counts all of them.
class FailingBackend : public db::Backend {
 public:
  // Wraps the real suite backend. The counter belongs to the test, so it outlives the backend the
  // connection discards on failure.
  FailingBackend(int fail_at, int* counter) : inner_(suite::MakeSuiteBackend()), fail_at_(fail_at), counter_(counter) {}
  void Open(const db::ParamList& p) override { inner_->Open(p); }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  db::RowSet Execute(const std::string& sql, const std::vector<db::BoundParam>& params) override {
    // The pre-increment counts the failing call too and makes the position 1-based: with fail_at_
    // 2 the first statement reaches the inner backend and the second throws before it.
    if (++*counter_ == fail_at_) throw db::DbError("ORA-03113: end-of-file on communication channel");
    return inner_->Execute(sql, params);
  }

 private:
  std::unique_ptr<db::Backend> inner_;
  int fail_at_;
  int* counter_;
};

// Configures a library with the temporary suite's role password and records the main connection's
// statements. Each test then fills the parameters through Settings and opens.
class GlobalLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleSettings settings;
    settings.role_password = suite_.role_password;
    library_.Configure(settings);
    trace_ = std::make_shared<RecordingTrace>();
    library_.DBXConnection.SetTrace(trace_);
  }
  // Only the extra lines vary between tests; server, user and password always come from the
  // temporary suite.
  void Settings(const std::string& extra) {
    ApplyConnectionSettings(ParseConnectionSettings("SERVER NAME=" + suite_.path + "\r\nUSER NAME=" + suite_.user +
                                                    "\r\nPASSWORD=" + suite_.password + "\r\n" + extra),
                            library_.DBXConnection.Params());
  }
  // Asks the server package which company the session holds, so it needs an open session with the
  // role enabled.
  double Company() {
    db::Query q(library_.DBXConnection);
    q.SetSQL({"SELECT TARVO.PKG_TARVO.GET_EMPRESA FROM DUAL"});
    q.Open();
    return q.Fields(0).AsFloat();
  }

  testing::TempSuite suite_;
  TGlobal_Library library_;
  std::shared_ptr<RecordingTrace> trace_;
};

// Set-up runs as role, then NLS, then company, with the company bind shown as ":empresa = 2
// (Double)". Neither the role password nor the user password occurs anywhere in the trace.
TEST_F(GlobalLibraryTest, AfterConnectRunsRoleNlsAndCompanyInOrderWithSecretsMasked) {
  Settings("DEFAULT COMPANY=2\r\n");
  library_.DBXConnection.Open();
  ASSERT_EQ(trace_->entries.size(), 3u);
  EXPECT_NE(trace_->entries[0].find("SET ROLE TARVO_USER IDENTIFIED BY ********"), std::string::npos);
  EXPECT_NE(trace_->entries[1].find("BEGIN TARVO.SET_NLS_PARAMETERS; END;"), std::string::npos);
  EXPECT_NE(trace_->entries[2].find("BEGIN TARVO.PKG_TARVO.SET_EMPRESA(:empresa); END;\n   :empresa = 2 (Double)"),
            std::string::npos);
  EXPECT_EQ(trace_->All().find(suite_.role_password), std::string::npos);
  EXPECT_EQ(trace_->All().find(suite_.password), std::string::npos);
  EXPECT_DOUBLE_EQ(Company(), 2);
}

// Closes and reopens for each case so every case gets its own set-up. A missing, empty or
// non-numeric company all leave the session on company 0.
TEST_F(GlobalLibraryTest, CompanyFromTheSettings) {
  struct Case {
    const char* line;
    double company;
  } cases[] = {{"", 0}, {"DEFAULT COMPANY=\r\n", 0}, {"DEFAULT COMPANY=1\r\n", 1}, {"DEFAULT COMPANY=doze\r\n", 0}};
  for (const Case& c : cases) {
    library_.DBXConnection.Close();
    Settings(c.line);
    library_.DBXConnection.Open();
    EXPECT_DOUBLE_EQ(Company(), c.company) << c.line;
  }
}

// The server refuses company 77 and its error reaches the caller as DbError. The session keeps
// company 2 and accepts a later change.
TEST_F(GlobalLibraryTest, SetEmpresaChangesTheCompanyAndPassesServerErrorsOn) {
  Settings("DEFAULT COMPANY=1\r\n");
  library_.DBXConnection.Open();
  library_.SetEmpresa(2);
  EXPECT_DOUBLE_EQ(Company(), 2);
  EXPECT_THROW(library_.SetEmpresa(77), db::DbError);
  EXPECT_DOUBLE_EQ(Company(), 2);
  library_.SetEmpresa(1);  // the connection is still usable
  EXPECT_DOUBLE_EQ(Company(), 1);
}

// A refused login throws and leaves Connected false. The same library then opens once correct
// parameters are applied.
TEST_F(GlobalLibraryTest, WrongPasswordLeavesTheConnectionClosedAndARetryWorks) {
  ApplyConnectionSettings(ParseConnectionSettings("SERVER NAME=" + suite_.path + "\r\nUSER NAME=" + suite_.user +
                                                  "\r\nPASSWORD=wrong\r\n"),
                          library_.DBXConnection.Params());
  EXPECT_THROW(library_.DBXConnection.Open(), db::DbError);
  EXPECT_FALSE(library_.DBXConnection.Connected());
  Settings("");
  library_.DBXConnection.Open();
  EXPECT_TRUE(library_.DBXConnection.Connected());
}

// Fails each of the three set-up statements in turn: 1 role, 2 NLS, 3 company. An execution count
// equal to fail_at shows that nothing ran after the failure. The factory lambda captures fail_at
// and executed by reference and is called during Open inside the same iteration.
TEST_F(GlobalLibraryTest, AFailingSetUpStatementStopsTheRestAndLeavesTheConnectionClosed) {
  for (int fail_at = 1; fail_at <= 3; ++fail_at) {
    int executed = 0;
    library_.SetBackendFactory([&](const db::ParamList&) { return std::make_unique<FailingBackend>(fail_at, &executed); });
    Settings("");
    EXPECT_THROW(library_.DBXConnection.Open(), db::DbError) << fail_at;
    EXPECT_EQ(executed, fail_at);  // nothing ran after the failing statement
    EXPECT_FALSE(library_.DBXConnection.Connected());
  }
}

// A library that was never configured has no role password. Open refuses with an error saying so
// and stays closed.
TEST_F(GlobalLibraryTest, MissingRolePasswordIsAClearError) {
  TGlobal_Library library;
  ApplyConnectionSettings(ParseConnectionSettings("SERVER NAME=" + suite_.path + "\r\nUSER NAME=" + suite_.user +
                                                  "\r\nPASSWORD=" + suite_.password),
                          library.DBXConnection.Params());
  try {
    library.DBXConnection.Open();
    ADD_FAILURE() << "connected without a role password";
  } catch (const db::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("role password is not configured"), std::string::npos);
  }
  EXPECT_FALSE(library.DBXConnection.Connected());
}

// Role passwords the deployment may hold: upper-case letters and digits in any order (a digit
// first was once sent unquoted, which the server refuses), and punctuation. Each connects, and
// the trace shows the statement with the password masked whole.
TEST(GlobalLibraryRolePassword, AnyQuotablePasswordEnablesTheRoleAndStaysOutOfTheTrace) {
  // The passwords cover a leading digit, lower case, blanks, SQL comment and terminator
  // characters, a single quote and non-ASCII letters. Each iteration builds its own suite from
  // that string, so only that password enables the role.
  for (const std::string& role : std::vector<std::string>{"1QJJY1R40WEOZGCDTK3S02OD0UVEI", "9ABCDEFGHIJKLMNOPQRSTUVWXYZ01",
                                                          "abc-def", "p@ss w0rd;--x/*", "Ção'1.2,3"}) {
    testing::TempSuite suite(role);
    TGlobal_Library library;
    ModuleSettings settings;
    settings.role_password = role;
    library.Configure(settings);
    auto trace = std::make_shared<RecordingTrace>();
    library.DBXConnection.SetTrace(trace);
    ApplyConnectionSettings(ParseConnectionSettings("SERVER NAME=" + suite.path + "\r\nUSER NAME=" + suite.user +
                                                    "\r\nPASSWORD=" + suite.password + "\r\n"),
                            library.DBXConnection.Params());
    ASSERT_NO_THROW(library.DBXConnection.Open()) << role;
    EXPECT_TRUE(library.DBXConnection.Connected()) << role;
    ASSERT_EQ(trace->entries.size(), 3u) << role;
    const std::string& first = trace->entries[0];
    // The first trace entry carries a header line. Everything after its first newline must be
    // exactly the masked statement, so the password is hidden whole and not in part.
    EXPECT_EQ(first.substr(first.find('\n') + 1), "SET ROLE TARVO_USER IDENTIFIED BY ********\n") << role;
    EXPECT_EQ(trace->All().find(role), std::string::npos) << role;
  }
}

TEST(GlobalLibraryRolePassword, AnUnquotablePasswordIsRefusedBeforeAnythingIsSent) {
  testing::TempSuite suite;
  // A double quote or a line break cannot be placed in the quoted statement. Open refuses before
  // the trace records anything, and the message never contains the password.
  for (const std::string& role : std::vector<std::string>{"AB\"CD", "ABC\nDEF"}) {
    TGlobal_Library library;
    ModuleSettings settings;
    settings.role_password = role;
    library.Configure(settings);
    auto trace = std::make_shared<RecordingTrace>();
    library.DBXConnection.SetTrace(trace);
    ApplyConnectionSettings(ParseConnectionSettings("SERVER NAME=" + suite.path + "\r\nUSER NAME=" + suite.user +
                                                    "\r\nPASSWORD=" + suite.password + "\r\n"),
                            library.DBXConnection.Params());
    try {
      library.DBXConnection.Open();
      ADD_FAILURE() << "connected with an unquotable role password";
    } catch (const db::DbError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("role password cannot be used"), std::string::npos) << message;
      EXPECT_EQ(message.find(role), std::string::npos) << message;
    }
    EXPECT_TRUE(trace->entries.empty());
    EXPECT_FALSE(library.DBXConnection.Connected());
  }
}

// The data module does not know the embedded suite: its embedded connections play the server
// that the composition root registered, and without one they are refused, clearly.
TEST_F(GlobalLibraryTest, TheEmbeddedBackendPlaysTheRegisteredServer) {
  // Restore puts back the server that was registered before the test when it goes out of scope,
  // even when an assertion returns early, so later tests still find it.
  struct Restore {
    db::sqlite::SessionSetup saved = db::sqlite::EmbeddedServer();
    ~Restore() { db::sqlite::RegisterEmbeddedServer(saved); }
  } restore;
  ASSERT_TRUE(restore.saved);
  int setups = 0;
  // Wraps the saved server to count session set-ups while still delegating to it.
  db::sqlite::RegisterEmbeddedServer([&](db::sqlite::SqliteBackend& backend, const db::ParamList& params) {
    ++setups;
    restore.saved(backend, params);
  });
  Settings("");
  library_.DBXConnection.Open();
  EXPECT_EQ(setups, 1);
  library_.DBXConnection.Close();

  // An empty function leaves no server registered. Opening then fails with "no server registered"
  // instead of connecting.
  db::sqlite::RegisterEmbeddedServer({});
  try {
    library_.DBXConnection.Open();
    ADD_FAILURE() << "connected without a server";
  } catch (const db::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("no server registered"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(library_.DBXConnection.Connected());
}

// Opening the second connection replaces its parameters with a copy of the main one's. The
// leftover key disappears, while DriverID, EnableBCD and the company line are present.
TEST_F(GlobalLibraryTest, SecondConnectionCopiesTheParametersBeforeConnecting) {
  Settings("DEFAULT COMPANY=2\r\n");
  library_.SQLconectionThreads.Params().Set("Leftover", "x");
  library_.SQLconectionThreads.Open();
  const db::ParamList& p = library_.SQLconectionThreads.Params();
  EXPECT_EQ(p.Get("Database"), suite_.path);
  EXPECT_EQ(p.Get("DEFAULT COMPANY"), "2");
  EXPECT_EQ(p.Get("DriverID"), "Ora");
  EXPECT_EQ(p.Get("EnableBCD"), "False");
  EXPECT_FALSE(p.Has("Leftover"));
  // No session set-up runs on it: the role is not enabled there.
  db::Query q(library_.SQLconectionThreads);
  q.SetSQL({"SELECT COUNT(*) FROM TARVO_FIS.EMPRESA"});
  EXPECT_THROW(q.Open(), db::DbError);
}

}  // namespace
}  // namespace r08::data

namespace r08::data {
namespace {

// A server whose connection drops: once `drop` is set, every statement of this session fails with
// `error` (a new session works). Counts how often each statement text reached it.
struct DroppingServer {
  // Each case overwrites this error. Some cases pass a numeric code as the second argument and one
  // gives only the text.
  db::DbError error{"ORA-03113: end-of-file on communication channel", 3113};
  bool drop = false;
  int sessions = 0;
  std::map<std::string, int> runs;
};

// Each Open takes the next session number from the shared server. A backend can then tell whether
// it is the session that was current when drop was set.
class DroppingBackend : public db::Backend {
 public:
  explicit DroppingBackend(DroppingServer& server) : inner_(suite::MakeSuiteBackend()), server_(server) {}
  void Open(const db::ParamList& p) override {
    inner_->Open(p);
    ++server_.sessions;
    session_ = server_.sessions;
  }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  db::RowSet Execute(const std::string& sql, const std::vector<db::BoundParam>& params) override {
    // Counts attempts, failed ones included, so an insert count of 1 proves the write was not sent
    // again.
    ++server_.runs[sql];
    // The first statement after drop is set marks this session as dropped. From then on every
    // statement in it throws, even after drop is cleared, while a newer session runs normally.
    if (server_.drop && session_ == server_.sessions && dropped_session_ == 0) dropped_session_ = session_;
    if (dropped_session_ == session_) throw server_.error;
    return inner_->Execute(sql, params);
  }

 private:
  std::unique_ptr<db::Backend> inner_;
  DroppingServer& server_;
  int session_ = 0, dropped_session_ = 0;
};

// Per the cases, a lost session is recognised by ORA-03113, 03114, 03135 or 12537, whether as a
// code or only in the text, and by an ODBC 08S01 link failure. A missing table or a lock error
// leaves the session in place.
TEST_F(GlobalLibraryTest, ALostSessionIsReopenedByTheNextCommandWithTheCompanyLastSetAndNoWriteRunsTwice) {
  struct Case {
    const char* name;
    db::DbError error;
    bool lost;
  };
  const Case cases[] = {
      {"end-of-file", db::DbError("ORA-03113: end-of-file on communication channel", 3113), true},
      {"not connected", db::DbError("ORA-03114: not connected to ORACLE", 3114), true},
      {"connection lost contact", db::DbError("ORA-03135: connection lost contact", 3135), true},
      {"TNS packet", db::DbError("ORA-12537: TNS:connection closed", 12537), true},
      {"code in the text only", db::DbError("ORA-03113: end-of-file on communication channel"), true},
      {"ODBC link failure", db::DbError("[08S01] [Oracle][ODBC]Communication link failure."), true},
      {"missing table", db::DbError("ORA-00942: table or view does not exist", 942), false},
      {"lock", db::DbError("ORA-00054: resource busy and acquire with NOWAIT specified", 54), false},
  };
  const std::string insert = "INSERT INTO TARVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:CHAVE, :NUMERO)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DroppingServer server;
    server.error = c.error;
    library_.SetBackendFactory(
        [&](const db::ParamList&) -> std::unique_ptr<db::Backend> { return std::make_unique<DroppingBackend>(server); });
    // Opening with company 1 and then calling SetEmpresa(2) makes the company set last differ from
    // the settings, so a reopen must replay 2.
    library_.DBXConnection.Close();
    Settings("DEFAULT COMPANY=1");
    library_.DBXConnection.Open();
    library_.SetEmpresa(2);
    trace_->entries.clear();

    // A command writes a filter row; the session drops under it.
    server.drop = true;
    {
      // The Command scope marks one host command. A lost session is only reopened when the next
      // command begins.
      db::Connection::Command command(library_.DBXConnection);
      db::Query q(library_.DBXConnection);
      q.SetSQL({insert});
      q.ParamByName("CHAVE").AsInteger(1);
      q.ParamByName("NUMERO").AsInteger(101);
      EXPECT_THROW(q.ExecSQL(), db::DbError);
      // Inside the same command the session is not reopened: the rows it wrote would be gone.
      if (c.lost) {
        try {
          Company();
          ADD_FAILURE() << "a statement ran on a lost session";
        } catch (const db::DbError& e) {
          // Once the session is lost, later statements in the same command fail with ORA-03114
          // without reaching the server.
          EXPECT_NE(std::string(e.what()).find("ORA-03114"), std::string::npos) << e.what();
        }
      }
    }
    // SessionLost tells whether the failed statement's error counted as a lost connection.
    EXPECT_EQ(library_.DBXConnection.SessionLost(), c.lost);
    server.drop = false;

    // The next command: a new session with role, NLS and the company the host set last.
    if (c.lost) {
      db::Connection::Command command(library_.DBXConnection);
      EXPECT_EQ(Company(), 2);
      EXPECT_EQ(server.sessions, 2);
      const std::string trace = trace_->All();
      // Each search starts where the previous match was found. The trace must therefore show the
      // reopen note, role, NLS, company 2 and the reopened note in that order.
      const std::size_t reopening = trace.find("-- Reopening the session lost earlier (");
      ASSERT_NE(reopening, std::string::npos) << trace;
      const std::size_t role = trace.find("SET ROLE TARVO_USER IDENTIFIED BY ********", reopening);
      const std::size_t nls = trace.find("BEGIN TARVO.SET_NLS_PARAMETERS; END;", role);
      const std::size_t company = trace.find("   :empresa = 2 (Double)", nls);
      const std::size_t reopened = trace.find("-- Session reopened", company);
      EXPECT_TRUE(role != std::string::npos && nls != std::string::npos && company != std::string::npos &&
                  reopened != std::string::npos)
          << trace;
    } else {
      // Other errors keep the first session, and no reopen appears in the trace.
      EXPECT_EQ(server.sessions, 1);
      EXPECT_EQ(trace_->All().find("Reopening"), std::string::npos);
    }
    // The failed write was never sent again.
    EXPECT_EQ(server.runs[insert], 1);
  }
}

}  // namespace
}  // namespace r08::data
