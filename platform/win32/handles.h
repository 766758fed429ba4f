// Owners for the window layer's handles: windows, menus and image lists, and a guard for
// painting (BeginPaint/EndPaint), beside the GDI owners (fonts, brushes, pens, bitmaps, device
// contexts made or borrowed, the guard of a selected object) that every GDI user shares. Each is
// move-only and releases its handle in its destructor; none casts a procedure, so all build
// with -Werror=cast-function-type on i686.
#pragma once

#include "platform/base/gdi_objects.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/win32.h"

namespace r08::win32 {

using gdi::Bitmap;
using gdi::Brush;
using gdi::CreatedDc;
using gdi::Font;
using gdi::Object;
using gdi::Owned;
using gdi::Pen;
using gdi::Region;
using gdi::Selection;
using gdi::WindowDc;

struct WindowTraits {
  using Handle = HWND;
  // A window its parent (or the system) destroyed already is left alone.
  static void Free(HWND window) noexcept {
    if (IsWindow(window)) DestroyWindow(window);
  }
};

struct MenuTraits {
  using Handle = HMENU;
  static void Free(HMENU menu) noexcept { DestroyMenu(menu); }
};

struct ImageListTraits {
  using Handle = HIMAGELIST;
  static void Free(HIMAGELIST list) noexcept { DestroyImageList(list); }
};

// A top-level or child window that must be destroyed with its owner (DestroyWindow).
using Window = Owned<WindowTraits>;
// A menu that no window holds as its menu bar (DestroyMenu).
using Menu = Owned<MenuTraits>;
// An image list of the version 6 common controls; destroy it only once no control uses it.
using ImageList = Owned<ImageListTraits>;

// BeginPaint for its lifetime, EndPaint at its end: the one way a WM_PAINT handler gets its
// device context.
class PaintScope {
 public:
  explicit PaintScope(HWND window) noexcept : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintScope() { EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  HDC dc() const noexcept { return dc_; }
  // The part of the window that needs painting.
  const RECT& dirty() const noexcept { return paint_.rcPaint; }
  bool erase() const noexcept { return paint_.fErase != FALSE; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

}  // namespace r08::win32
