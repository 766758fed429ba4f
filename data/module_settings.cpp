// INI parsing for the module's deployment settings.
#include "data/module_settings.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/base/text.h"
#include "platform/db/sql_lexer.h"

namespace r08::data {
namespace {

// Only spaces and tabs are trimmed. A line made only of them becomes empty.
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

IniText::IniText(const std::string& utf8) {
  std::string section;
  std::string text = utf8;
  // A leading UTF-8 byte order mark is dropped, so it cannot become part of the first name.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text = text.substr(3);
  for (const std::string& raw : SplitLines(text)) {
    std::string line = Trim(raw);
    // A comment is recognised only at the start of a trimmed line. In "a=b ;c", the value is "b
    // ;c".
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // Entries before any header get the section "".
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    std::size_t eq = line.find('=');
    // The split is at the first '=', so a value may itself contain '='. Lines without one are
    // skipped.
    if (eq == std::string::npos) continue;
    entries_.push_back(Entry{section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
  }
}

// The first matching entry wins. A missing entry and an empty value both give "", and only Has
// tells them apart.
std::string IniText::Get(const std::string& section, const std::string& name) const {
  for (const Entry& e : entries_) {
    if (SameName(e.section, section) && SameName(e.name, name)) return e.value;
  }
  return {};
}

bool IniText::Has(const std::string& section, const std::string& name) const {
  for (const Entry& e : entries_) {
    if (SameName(e.section, section) && SameName(e.name, name)) return true;
  }
  return false;
}

void CheckRolePassword(const std::string& password, const std::string& where) {
  const std::string problem = db::QuotedIdentifierProblem(password);
  if (!problem.empty()) {
    throw std::runtime_error("The role password in " + where + " cannot be used: " + problem +
                             "; store one without it");
  }
}

ModuleSettings ReadModuleSettings(const IniText& ini) {
  ModuleSettings s;
  // Matching is case-insensitive and the stored value is lower case. An empty value keeps the
  // default "sqlite".
  std::string backend = ini.Get("Database", "Backend");
  if (!backend.empty()) {
    if (SameName(backend, "sqlite")) {
      s.backend = "sqlite";
    } else if (SameName(backend, "odbc")) {
      s.backend = "odbc";
    } else {
      throw std::runtime_error("R08 settings: [Database] Backend must be sqlite or odbc, not '" +
                               Abbreviated(backend) + "'");
    }
  }
  s.odbc_connection = ini.Get("Database", "OdbcConnection");
  s.odbc_driver = ini.Get("Database", "OdbcDriver");
  s.trace_path = ini.Get("Database", "Trace");
  s.role_password = ini.Get("Database", "RolePassword");
  // An empty password passes here. It is refused later, when the main connection connects.
  if (!s.role_password.empty()) CheckRolePassword(s.role_password, "[Database] RolePassword");
  const std::string offset = ini.Get("Database", "ServerClockOffsetHours");
  if (!offset.empty()) {
    char* end = nullptr;
    // The entire trimmed value must parse: "3h" stops early at 'h' and is refused. NaN fails the
    // range test because every comparison with it is false. For example, "-3" is accepted and
    // "300" is refused.
    const double hours = std::strtod(offset.c_str(), &end);
    if (end == offset.c_str() || *end != '\0' || !(hours >= -240 && hours <= 240)) {
      throw std::runtime_error("R08 settings: [Database] ServerClockOffsetHours must be a number of hours between "
                               "-240 and 240, not '" + Abbreviated(offset) + "'");
    }
    // The backend has already been read, so "odbc" with an offset is refused even when the offset
    // itself is valid.
    if (s.backend != "sqlite") {
      throw std::runtime_error("R08 settings: [Database] ServerClockOffsetHours applies only to the sqlite backend");
    }
    s.server_clock_offset_hours = hours;
  }
  s.print_to_folder = ini.Get("Printer", "PrintToFolder");
  // Under odbc, at least one of the connection template and the driver must be given.
  if (s.backend == "odbc" && s.odbc_connection.empty() && s.odbc_driver.empty()) {
    throw std::runtime_error("R08 settings: the odbc backend needs [Database] OdbcConnection or OdbcDriver");
  }
  return s;
}

}  // namespace r08::data
