// Deployment settings of the Windows module, with the role password kept under DPAPI.
#include "module/deployment_settings.h"

#include <stdexcept>

#include "platform/win32/protected_data.h"

namespace r08::module {
namespace {

// Reads one key of the given section; a missing key or a missing file reads as the empty string
// passed as the default.
std::string ReadKey(const std::wstring& path, const wchar_t* key, const wchar_t* section = L"Database") {
  std::wstring buffer(4096, L'\0');
  for (;;) {
    DWORD n = GetPrivateProfileStringW(section, key, L"", buffer.data(), static_cast<DWORD>(buffer.size()),
                                       path.c_str());
    // GetPrivateProfileStringW returns the buffer size minus one when it had to cut the value, so
    // only a smaller count proves the whole value fit; a 5000-character value returns 4095 in the
    // 4096 buffer, which then doubles to 8192 and is read again.
    if (n + 1 < buffer.size()) {
      buffer.resize(n);
      return win32::Narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// With a null module GetModuleFileNameW names the running executable, which R08Config uses to find
// the file beside itself.
std::wstring SettingsPathFor(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw std::runtime_error("Cannot find the module's file: " + win32::ErrorText(GetLastError()));
    // A count equal to the buffer size means the path was truncated, so the buffer doubles and the
    // call repeats.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring::size_type slash = path.find_last_of(L"\\/");
  // Keeps the folder with its trailing separator; a bare file name leaves only kSettingsFileName,
  // relative to the current folder.
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path + kSettingsFileName;
}

data::ModuleSettings ReadDeploymentSettings(const std::wstring& ini_path) {
  const std::string where = win32::Narrow(ini_path);
  // The keys are copied into an INI text so that data::ReadModuleSettings parses and checks them;
  // a key absent from the file appears with an empty value.
  std::string ini_text = "[Database]\n";
  for (const wchar_t* key : {L"Backend", L"OdbcConnection", L"OdbcDriver", L"Trace", L"ServerClockOffsetHours"}) {
    ini_text += win32::Narrow(key) + "=" + ReadKey(ini_path, key) + "\n";
  }
  ini_text += "[Printer]\nPrintToFolder=" + ReadKey(ini_path, L"PrintToFolder", L"Printer") + "\n";
  data::ModuleSettings settings;
  try {
    settings = data::ReadModuleSettings(data::IniText(ini_text));
  } catch (const std::exception& e) {
    // Adds the file's path to the parser's message so the text shown to the user says which file
    // holds the bad value.
    throw std::runtime_error(std::string(e.what()) + " (" + where + ")");
  }
  // The role password is only accepted in its protected form.
  if (!ReadKey(ini_path, L"RolePassword").empty()) {
    throw std::runtime_error("The role password must not be stored in clear in " + where +
                             ": remove RolePassword and run \"R08Config.exe set-role-password\"");
  }
  // The hex text is turned back into the password with the current user's protection; a value that
  // cannot be turned back fails here, and the message names the key and the file.
  const std::string hex = ReadKey(ini_path, L"RolePasswordProtected");
  if (!hex.empty()) {
    try {
      settings.role_password = win32::UnprotectFromHex(hex);
    } catch (const std::exception& e) {
      throw std::runtime_error("RolePasswordProtected in " + where + ": " + e.what());
    }
    data::CheckRolePassword(settings.role_password, "RolePasswordProtected of " + where);
  }
  return settings;
}

}  // namespace r08::module
