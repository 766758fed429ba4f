// The application object's hidden window.
#include "platform/win32/application.h"

#include <stdexcept>

namespace r08::win32 {
namespace {

constexpr wchar_t kClassName[] = L"R08CamarasApplication";

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

HWND Application::EnsureHandle() {
  if (window_ && IsWindow(window_)) return window_;
  if (!class_) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance_;
    wc.lpszClassName = kClassName;
    class_ = RegisterClassExW(&wc);
    if (!class_ && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw std::runtime_error("Cannot register the application window class: " + ErrorText(GetLastError()));
    }
  }
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"R08", WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS,
                            0, 0, 0, 0, nullptr, nullptr, instance_, nullptr);
  if (!window_) throw std::runtime_error("Cannot create the application window: " + ErrorText(GetLastError()));
  return window_;
}

void Application::DestroyHandle() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
  if (class_) {
    UnregisterClassW(kClassName, instance_);
    class_ = 0;
  }
}

}  // namespace r08::win32
