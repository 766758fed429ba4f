// Deployment settings: a role password the session set-up could not send is refused where it is
// read, naming where it came from and never echoing it; long values are echoed cut short.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/module_settings.h"

namespace r08::data {
namespace {

// Each case is read from ini text. Accepted passwords come back unchanged. Refused ones raise
// runtime_error naming "[Database] RolePassword" and the reason, without the password itself.
TEST(ModuleSettings, RolePasswordsThatCannotBeQuotedAreRefusedWhenRead) {
  struct Case {
    std::string password;
    bool accepted;
    const char* why;
  } cases[] = {
      {"1QJJY1R40WEOZGCDTK3S02OD0UVEI", true, ""},
      {"ABC-def;'x", true, ""},
      {"AB\"CD", false, "double quote"},
      {"ABC\x01" "DEF", false, "control character"},
  };
  for (const Case& c : cases) {
    const std::string ini = "[Database]\nBackend=sqlite\nRolePassword=" + c.password + "\n";
    if (c.accepted) {
      EXPECT_EQ(ReadModuleSettings(IniText(ini)).role_password, c.password);
      continue;
    }
    try {
      ReadModuleSettings(IniText(ini));
      ADD_FAILURE() << "accepted " << c.password;
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("[Database] RolePassword"), std::string::npos) << message;
      EXPECT_NE(message.find(c.why), std::string::npos) << message;
      EXPECT_EQ(message.find(c.password), std::string::npos) << message;
    }
  }
  // CheckRolePassword applies the same rule for a source the caller names, such as standard input.
  EXPECT_THROW(CheckRolePassword("X\"Y", "standard input"), std::runtime_error);
  EXPECT_NO_THROW(CheckRolePassword("0123456789ABCDEFGHIJKLMNOPQRS", "standard input"));
}

TEST(ModuleSettings, AnOversizedValueIsEchoedCutShort) {
  // 1 << 20 is 1048576 characters. The error must stay under 400 characters yet show the start of
  // the value followed by a fixed byte sequence marking the cut.
  const std::string huge(1 << 20, 'x');
  try {
    ReadModuleSettings(IniText("[Database]\nBackend=" + huge + "\n"));
    ADD_FAILURE() << "accepted the backend";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_LT(message.size(), 400u);
    EXPECT_NE(message.find("Backend must be sqlite or odbc"), std::string::npos);
    EXPECT_NE(message.find("xxx\xE2\x80\xA6"), std::string::npos);
  }
}

}  // namespace
}  // namespace r08::data
