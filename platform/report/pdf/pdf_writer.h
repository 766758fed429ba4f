// Writes a prepared document as a PDF file of its own: one page per document page, text as
// glyph runs of Liberation Sans (embedded, subset, with a Unicode map so text is selectable with
// its accents) placed at the built-in Arial advances, the title, the outline and, with an
// outline, a viewer opening on it.
#pragma once

#include <string>

#include "platform/report/prepared.h"

namespace r08::report {

// Throws std::runtime_error naming the file (or the font file) on failure.
void WritePdf(const Document& doc, const std::string& path);

}  // namespace r08::report
