// The connection-settings text that the host hands to the module, and how its values reach
// the main connection's parameters.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/param_list.h"

namespace r08::data {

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

// The company of "DEFAULT COMPANY": a decimal number written with the given decimal separator,
// blanks around it allowed; 0 when the text is empty or not a number.
double CompanyFromText(const std::string& text, char decimal_separator);

}  // namespace r08::data
