// What the data layer needs from the operating system, chosen by file: the host program's
// folder, the ANSI code page, the regional decimal separator.
#pragma once

#include <string>

namespace r08::data {

// Folder of the running program's executable (not of the module), with a trailing delimiter.
std::string ProgramFolder();
// UTF-8 to the system's ANSI code page and back.
std::string ToAnsi(const std::string& utf8);
std::string FromAnsi(const std::string& ansi);
// The user's regional decimal separator.
char DecimalSeparator();
// Path as the file system functions of std::filesystem take it.
std::string PathSeparator();

}  // namespace r08::data
