// Painting the form window: system and fixed colours, the brushes and fonts it made, the
// panels' and bevels' faces.
#include "platform/win32/form_window.h"

#include <cstring>
#include <stdexcept>

#include "platform/win32/form_window_parts.h"

namespace r08::win32 {

using ui::ControlKind;

// System colours are read from the current system settings on each call, while Sys::None returns
// the stored rgb unchanged; the return after the switch covers any system value the switch does
// not list.
COLORREF FormWindow::ColorRef(const ui::Color& color) const {
  using Sys = ui::Color::System;
  switch (color.system) {
    case Sys::ButtonFace:
      return GetSysColor(COLOR_BTNFACE);
    case Sys::Window:
      return GetSysColor(COLOR_WINDOW);
    case Sys::WindowText:
      return GetSysColor(COLOR_WINDOWTEXT);
    case Sys::ButtonShadow:
      return GetSysColor(COLOR_BTNSHADOW);
    case Sys::GrayText:
      return GetSysColor(COLOR_GRAYTEXT);
    case Sys::None:
      return static_cast<COLORREF>(color.rgb);
  }
  return static_cast<COLORREF>(color.rgb);
}

// Each distinct colour gets one brush, kept in brushes_ for the window's life and found again by a
// linear search; a system colour is resolved once, when its brush is made.
HBRUSH FormWindow::BrushFor(const ui::Color& color) {
  for (auto& [c, b] : brushes_)
    if (c == color) return b.get();
  brushes_.emplace_back(color, Brush(CreateSolidBrush(ColorRef(color))));
  return brushes_.back().second.get();
}

HFONT FormWindow::FontFor(const ui::Font& font) {
  for (auto& [f, h] : fonts_)
    if (f == font) return h.get();
  LOGFONTW lf{};
  // GDI reads a negative lfHeight as the character height and a positive one as the cell height,
  // so the sign that reaches lfHeight decides which one is matched.
  lf.lfHeight = -Scaled(-font.height);
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = font.charset == ui::Font::Charset::Ansi ? ANSI_CHARSET : DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  std::wstring face = Wide(font.name);
  // At most LF_FACESIZE - 1 characters are copied and lf was zero-filled, so the last element
  // stays the terminator; longer face names are cut short.
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  Font handle(CreateFontIndirectW(&lf));
  // Nothing is cached on failure, so a later call for the same font tries again.
  if (!handle)
    throw std::runtime_error("Cannot make the font " + font.name + ": " + LastErrorText("CreateFontIndirectW"));
  fonts_.emplace_back(font, std::move(handle));
  return fonts_.back().second.get();
}

// A control's background is its parent's: the form's colour for a direct child or an unknown
// parent, otherwise the parent item's own colour or, failing that, its stored background.
ui::Color FormWindow::BackgroundOf(HWND control) const {
  HWND parent = GetParent(control);
  if (parent == hwnd_ || !parent) return form_->description().color;
  Item* item = ItemOf(parent);
  return item ? (item->control.color ? *item->control.color : item->background) : form_->description().color;
}

void FormWindow::PaintPanel(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  auto it = by_hwnd_.find(hwnd);
  if (it == by_hwnd_.end()) {
    FillRect(dc, &r, BrushFor(BackgroundOf(hwnd)));
    return;
  }
  const Item& item = *it->second;
  if (item.control.kind == ControlKind::Bevel) {
    FillRect(dc, &r, BrushFor(BackgroundOf(hwnd)));
    // A lowered single line along the bottom edge.
    RECT shadow{r.left, r.bottom - 2, r.right, r.bottom - 1};
    RECT light{r.left, r.bottom - 1, r.right, r.bottom};
    FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  } else {
    FillRect(dc, &r, BrushFor(item.control.color ? *item.control.color : item.background));
    if (item.control.bevel) DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
  }
}

}  // namespace r08::win32
