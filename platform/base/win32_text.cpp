// The text of Win32 error codes.
#include "platform/base/win32_text.h"

namespace r08::win32 {

std::string ErrorText(DWORD code) {
  // Code 0 is answered before FormatMessageW, which would return the system's success text.
  if (code == 0) return "Windows gave no reason (error code 0)";
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  std::string number = "error " + std::to_string(code);
  return text.empty() ? number : Narrow(text) + " (" + number + ")";
}

std::string LastErrorText(const char* what) {
  // The code is read first, before any string is built, because later calls may overwrite it.
  DWORD code = GetLastError();
  return std::string(what) + " failed: " + ErrorText(code);
}

}  // namespace r08::win32
