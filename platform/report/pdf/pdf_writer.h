// Writes a prepared document as a PDF file of its own: one page per document page, text as
// glyph runs of Liberation Sans (embedded, subset, with a Unicode map so text is selectable with
// its accents) placed at the built-in Arial advances, the title, the outline and, with an
// outline, a viewer opening on it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/prepared.h"

namespace r08::report {

// Throws std::runtime_error naming the file (or the font file) on failure.
void WritePdf(const Document& doc, const std::string& path);

// Takes the bytes of the file in order, in large pieces; throws when it cannot.
using PdfSink = std::function<void(std::string_view bytes)>;
// The same file through `write` (for a caller that writes files its own way, such as into a
// temporary file renamed into place). Throws std::runtime_error with the reason.
void WritePdf(const Document& doc, const PdfSink& write);

// The same file written page by page while the pages are laid out (engine.h's PageTaken): each
// page is drawn as it is added and is not needed afterwards; the items `late` names (its page
// descriptions, ascending indexes) keep their places in the page and are drawn by Finish from the
// document the layout returned, whose pages hold just those items in that order. Throws
// std::runtime_error with the reason; after a failure nothing more is written.
class PdfPages {
 public:
  explicit PdfPages(PdfSink write);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  void Add(const Document& so_far, const Page& page, const std::vector<std::size_t>& late);
  void Finish(const Document& laid_out);
  // Reads the font files ahead (while there is nothing to write yet); a file that cannot be read
  // fails later, with the text that needs it.
  void ReadFonts();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace r08::report
