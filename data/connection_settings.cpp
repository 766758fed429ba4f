// The host's connection-settings text: parsing, and writing it for tests and tools.
#include "data/connection_settings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "data/global_library.h"
#include "platform/base/text.h"

namespace r08::data {

// Each line of the text becomes one entry of the list, which ApplyConnectionSettings reads back by
// key.
db::ParamList ParseConnectionSettings(std::string_view text) { return db::ParamList(SplitLines(text)); }

std::string ConnectionSettingsText(const std::string& server, const std::string& user, const std::string& password,
                                   const std::string& default_company) {
  // Lines are joined with CRLF; with an empty company the DEFAULT COMPANY line is left out, so
  // ("a.db", "U", "p", "") gives three lines.
  std::string text = "SERVER NAME=" + server + "\r\nUSER NAME=" + user + "\r\nPASSWORD=" + password;
  if (!default_company.empty()) text += "\r\nDEFAULT COMPANY=" + default_company;
  return text;
}

void ApplyConnectionSettings(const db::ParamList& settings, db::ParamList& connection) {
  connection.Set("Database", settings.Get("SERVER NAME"));
  connection.Set("User_Name", settings.Get("USER NAME"));
  connection.Set("Password", settings.Get("PASSWORD"));
  const std::string company = settings.Get("DEFAULT COMPANY");
  // An empty company removes the key, so a company applied by an earlier call does not stay on the
  // connection.
  if (company.empty()) {
    connection.Remove("DEFAULT COMPANY");
  } else {
    connection.Set("DEFAULT COMPANY", company);
  }
}

void ConnectWithSettingsText(TGlobal_Library& library, const ModuleSettings& settings, std::string_view text) {
  library.Configure(settings);
  ApplyConnectionSettings(ParseConnectionSettings(text), library.DBXConnection.Params());
  // Open comes after the parameters are applied, so it connects with them.
  library.DBXConnection.Open();
}

// Trims spaces and returns 0 for blank text, for text that is not wholly a number, or for a
// non-finite result; with ',' as separator " -1,5e2 " becomes "-1.5e2", which is -150.
double CompanyFromText(const std::string& text, char decimal_separator) {
  std::size_t a = text.find_first_not_of(' ');
  std::size_t b = text.find_last_not_of(' ');
  if (a == std::string::npos) return 0;
  std::string s = text.substr(a, b - a + 1);
  // Accept [sign] digits [separator digits] [e [sign] digits], nothing else.
  std::string normalized;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') normalized += s[i++];
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    normalized += s[i++];
    digits = true;
  }
  if (i < s.size() && s[i] == decimal_separator) {
    normalized += '.';
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      normalized += s[i++];
      digits = true;
    }
  }
  // At least one digit is needed before or after the separator, so with '.' as separator ".5"
  // passes, but "-" or "." alone gives 0.
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    normalized += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) normalized += s[i++];
    bool exponent = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      normalized += s[i++];
      exponent = true;
    }
    // An e without exponent digits, as in "3e", gives 0.
    if (!exponent) return 0;
  }
  // Leftover characters, as in "12abc", reject the whole text.
  if (i != s.size()) return 0;
  double v = std::strtod(normalized.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

}  // namespace r08::data
