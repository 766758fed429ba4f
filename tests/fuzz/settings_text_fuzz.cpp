// Fuzz target: the texts the module reads from outside: the host's connection-settings text
// (with the company number in it) and the deployment settings (INI). A settings error
// (std::runtime_error from ReadModuleSettings) is fine; a crash, a sanitizer report or any other
// exception is a fault.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "data/connection_settings.h"
#include "data/module_settings.h"
#include "platform/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  r08::db::ParamList settings = r08::data::ParseConnectionSettings(text);
  r08::db::ParamList connection;
  r08::data::ApplyConnectionSettings(settings, connection);
  for (char separator : {',', '.'}) r08::data::CompanyFromText(connection.Get("DEFAULT COMPANY"), separator);
  r08::Abbreviated(text, size % 50);
  try {
    r08::data::ReadModuleSettings(r08::data::IniText(text));
  } catch (const std::runtime_error&) {
  }
  return 0;
}
