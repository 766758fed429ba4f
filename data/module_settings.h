// The module's deployment settings (R08Camaras.ini beside the module, or the settings file of
// a database for the r08 command): backend, ODBC connection, statement trace, role password.
#pragma once

#include <string>
#include <vector>

namespace r08::data {

struct ModuleSettings {
  std::string backend = "sqlite";  // "sqlite" (embedded suite) or "odbc"
  std::string odbc_connection;     // template with %DATABASE%, %USER%, %PASSWORD%
  std::string odbc_driver;         // used when odbc_connection is empty
  std::string trace_path;          // empty: no statement trace
  std::string role_password;       // in clear, only in memory
  // The embedded engine only: hours added to the clock of the server it plays (SYSDATE), so
  // that a test can put the server's clock away from the machine's.
  double server_clock_offset_hours = 0;
  // Printing from the report window records each page as an enhanced metafile in this folder
  // (R08-page-001.emf, ...) instead of asking for a printer: for machines without one.
  std::string print_to_folder;
};

// A parsed INI text: sections and NAME=VALUE lines; names without regard to case.
class IniText {
 public:
  explicit IniText(const std::string& utf8);
  std::string Get(const std::string& section, const std::string& name) const;
  bool Has(const std::string& section, const std::string& name) const;

 private:
  struct Entry {
    std::string section, name, value;
  };
  std::vector<Entry> entries_;
};

// Refuses a role password that the session set-up could not send: it goes to the server as a
// quoted identifier (IDENTIFIED BY "password"), which holds neither a double quote nor a control
// character. Raises std::runtime_error naming `where` it came from and why, never the password.
void CheckRolePassword(const std::string& password, const std::string& where);

// Reads [Database] Backend, OdbcConnection, OdbcDriver, Trace, RolePassword (in clear; the
// Windows module reads the protected form itself) and ServerClockOffsetHours, and [Printer]
// PrintToFolder. Raises std::runtime_error naming a bad value.
ModuleSettings ReadModuleSettings(const IniText& ini);

}  // namespace r08::data
