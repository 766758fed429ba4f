// Operating-system services for the native build: /proc/self/exe, Windows-1252 as the ANSI
// code page, the C library's locale for the decimal separator.
#include <clocale>
#include <filesystem>

#include "data/platform_services.h"
#include "platform/base/text.h"

namespace r08::data {

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return exe.parent_path().string() + "/";
}

std::string ToAnsi(const std::string& utf8) { return Utf8ToCp1252(utf8); }
std::string FromAnsi(const std::string& ansi) { return Cp1252ToUtf8(ansi); }

char DecimalSeparator() {
  const std::lconv* conv = std::localeconv();
  return conv && conv->decimal_point && conv->decimal_point[0] ? conv->decimal_point[0] : '.';
}

std::string PathSeparator() { return "/"; }

}  // namespace r08::data
