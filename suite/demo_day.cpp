// The shared set-up of a suite database with a demo day.
#include "suite/demo_day.h"

#include <filesystem>

namespace r08::suite {

DemoDatabase CreateDemoDatabase(const std::string& path, const std::string& user, const std::string& password,
                                const std::optional<DemoOptions>& day, std::string role_password) {
  DemoDatabase out;
  out.path = path;
  out.user = user;
  out.password = password;
  out.role_password = role_password.empty() ? RandomRolePassword() : std::move(role_password);
  SuiteCredentials credentials;
  credentials.users.push_back({user, password, {1, 2}});
  credentials.role_password = out.role_password;
  CreateSuiteDatabase(path, credentials);
  if (day) {
    try {
      out.day = GenerateSlaughterDay(path, *day);
    } catch (...) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      throw;
    }
  }
  return out;
}

}  // namespace r08::suite
