// The global data module: connections, session set-up, company context and the text log.
#include "data/global_library.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "data/connection_settings.h"
#include "data/platform_services.h"
#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/db/odbc/odbc_backend.h"
#include "platform/db/query.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/sqlite/sqlite_backend.h"

namespace r08::data {

// Null until something assigns the module's instance; MainConnection in the shared routines raises
// before running any statement while it is null.
TGlobal_Library* Global_Library = nullptr;
// The ":empresa" parameter is bound as a float by RunSetEmpresa, so a company code such as 12
// reaches the server as 12.0.
const char* const kSetEmpresaSql = "BEGIN TARVO.PKG_TARVO.SET_EMPRESA(:empresa); END;";

namespace {

// The path is built from char8_t, so std::filesystem reads the bytes as UTF-8 and not in the
// narrow native encoding; on Windows that encoding is the ANSI code page.
std::filesystem::path PathFromUtf8(const std::string& s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// SetSQL replaces whatever text the query held, so the caller's statement object can be reused
// after this call.
void RunSetEmpresa(db::Query& query, double company) {
  query.SetSQL({kSetEmpresaSql});
  query.ParamByName("empresa").AsFloat(company);
  query.ExecSQL();
}

}  // namespace

// The hooks are installed before Configure runs. The default settings leave the role password
// empty, so DBXConnection refuses to connect until Configure is called again with a password.
// FormCreate runs last and leaves the second connection closed.
TGlobal_Library::TGlobal_Library() : clock(NowLocal), program_folder(ProgramFolder) {
  DBXConnection.Params().Set("DriverID", "Ora");
  SQLconectionThreads.Params().Set("DriverID", "Ora");
  DBXConnection.SetAfterConnect([this](db::Connection& c) { DBXConnectionAfterConnect(c); });
  SQLconectionThreads.SetBeforeConnect([this](db::Connection& c) { SQLconectionThreadsBeforeConnect(c); });
  Configure(ModuleSettings{});
  FormCreate();
}

void TGlobal_Library::Configure(const ModuleSettings& settings) {
  role_password_ = settings.role_password;
  DBXConnection.AddSecret(role_password_);
  SQLconectionThreads.AddSecret(role_password_);
  if (settings.backend == "odbc") {
    // An empty setting leaves any ODBC parameter set by an earlier Configure in place, because
    // nothing removes it here.
    const std::string connection = settings.odbc_connection;
    const std::string driver = settings.odbc_driver;
    SetBackendFactory([](const db::ParamList&) -> std::unique_ptr<db::Backend> {
      return std::make_unique<db::OdbcBackend>();
    });
    for (db::Connection* c : {&DBXConnection, &SQLconectionThreads}) {
      if (!connection.empty()) c->Params().Set("ODBC CONNECTION", connection);
      if (!driver.empty()) c->Params().Set("ODBC DRIVER", driver);
    }
  } else {
    // The server the embedded engine plays is the composition root's choice, not ours.
    SetBackendFactory([](const db::ParamList&) -> std::unique_ptr<db::Backend> {
      // The registered server is looked up each time the factory runs, which is at connect and not
      // at Configure. Registration may therefore follow Configure, as long as it comes before the
      // first connect.
      db::sqlite::SessionSetup server = db::sqlite::EmbeddedServer();
      if (!server) {
        throw db::DbError("The embedded database engine has no server registered: the program that loads "
                          "the module must register one before the first connect");
      }
      return std::make_unique<db::sqlite::SqliteBackend>(std::move(server));
    });
    for (db::Connection* c : {&DBXConnection, &SQLconectionThreads}) {
      // std::to_string writes -3 hours as "-3.000000". A zero offset removes the parameter, so an
      // offset from an earlier Configure does not linger.
      if (settings.server_clock_offset_hours != 0) {
        c->Params().Set(db::sqlite::kClockOffsetParam, std::to_string(settings.server_clock_offset_hours));
      } else {
        c->Params().Remove(db::sqlite::kClockOffsetParam);
      }
    }
  }
  // Both connections share one trace object. An empty trace_path sets a null trace, which also
  // drops a trace set by an earlier Configure.
  std::shared_ptr<db::StatementTrace> trace;
  if (!settings.trace_path.empty()) trace = std::make_shared<db::FileTrace>(settings.trace_path);
  DBXConnection.SetTrace(trace);
  SQLconectionThreads.SetTrace(trace);
}

void TGlobal_Library::SetBackendFactory(db::BackendFactory factory) {
  DBXConnection.SetBackendFactory(factory);
  SQLconectionThreads.SetBackendFactory(factory);
}

void TGlobal_Library::FormCreate() { SQLconectionThreads.Close(); }

// The order is role, then NLS parameters, then company. A missing or unquotable password is
// refused before any statement reaches the server.
void TGlobal_Library::DBXConnectionAfterConnect(db::Connection& sender) {
  // One statement object for the three set-up statements, released also on failure.
  if (role_password_.empty()) {
    throw db::DbError("The role password is not configured: set it in the module's settings");
  }
  // Quoted, so that a password starting with a digit or holding punctuation reaches the server
  // whole; one that cannot be quoted is refused before anything is sent.
  const std::string problem = db::QuotedIdentifierProblem(role_password_);
  if (!problem.empty()) throw db::DbError("The role password cannot be used: " + problem);
  db::Query query(sender);
  query.SetSQL({"SET ROLE TARVO_USER IDENTIFIED BY " + db::QuoteIdentifier(role_password_)});
  query.ExecSQL();
  query.SetSQL({"BEGIN TARVO.SET_NLS_PARAMETERS; END;"});
  query.ExecSQL();
  // A session reopened after it was lost gets the company the host set last, not the default.
  if (!sender.Reopening()) empresa_.reset();
  // For example, "DEFAULT COMPANY" = " 12 " gives company 12. An empty or non-numeric value gives
  // 0.
  RunSetEmpresa(query, empresa_ ? *empresa_
                                : CompanyFromText(sender.Params().Get("DEFAULT COMPANY"), DecimalSeparator()));
}

void TGlobal_Library::SQLconectionThreadsBeforeConnect(db::Connection& sender) {
  // The whole parameter list is replaced by the main connection's on every connect, so any
  // parameter set only on this connection is lost. EnableBCD is then overridden to False.
  sender.Params() = DBXConnection.Params();
  sender.Params().Set("EnableBCD", "False");
}

void TGlobal_Library::SetEmpresa(double codigo_empresa) {
  db::Query query(DBXConnection);
  RunSetEmpresa(query, codigo_empresa);
  // The company is remembered only after ExecSQL succeeds. If the call raises, the earlier company
  // is still the one used on reopen.
  empresa_ = codigo_empresa;
}

void TGlobal_Library::SaveLog(const std::string& msg, const std::string& Nome) {
  // The clock is read once, so the file's date and the line's timestamp agree even when the call
  // straddles midnight.
  const double now = clock();
  const std::string folder = program_folder() + "LogPDV" + PathSeparator();
  std::error_code ec;
  std::filesystem::create_directories(PathFromUtf8(folder), ec);
  // If the folder cannot be created, the message is dropped silently. Failing to open or write the
  // file, by contrast, raises.
  if (ec || !std::filesystem::is_directory(PathFromUtf8(folder), ec)) return;

  // This gives one file per day per name: the name, or "Notificacoes_" when none is given,
  // followed by the six-digit yymmdd date.
  const std::string file = folder + (Nome.empty() ? "Notificacoes_" : Nome) + FormatPattern(now, "yymmdd") + ".txt";
  std::string text;
  // Markers are written without a timestamp, and an end marker adds a blank line. A message
  // containing both words takes the INICIO branch.
  if (Contains(msg, "INICIO")) {
    text = msg + "\r\n";
  } else if (Contains(msg, "FIM")) {
    text = msg + "\r\n\r\n";
  } else {
    text = FormatPattern(now, "dd/mm/yyyy hh:nn:ss") + " - " + msg + "\r\n";
  }
  // Binary mode keeps "\r\n" as written, and app appends to the day's file.
  std::ofstream out(PathFromUtf8(file), std::ios::binary | std::ios::app);
  if (!out) throw std::runtime_error("I/O error: cannot open log file " + file);
  const std::string ansi = ToAnsi(text);
  out.write(ansi.data(), static_cast<std::streamsize>(ansi.size()));
  out.close();
  // close flushes the stream, so checking after it also catches a failed write.
  if (!out) throw std::runtime_error("I/O error: cannot write log file " + file);
}

}  // namespace r08::data
