// Writes a prepared document as a PDF file of its own: one page per document page, text as
// glyph runs of Liberation Sans (embedded, subset, with a Unicode map so text is selectable with
// its accents) placed at the built-in Arial advances, the title, the outline and, with an
// outline, a viewer opening on it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/report/prepared.h"

namespace r08::report {

// Throws std::runtime_error naming the file (or the font file) on failure.
void WritePdf(const Document& doc, const std::string& path);

// Takes the bytes of the file in order, in large pieces; throws when it cannot.
using PdfSink = std::function<void(std::string_view bytes)>;
// The same file through `write` (for a caller that writes files its own way, such as into a
// temporary file renamed into place). Throws std::runtime_error with the reason.
void WritePdf(const Document& doc, const PdfSink& write);

}  // namespace r08::report
