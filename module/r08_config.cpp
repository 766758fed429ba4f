// R08Config.exe: writes the module's role password, protected with the user's DPAPI key, into
// R08Camaras.ini. Usage: R08Config.exe set-role-password [--ini PATH]  (password on stdin).
#include <cstdio>
#include <iostream>
#include <string>

#include "data/module_settings.h"
#include "module/deployment_settings.h"
#include "platform/win32/protected_data.h"
#include "platform/win32/win32.h"

int wmain(int argc, wchar_t** argv) {
  // Exit code 2 means bad usage, 1 a failure, and 0 that the password was stored.
  if (argc < 2 || std::wstring(argv[1]) != L"set-role-password") {
    std::fputs("usage: R08Config.exe set-role-password [--ini PATH]\n"
               "  reads the role password from standard input and stores it, protected for the\n"
               "  current Windows user, as RolePasswordProtected in R08Camaras.ini\n",
               stderr);
    return 2;
  }
  std::wstring ini;
  for (int i = 2; i < argc; ++i) {
    // --ini needs a path after it; a final --ini with nothing after it falls to the
    // unknown-argument branch.
    if (std::wstring(argv[i]) == L"--ini" && i + 1 < argc) {
      ini = argv[++i];
    } else {
      std::fputs("R08Config: unknown argument\n", stderr);
      return 2;
    }
  }
  try {
    // The null module makes the default the R08Camaras.ini beside R08Config.exe itself.
    if (ini.empty()) ini = r08::module::SettingsPathFor(nullptr);
    std::string password;
    // Only the first line of standard input is read; the loop below strips a carriage return left
    // by CRLF input, and a blank first line counts as no password.
    std::getline(std::cin, password);
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n')) password.pop_back();
    if (password.empty()) {
      std::fputs("R08Config: no password on standard input\n", stderr);
      return 1;
    }
    // Refused here rather than at the next connect: the session set-up could not send it.
    r08::data::CheckRolePassword(password, "standard input");
    // The hex text is what ReadDeploymentSettings reads back from RolePasswordProtected in
    // [Database].
    std::string hex = r08::win32::ProtectToHex(password, r08::module::kRolePasswordDescription);
    // WritePrivateProfileStringW reports failure by returning zero, with the cause in
    // GetLastError.
    if (!WritePrivateProfileStringW(L"Database", L"RolePasswordProtected", r08::win32::Wide(hex).c_str(),
                                    ini.c_str())) {
      throw std::runtime_error("cannot write " + r08::win32::Narrow(ini) + ": " +
                               r08::win32::ErrorText(GetLastError()));
    }
    std::printf("role password stored in %s\n", r08::win32::Narrow(ini).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "R08Config: %s\n", e.what());
    return 1;
  }
}
