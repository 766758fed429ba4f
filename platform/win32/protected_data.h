// Secrets kept with the user's data-protection API (DPAPI), written as upper-case hex.
#pragma once

#include <string>

namespace r08::win32 {

// Raises std::runtime_error with the system's reason on failure.
std::string ProtectToHex(const std::string& secret, const wchar_t* description);
std::string UnprotectFromHex(const std::string& hex);

}  // namespace r08::win32
