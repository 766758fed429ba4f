// The settings file that goes with a database made by "r08 demo-db": connection settings and
// the role password, readable only by its owner.
#pragma once

#include <string>

namespace r08::tool {

struct DatabaseSettings {
  std::string settings_text;  // the connection-settings text as a host would pass it
  std::string ini_text;       // the whole file, for the module settings
};

// "<database>.ini"
std::string SettingsPathFor(const std::string& database);
void WriteDemoSettings(const std::string& path, const std::string& database, const std::string& user,
                       const std::string& password, const std::string& role_password, int company);
// Reads the file; raises std::runtime_error naming the file when it cannot be read.
DatabaseSettings ReadDatabaseSettings(const std::string& path);

}  // namespace r08::tool
