// Renders one page of a prepared document to a PNG file with cairo (the PDF is written by
// pdf/pdf_writer.h). Glyphs sit at the advances of the built-in Arial table, so lines match the
// paginator's.
#pragma once

#include <string>
#include <vector>

#include "platform/report/prepared.h"

namespace r08::report {

// One page (0-based) at `dpi` pixels per inch on white. Throws std::runtime_error naming the
// page or the file on failure.
void WritePng(const Document& doc, int page_index, double dpi, const std::string& path);

// A screen's picture of one page, as a preview shows it: `width` x `height` pixels in the
// background colour, the page on white in `page_box` (pixels: left, top, width, height; it may
// lie partly outside), and boxes in millimetres on the page filled with their colour, half
// transparent (found texts). Throws std::runtime_error naming the file on failure.
struct ScreenBox {
  double x = 0, y = 0, width = 0, height = 0;
  Color color = 0xFFFF00;
};
void WriteScreenPng(const Document& doc, int page_index, int width, int height, Color background,
                    const int (&page_box)[4], const std::vector<ScreenBox>& boxes, const std::string& path);

}  // namespace r08::report
