// The native tests' entry point and composition root: the data module's embedded connections
// play the suite's server, as in the module and the r08 command.
#include <gtest/gtest.h>

#include "platform/db/sqlite/sqlite_backend.h"
#include "suite/suite_server.h"

int main(int argc, char** argv) {
  r08::db::sqlite::RegisterEmbeddedServer(r08::suite::SuiteSessionSetup());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
