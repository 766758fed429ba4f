// Draws prepared pages with GDI into any device context (the preview window, the printer, a
// memory bitmap), at any scale, placing every glyph at the shared metrics' advances.
#pragma once

#include "platform/base/win32_api.h"
#include "platform/report/prepared.h"

namespace r08::report {

// Draws the page with its top-left corner at (origin_x, origin_y) device pixels and
// `pixels_per_mm` device pixels per millimetre. The page background is not painted.
void DrawPage(HDC dc, const Page& page, double pixels_per_mm, int origin_x = 0, int origin_y = 0);

}  // namespace r08::report
