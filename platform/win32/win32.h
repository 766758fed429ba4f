// The one place that includes <windows.h>, with the definitions every Win32 file expects.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/base/text.h"

namespace r08::win32 {

inline std::wstring Wide(const std::string& utf8) {
  std::u16string w = Utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

inline std::string Narrow(const std::wstring& wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// Text of a Win32 error code, without the trailing line end, with the code itself
// ("Acesso negado. (error 5)"). Code 0 means Windows gave no reason: the text says so instead of
// the system's "success" text.
std::string ErrorText(DWORD code);
// "<what> failed: <ErrorText(GetLastError())>": names the call that failed.
std::string LastErrorText(const char* what);

}  // namespace r08::win32
