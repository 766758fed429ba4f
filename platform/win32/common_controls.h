// Common Controls 6 inside a DLL: an activation context made from the module's own manifest
// (resource 2), comctl32 loaded inside it, and a scope that activates it around the creation
// of windows so that they get the version 6 classes with visual styles.
#pragma once

#include "platform/win32/win32.h"

namespace r08::win32 {

// Creates the context and loads comctl32 on first use; raises std::runtime_error naming what
// failed. The module that holds this code is the one whose manifest is used.
void EnsureCommonControls();

// Activates the context for its lifetime (does nothing when it could not be made).
class CommonControlsScope {
 public:
  CommonControlsScope();
  ~CommonControlsScope();
  CommonControlsScope(const CommonControlsScope&) = delete;
  CommonControlsScope& operator=(const CommonControlsScope&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

// The module (DLL or program) that this code is linked into.
HMODULE ThisModule();

}  // namespace r08::win32
