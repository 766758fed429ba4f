// Owners of GDI objects and device contexts, for every layer that draws with GDI (the report
// engine's renderer, the window layer): move-only, each releases its handle in its destructor,
// and a guard puts back the object a device context had selected before.
#pragma once

#include <utility>

#include "platform/base/win32_api.h"

namespace r08::gdi {

// A handle and the one call that releases it. Traits give the handle type and a static
// Free(Handle) that is called only with a non-null handle.
template <class Traits>
class Owned {
 public:
  using Handle = typename Traits::Handle;

  Owned() noexcept = default;
  explicit Owned(Handle handle) noexcept : handle_(handle) {}
  ~Owned() { reset(); }
  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  // Gives the handle up without releasing it.
  Handle release() noexcept { return std::exchange(handle_, nullptr); }
  // Releases the handle held (if any) and holds `handle` instead.
  void reset(Handle handle = nullptr) noexcept {
    Handle old = std::exchange(handle_, handle);
    if (old && old != handle) Traits::Free(old);
  }

 private:
  Handle handle_ = nullptr;
};

template <class H>
struct ObjectTraits {
  using Handle = H;
  static void Free(H handle) noexcept { DeleteObject(handle); }
};

struct CreatedDcTraits {
  using Handle = HDC;
  static void Free(HDC dc) noexcept { DeleteDC(dc); }
};

using Font = Owned<ObjectTraits<HFONT>>;
using Brush = Owned<ObjectTraits<HBRUSH>>;
using Pen = Owned<ObjectTraits<HPEN>>;
using Bitmap = Owned<ObjectTraits<HBITMAP>>;
using Region = Owned<ObjectTraits<HRGN>>;
using Object = Owned<ObjectTraits<HGDIOBJ>>;  // any GDI object whose kind does not matter
// A device context that was made (CreateCompatibleDC, CreateDCW, a print dialog's printer
// context): DeleteDC.
using CreatedDc = Owned<CreatedDcTraits>;

// A device context borrowed from a window (GetDC; null: the screen), given back with ReleaseDC.
// With Area::WholeWindow it covers the frame too (GetWindowDC), for painting in the non-client area.
class WindowDc {
 public:
  enum class Area { Client, WholeWindow };
  explicit WindowDc(HWND window, Area area = Area::Client) noexcept
      : window_(window), dc_(area == Area::WholeWindow ? GetWindowDC(window) : GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(WindowDc&& other) noexcept
      : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
  WindowDc& operator=(WindowDc&&) = delete;
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// Selects an object into a device context for its lifetime and then puts back the one that was
// selected before. The object itself stays with its owner, which must outlive the guard. A null
// object or context selects nothing.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) noexcept
      : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~Selection() {
    if (previous_) SelectObject(dc_, previous_);
  }
  Selection(Selection&& other) noexcept : dc_(other.dc_), previous_(std::exchange(other.previous_, nullptr)) {}
  Selection& operator=(Selection&&) = delete;
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace r08::gdi
