// TGlobal_Library: the module's global data module with the main connection DBXConnection,
// the second connection SQLconectionThreads, the session set-up after every connect,
// SetEmpresa and the daily text log SaveLog.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/module_settings.h"
#include "platform/db/connection.h"

namespace r08::data {

class TGlobal_Library {
 public:
  TGlobal_Library();
  TGlobal_Library(const TGlobal_Library&) = delete;
  TGlobal_Library& operator=(const TGlobal_Library&) = delete;

  db::Connection SQLconectionThreads{"OracleConnection"};
  db::Connection DBXConnection{"OracleConnection"};

  // Chooses the backend, the statement trace and the role password from the deployment.
  void Configure(const ModuleSettings& settings);
  // Replaces the backend factory of both connections (tests inject failing backends here).
  void SetBackendFactory(db::BackendFactory factory);

  void FormCreate();
  void DBXConnectionAfterConnect(db::Connection& sender);
  void SQLconectionThreadsBeforeConnect(db::Connection& sender);
  void SetEmpresa(double codigo_empresa);
  void SaveLog(const std::string& msg, const std::string& Nome);

  // Seams for SaveLog: the clock and the host program's folder.
  std::function<double()> clock;
  std::function<std::string()> program_folder;

 private:
  std::string role_password_;
  std::optional<double> empresa_;  // the company SetEmpresa set since the session opened
};

// The module-wide instance, empty before start-up and after LibExit.
extern TGlobal_Library* Global_Library;

// The text of the company-context call, run after every connect and by SetEmpresa.
extern const char* const kSetEmpresaSql;

}  // namespace r08::data
