// A fresh embedded suite database in a temporary folder, removed with the fixture.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <unistd.h>

#include "suite/demo_day.h"

namespace r08::testing {

struct TempSuite {
  std::filesystem::path folder;
  std::string path;
  std::string user = "TESTER";
  std::string password = "s3cret-Pass";
  std::string role_password;

  TempSuite() : TempSuite("ROLEPASSWORD0123456789ABCDEFG") {}
  explicit TempSuite(std::string role) : role_password(std::move(role)) {
    static int counter = 0;
    // The folder name joins the process id with a counter that every fixture in the process
    // shares, so two TempSuites in one run get distinct folders, e.g. r08-test-4711-1 and then
    // r08-test-4711-2.
    folder = std::filesystem::temp_directory_path() /
             ("r08-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Clears anything an earlier process with the same id left behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path = (folder / "suite.db").string();
    suite::CreateDemoDatabase(path, user, password, std::nullopt, role_password);
  }
  ~TempSuite() {
    // The error_code form of remove_all reports a failure instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace r08::testing
