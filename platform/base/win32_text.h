// Text at the Windows API's edge, for every layer that calls Windows: UTF-8 to the API's UTF-16
// and back, and the text of a Win32 error code. (The namespace names the API, not a folder.)
#pragma once

#include <string>

#include "platform/base/text.h"
#include "platform/base/win32_api.h"

namespace r08::win32 {

inline std::wstring Wide(const std::string& utf8) {
  std::u16string w = Utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

inline std::string Narrow(const std::wstring& wide) { return Utf16ToUtf8(std::u16string(wide.begin(), wide.end())); }

// Text of a Win32 error code, without the trailing line end, with the code itself
// ("Acesso negado. (error 5)"). Code 0 means Windows gave no reason: the text says so instead of
// the system's "success" text.
std::string ErrorText(DWORD code);
// "<what> failed: <ErrorText(GetLastError())>": names the call that failed.
std::string LastErrorText(const char* what);

}  // namespace r08::win32
