// Common Controls 6 inside a DLL: an activation context made from the module's own manifest
// (resource 2), comctl32 loaded inside it, and a scope that activates it around the creation
// of windows so that they get the version 6 classes with visual styles.
#pragma once

#include "platform/win32/win32.h"

#include <commctrl.h>

namespace r08::win32 {

// Creates the context and loads comctl32 (pinned) on first use; raises std::runtime_error naming what
// failed. The module that holds this code is the one whose manifest is used.
void EnsureCommonControls();

// Releases the context at the module's unload, once its windows are gone (comctl32 itself stays
// loaded, pinned, for the life of the process). The next EnsureCommonControls makes it again.
void ReleaseCommonControls();

// An image list of `count` squares `size` wide cut from `strip`, the `key` colour transparent;
// made by the version 6 library (EnsureCommonControls first). Raises std::runtime_error when it
// cannot. The caller destroys it with DestroyImageList once no control uses it.
HIMAGELIST MakeMaskedImageList(HBITMAP strip, int size, int count, COLORREF key);
void DestroyImageList(HIMAGELIST list);

// Subclassing through the loaded library (EnsureCommonControls first): `proc` sees the window's
// messages before the window's own procedure, with `data` as its reference data, and passes a
// message on with CallNextProcedure; it removes itself with RemoveSubclass at WM_NCDESTROY.
// SetSubclass raises std::runtime_error when the library cannot install it.
void SetSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
void RemoveSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) noexcept;
// The next procedure of the window's chain (DefSubclassProc); only from inside a subclass
// procedure, for the message it is handling or one it sends on in its place.
LRESULT CallNextProcedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept;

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
