// Renders one page of a prepared document to a PNG file with cairo (the PDF is written by
// pdf/pdf_writer.h). Glyphs sit at the advances of the built-in Arial table, so lines match the
// paginator's.
#pragma once

#include <string>

#include "platform/report/prepared.h"

namespace r08::report {

// One page (0-based) at `dpi` pixels per inch on white. Throws std::runtime_error naming the
// page or the file on failure.
void WritePng(const Document& doc, int page_index, double dpi, const std::string& path);

}  // namespace r08::report
