// Writing and reading the settings file of a demo database.
#include "tools/r08/demo_settings.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/module_settings.h"

namespace r08::tool {

std::string SettingsPathFor(const std::string& database) { return database + ".ini"; }

void WriteDemoSettings(const std::string& path, const std::string& database, const std::string& user,
                       const std::string& password, const std::string& role_password, int company) {
  // The role password is checked before the file is created or emptied.
  data::CheckRolePassword(role_password, "the settings of " + database);
  // Created private before anything secret is written into it.
  {
    // This first stream only creates or empties the file and closes at the end of the block, so
    // the chmod below acts on an empty file and the secrets are written only once the file is
    // owner-only.
    std::ofstream create(path, std::ios::trunc);
    if (!create) throw std::runtime_error("Cannot write " + path);
  }
  chmod(path.c_str(), S_IRUSR | S_IWUSR);
  std::ofstream out(path, std::ios::trunc);
  out << "; Settings of the demo database " << database << " (demo credentials; keep private)\n"
      << "[Connection]\n"
      << "SERVER NAME=" << database << "\n"
      << "USER NAME=" << user << "\n"
      << "PASSWORD=" << password << "\n"
      << "DEFAULT COMPANY=" << company << "\n"
      << "[Database]\n"
      << "Backend=sqlite\n"
      << "RolePassword=" << role_password << "\n";
  // Write errors show up only in the stream's state, so it is checked once after all the writes.
  if (!out) throw std::runtime_error("Cannot write " + path);
}

DatabaseSettings ReadDatabaseSettings(const std::string& path) {
  // Opened in binary so that ini_text keeps the file's own line endings.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read the settings file " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  DatabaseSettings s;
  s.ini_text = buffer.str();
  data::IniText ini(s.ini_text);
  // Keys that are present are copied in this fixed order, each ending in CRLF, and absent keys are
  // left out. For example, a file with only SERVER NAME=demo.db and PASSWORD=x gives "SERVER
  // NAME=demo.db\r\nPASSWORD=x\r\n".
  for (const char* name : {"SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY"}) {
    if (ini.Has("Connection", name)) s.settings_text += std::string(name) + "=" + ini.Get("Connection", name) + "\r\n";
  }
  return s;
}

}  // namespace r08::tool
