// Text form of prepared documents: one line per primitive, texts escaped, numbers exact.
#include "platform/report/document_io.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace r08::report {
namespace {

// Only the backslash, LF and CR are escaped, so each record stays on one line and Unescape can
// reverse it.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// After a backslash, 'n' gives LF and 'r' gives CR, and any other character stands for itself, so
// "\\\\" yields one backslash. A lone backslash at the end is kept as it is.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The text after the first `fields` blank-separated fields of the line.
std::string Rest(const std::string& line, int fields) {
  std::size_t at = 0;
  for (int i = 0; i < fields; ++i) {
    at = line.find(' ', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  return line.substr(at);
}

}  // namespace

void WriteDocument(const Document& doc, std::ostream& out) {
  char buf[256];
  out << "R08DOC 1\n";
  // %.17g writes enough digits for each double to read back as the same value.
  std::snprintf(buf, sizeof buf, "size %.17g %.17g\n", doc.page_width, doc.page_height);
  out << buf << "title " << Escape(doc.title) << "\n";
  if (!doc.file_title.empty()) out << "file_title " << Escape(doc.file_title) << "\n";
  for (const OutlineEntry& e : doc.outline) {
    // The title comes last on the line, so Rest can take all of it, spaces included.
    std::snprintf(buf, sizeof buf, "outline %d %.17g ", e.page, e.y);
    out << buf << Escape(e.title) << "\n";
  }
  for (const Page& page : doc.pages) {
    out << "page\n";
    for (const Primitive& item : page.items) {
      if (auto* t = std::get_if<TextRun>(&item)) {
        // The kind and nine numbers make ten fields, which is the count ReadDocument skips. A tab
        // then separates the font family from the text. The bools are promoted to int for %d.
        std::snprintf(buf, sizeof buf, "text %.17g %.17g %.17g %.17g %.17g %d %d %u %d ", t->x, t->y, t->width,
                      t->height, t->font.size_pt, t->font.bold, t->font.italic, t->color, static_cast<int>(t->align));
        out << buf << Escape(t->font.family) << "\t" << Escape(t->text) << "\n";
      } else if (auto* r = std::get_if<Rect>(&item)) {
        std::snprintf(buf, sizeof buf, "rect %.17g %.17g %.17g %.17g %d %u %.17g %u\n", r->x, r->y, r->width, r->height,
                      r->filled, r->fill, r->pen_width, r->pen);
        out << buf;
      } else if (auto* l = std::get_if<Line>(&item)) {
        std::snprintf(buf, sizeof buf, "line %.17g %.17g %.17g %.17g %.17g %u\n", l->x1, l->y1, l->x2, l->y2,
                      l->pen_width, l->pen);
        out << buf;
      } else if (auto* im = std::get_if<Image>(&item)) {
        // An image without a bitmap is written as 0 0 with no hex. Otherwise the pixels follow in
        // stored order, eight hex digits each, with no separators.
        int w = im->bitmap ? im->bitmap->width : 0, h = im->bitmap ? im->bitmap->height : 0;
        std::snprintf(buf, sizeof buf, "image %.17g %.17g %.17g %.17g %d %d ", im->x, im->y, im->width, im->height, w, h);
        out << buf;
        if (im->bitmap) {
          for (std::uint32_t px : im->bitmap->pixels) {
            std::snprintf(buf, sizeof buf, "%08X", px);
            out << buf;
          }
        }
        out << "\n";
      }
    }
  }
}

Document ReadDocument(std::istream& in) {
  Document doc;
  std::string line;
  int number = 0;
  // The lambda returns the error rather than throwing it, so call sites read "throw fail()". Line
  // numbers count from 1, the header included.
  auto fail = [&]() { return std::runtime_error("Cannot read the document at line " + std::to_string(number)); };
  if (!std::getline(in, line) || line != "R08DOC 1") throw std::runtime_error("Not a prepared document");
  ++number;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "size") {
      // operator>> reads back the %.17g numbers exactly.
      if (!(fields >> doc.page_width >> doc.page_height)) throw fail();
    } else if (kind == "title") {
      doc.title = Unescape(Rest(line, 1));
    } else if (kind == "file_title") {
      doc.file_title = Unescape(Rest(line, 1));
    } else if (kind == "outline") {
      OutlineEntry e;
      if (!(fields >> e.page >> e.y)) throw fail();
      e.title = Unescape(Rest(line, 3));
      doc.outline.push_back(e);
    } else if (kind == "page") {
      doc.pages.emplace_back();
    } else if (doc.pages.empty()) {
      throw fail();
    } else if (kind == "text") {
      TextRun t;
      int bold, italic, align;
      if (!(fields >> t.x >> t.y >> t.width >> t.height >> t.font.size_pt >> bold >> italic >> t.color >> align)) throw fail();
      t.font.bold = bold != 0;
      t.font.italic = italic != 0;
      t.align = static_cast<Align>(align);
      // The record skips the kind and nine numbers; the first tab then splits the family from the
      // text.
      std::string rest = Rest(line, 10);
      std::size_t tab = rest.find('\t');
      if (tab == std::string::npos) throw fail();
      t.font.family = Unescape(rest.substr(0, tab));
      t.text = Unescape(rest.substr(tab + 1));
      doc.pages.back().items.push_back(t);
    } else if (kind == "rect") {
      Rect r;
      int filled;
      if (!(fields >> r.x >> r.y >> r.width >> r.height >> filled >> r.fill >> r.pen_width >> r.pen)) throw fail();
      r.filled = filled != 0;
      doc.pages.back().items.push_back(r);
    } else if (kind == "line") {
      Line l;
      if (!(fields >> l.x1 >> l.y1 >> l.x2 >> l.y2 >> l.pen_width >> l.pen)) throw fail();
      doc.pages.back().items.push_back(l);
    } else if (kind == "image") {
      Image im;
      int w, h;
      std::string hex;
      if (!(fields >> im.x >> im.y >> im.width >> im.height >> w >> h)) throw fail();
      // The hex may be absent. A zero width or height yields an image without a bitmap, as the
      // writer emits.
      fields >> hex;
      if (w > 0 && h > 0) {
        // There must be eight hex digits per pixel: a 2 × 3 bitmap needs 48.
        if (hex.size() != static_cast<std::size_t>(w) * h * 8) throw fail();
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->width = w;
        bitmap->height = h;
        bitmap->pixels.resize(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < bitmap->pixels.size(); ++i) {
          bitmap->pixels[i] = static_cast<std::uint32_t>(std::stoul(hex.substr(i * 8, 8), nullptr, 16));
        }
        im.bitmap = bitmap;
      }
      doc.pages.back().items.push_back(im);
    } else if (!kind.empty()) {
      throw fail();
    }
  }
  return doc;
}

}  // namespace r08::report
