// Creates the embedded suite database: the server catalog (users, role), the suite's tables and
// views, and its reference data.
#pragma once

#include <string>
#include <vector>

namespace r08::suite {

struct SuiteUser {
  std::string name;      // stored upper-case, as the server compares user names
  std::string password;  // case-sensitive
  std::vector<int> companies;  // companies the user may work with
};

struct SuiteCredentials {
  std::vector<SuiteUser> users;
  std::string role_password;  // password of the role TARVO_USER
};

// Creates a new database file (fails when the file exists) with the schema and the given
// users and role password. Raises db::DbError on failure, also for a role password that cannot
// be sent as a quoted identifier (a double quote or a control character in it).
void CreateSuiteDatabase(const std::string& path, const SuiteCredentials& credentials);

// A random text of upper-case letters and digits, from the system's random source.
std::string RandomSecret(std::size_t length);
// A role password: 29 upper-case letters and digits.
std::string RandomRolePassword();

}  // namespace r08::suite
