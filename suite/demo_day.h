// A suite database file with one user and, when asked for, a demo slaughter day: the set-up the
// tests and the benchmarks share before they connect.
#pragma once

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

}  // namespace r08::suite
