// The window layer's Windows header: <windows.h> with our definitions and the text helpers at
// the API's edge (both from platform/base, which the report engine shares), and the one getter
// of a window's text.
#pragma once

#include <string>

#include "platform/base/win32_api.h"
#include "platform/base/win32_text.h"

namespace r08::win32 {

// The whole text of a window or control of this thread (a caption, an edit's contents).
inline std::wstring WindowText(HWND window) {
  if (!window) return {};
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

}  // namespace r08::win32
