// The module's application object: owner of the hidden top-level window that windows shown
// by the module later take as their owner.
#pragma once

#include "platform/win32/win32.h"

namespace r08::win32 {

class Application {
 public:
  explicit Application(HINSTANCE instance) : instance_(instance) {}
  ~Application() { DestroyHandle(); }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  HINSTANCE instance() const { return instance_; }
  // Creates the hidden window on first use; raises std::runtime_error when it cannot.
  HWND EnsureHandle();
  HWND handle() const { return window_; }
  void DestroyHandle();

 private:
  HINSTANCE instance_;
  HWND window_ = nullptr;
  ATOM class_ = 0;
};

}  // namespace r08::win32
