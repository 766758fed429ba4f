// Operating-system services for the Windows module: the host's executable, the ANSI code page
// and the user's regional settings.
#include <string>

#include "data/platform_services.h"
#include "platform/base/text.h"
#include "platform/base/win32_api.h"

namespace r08::data {

// GetModuleFileNameW returns the full buffer size when the path was cut short, so the buffer
// doubles and the call is retried. A return of 0 means failure and gives ".\\".
std::string ProgramFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return ".\\";
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  // The trailing separator is kept. A path with no separator gives an empty folder.
  std::wstring::size_type slash = buffer.find_last_of(L"\\/");
  buffer.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return Utf16ToUtf8(std::u16string(buffer.begin(), buffer.end()));
}

// The first call only measures the output and the second converts. Empty input returns early, so
// no zero-length conversion is ever requested.
std::string ToAnsi(const std::string& utf8) {
  std::u16string wide = Utf8ToUtf16(utf8);
  if (wide.empty()) return {};
  const wchar_t* w = reinterpret_cast<const wchar_t*>(wide.data());
  int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string FromAnsi(const std::string& ansi) {
  if (ansi.empty()) return {};
  // This uses the same measure-then-convert pattern as ToAnsi, in the other direction.
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                      reinterpret_cast<wchar_t*>(wide.data()), n);
  return Utf16ToUtf8(wide);
}

char DecimalSeparator() {
  wchar_t sep[8] = {};
  // A separator outside ASCII cannot fit in one char, so it falls back to '.', as a failed lookup
  // does.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) > 0 && sep[0] < 0x80) {
    return static_cast<char>(sep[0]);
  }
  return '.';
}

std::string PathSeparator() { return "\\"; }

}  // namespace r08::data
