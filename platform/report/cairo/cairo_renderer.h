// Renders a prepared document with cairo: every page to a PDF file, or one page to a PNG file.
// Glyphs sit at the advances of the built-in Arial table, so lines match the paginator's.
#pragma once

#include <string>

#include "platform/report/prepared.h"

namespace r08::report {

// One PDF page per document page, fonts embedded and subset, text selectable, the title as
// metadata and the outline as bookmarks. Throws std::runtime_error naming the file on failure.
void WritePdf(const Document& doc, const std::string& path);

// One page (0-based) at `dpi` pixels per inch on white. Throws std::runtime_error naming the
// page or the file on failure.
void WritePng(const Document& doc, int page_index, double dpi, const std::string& path);

}  // namespace r08::report
