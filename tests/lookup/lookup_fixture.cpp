// The lookup tests' database, connection and log folder.
#include "tests/lookup/lookup_fixture.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "data/connection_settings.h"

namespace r08::lookup {

// Inserts the extra qualifications through a separate SQLite handle before the data module
// connects, so the connection sees all thirteen rows from its first query.
void LookupTest::SetUp() {
  Exec(kMoreQualifications);
  data::ModuleSettings settings;
  settings.role_password = suite_.role_password;
  data::ConnectWithSettingsText(library_, settings,
                                data::ConnectionSettingsText(suite_.path, suite_.user, suite_.password, "1"));
  // The trace is attached only after the connect, so trace_ records only the statements run from
  // this point on.
  library_.DBXConnection.SetTrace(trace_);
  program_folder_ = suite_.folder / "program";
  std::filesystem::create_directories(program_folder_);
  // The lambda reads program_folder_ on each call, and ReadLog looks for the log files under this
  // folder's LogPDV.
  library_.program_folder = [this] { return program_folder_.string() + "/"; };
  // Points the module-wide library at this fixture's member; TearDown sets it back to null so no
  // later code reaches a destroyed library.
  data::Global_Library = &library_;
}

void LookupTest::TearDown() { data::Global_Library = nullptr; }

// Opens its own handle for each call. It copies SQLite's error text before freeing it and closes
// the handle before asserting, so a failure message still carries the text.
void LookupTest::Exec(const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(suite_.path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::vector<std::string> LookupTest::ColumnTexts(const SearchWindow& dialog, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < dialog.RowCount(); ++row) texts.push_back(dialog.CellText(row, column));
  return texts;
}

// Joins every file in LogPDV in the directory iterator's order. A missing folder gives an empty
// string, and binary mode keeps the bytes unchanged.
std::string LookupTest::ReadLog() const {
  std::string all;
  const std::filesystem::path folder = program_folder_ / "LogPDV";
  if (!std::filesystem::is_directory(folder)) return all;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

}  // namespace r08::lookup
