// The prepared document: pages of drawing primitives in millimetres, laid out once by the
// report engine and read by every renderer (PDF/PNG with cairo, screen and printer with GDI).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/bitmap.h"

namespace r08::report {

// 0xRRGGBB.
using Color = std::uint32_t;
constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kSilver = 0xC0C0C0;
constexpr Color kRed = 0xFF0000;

struct Font {
  std::string family = "Arial";
  double size_pt = 8;
  bool bold = false;
  bool italic = false;
};

enum class Align { Left, Center, Right };

// One line of text. (x, y) is the top-left corner of its box; the baseline lies at
// y + ascent of the font. The text is drawn inside the box with the alignment, clipped to it.
struct TextRun {
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;  // UTF-8
  Font font;
  Color color = kBlack;
  Align align = Align::Left;
};

// A rectangle, filled and/or outlined (pen width in millimetres; 0 = no outline).
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool filled = false;
  Color fill = kWhite;
  double pen_width = 0;
  Color pen = kBlack;
};

struct Line {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double pen_width = 0.265;  // millimetres
  Color pen = kBlack;
};

// A picture stretched to its box.
struct Image {
  double x = 0, y = 0, width = 0, height = 0;
  std::shared_ptr<const Bitmap> bitmap;
};

using Primitive = std::variant<TextRun, Rect, Line, Image>;

struct Page {
  std::vector<Primitive> items;  // in drawing order
};

struct OutlineEntry {
  std::string title;
  int page = 0;  // 0-based
  double y = 0;  // millimetres from the top
};

struct Document {
  double page_width = 297;   // millimetres
  double page_height = 210;
  std::string title;       // the document name (print job)
  std::string file_title;  // what a file of it says it is (a PDF's Title); `title` when empty
  std::string file_name;   // the name proposed for a file of it, without folder nor extension
  std::vector<Page> pages;
  std::vector<OutlineEntry> outline;
};

}  // namespace r08::report
