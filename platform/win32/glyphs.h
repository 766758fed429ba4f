// The pictures of the module's flat buttons, drawn at run time at the size the button needs:
// "Preview" (a page under a magnifier), "Print" (a printer), "Exit" (an open door with an arrow
// out), "Setup" (a printer with a gear), "SavePdf" (a page with a PDF band, an arrow into it),
// the page steps "First", "Prior", "Next", "Last", the dialog buttons "Ok" (a tick), "Cancel"
// (a cross), "Find" (a magnifier), and the list ticks "SelectAll", "SelectNone", "InvertSelection" (rows of check boxes).
#pragma once

#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace r08::win32 {

// Whether a glyph of that name exists.
bool IsGlyphName(const std::string& name);

// The colour that stands for "transparent" in the strips below (the image list's mask colour).
constexpr COLORREF kGlyphKeyColor = RGB(255, 0, 255);

// A 24-bit strip of the named glyphs side by side, each size × size, on kGlyphKeyColor; an
// unknown name leaves its square empty. The caller owns the bitmap (a win32::Bitmap).
HBITMAP DrawGlyphStrip(const std::vector<std::string>& names, int size);

}  // namespace r08::win32
