// Text dump of prepared documents.
#include "tools/r08/document_dump.h"

#include <cstdio>

namespace r08::tool {

void DumpDocument(const report::Document& doc, std::ostream& out) {
  char buf[512];
  out << "document \"" << doc.title << "\" " << doc.pages.size() << " pages\n";
  // Outline and page numbers are stored zero-based and printed one-based.
  for (const report::OutlineEntry& e : doc.outline) out << "outline page " << e.page + 1 << ": " << e.title << "\n";
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    out << "--- page " << p + 1 << "\n";
    for (const report::Primitive& item : doc.pages[p].items) {
      if (auto* t = std::get_if<report::TextRun>(&item)) {
        // Fixed-width fields keep the columns aligned for diffs. Bold shows as "b" or a space, and
        // any alignment other than Left or Right prints as C. The text is streamed after buf, so
        // the 512-byte buffer never cuts it short.
        std::snprintf(buf, sizeof buf, "text %7.2f %7.2f w%6.2f %4.1fpt%s #%06X %c \"", t->x, t->y, t->width,
                      t->font.size_pt, t->font.bold ? "b" : " ", t->color,
                      t->align == report::Align::Left ? 'L' : t->align == report::Align::Right ? 'R' : 'C');
        out << buf << t->text << "\"\n";
      } else if (auto* r = std::get_if<report::Rect>(&item)) {
        std::snprintf(buf, sizeof buf, "rect %7.2f %7.2f %7.2f x %6.2f%s\n", r->x, r->y, r->width, r->height,
                      r->filled ? (r->fill == report::kRed ? " red" : r->fill == report::kSilver ? " silver" : " filled") : "");
        out << buf;
      } else if (auto* l = std::get_if<report::Line>(&item)) {
        std::snprintf(buf, sizeof buf, "line %7.2f %7.2f -> %7.2f %7.2f\n", l->x1, l->y1, l->x2, l->y2);
        out << buf;
      } else if (auto* i = std::get_if<report::Image>(&item)) {
        std::snprintf(buf, sizeof buf, "image %7.2f %7.2f %7.2f x %6.2f\n", i->x, i->y, i->width, i->height);
        out << buf;
      }
    }
  }
}

}  // namespace r08::tool
