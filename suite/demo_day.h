// A suite database file with one user and, when asked for, a demo slaughter day: the set-up the
// tests and the benchmarks share before they connect.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "suite/demo_data.h"
#include "suite/suite_database.h"

namespace r08::suite {

struct DemoDatabase {
  std::string path;
  std::string user;      // as given; the suite stores it upper-case
  std::string password;  // the user's
  std::string role_password;
  DemoSummary day;  // what the day holds; all zero without a day
};

// Creates the file (which must not exist) with the user, allowed companies 1 and 2, and the role
// password (a random one when empty), then the slaughter day when options are given. Raises
// db::DbError; a failed day removes the file again.
DemoDatabase CreateDemoDatabase(const std::string& path, const std::string& user, const std::string& password,
                                const std::optional<DemoOptions>& day, std::string role_password = "");

// Many qualifications for the search dialogs' benchmarks, of one type (TIPO_DESTINO): rows 1 to
// count get the id first_id + n, the code "Q<n>", the description "Habilitação número <n>"
// (every seventh adding " (exportação China)"), the priority priority(n), and every tenth is
// inactive. With replace_type, the earlier rows of that type are removed first. One
// transaction; raises db::DbError.
struct QualificationRows {
  int count = 0;
  int first_id = 1000;
  std::string type = "P";
  std::function<int(int)> priority = [](int n) { return n; };
  bool replace_type = false;
};
void AddQualificationRows(const std::string& path, const QualificationRows& rows);

}  // namespace r08::suite
