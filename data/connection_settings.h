// The connection-settings text that the host hands to the module, and how its values reach
// the main connection's parameters.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/param_list.h"

namespace r08::data {

class TGlobal_Library;
struct ModuleSettings;

// NAME=VALUE lines ending in CR LF, lone CR or lone LF; names without regard to case, the first
// line of a name wins, values untrimmed, lines without '=' ignored. The text is UTF-8 here.
db::ParamList ParseConnectionSettings(std::string_view text);

// The text a host hands over for a server, user and password, in CR LF lines; "DEFAULT COMPANY"
// only when a company is given.
std::string ConnectionSettingsText(const std::string& server, const std::string& user, const std::string& password,
                                   const std::string& default_company = "");

// Copies "SERVER NAME", "USER NAME", "PASSWORD" and "DEFAULT COMPANY" into the connection's
// Database, User_Name, Password and "DEFAULT COMPANY" parameters; an absent or empty company
// removes that parameter.
void ApplyConnectionSettings(const db::ParamList& settings, db::ParamList& connection);

// Configures the data module with the deployment settings, copies the host's settings text into
// its main connection's parameters and connects: what the module's start-up and DBSyncXE do
// together, for the tests, the benchmarks and the tools. Raises db::DbError.
void ConnectWithSettingsText(TGlobal_Library& library, const ModuleSettings& settings, std::string_view text);

// The company of "DEFAULT COMPANY": a decimal number written with the given decimal separator,
// blanks around it allowed; 0 when the text is empty or not a number.
double CompanyFromText(const std::string& text, char decimal_separator);

}  // namespace r08::data
