// The prepared document: pages of drawing primitives in millimetres, laid out once by the
// report engine and read by every renderer (PDF/PNG with cairo, screen and printer with GDI).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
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

// A font's family name. Every text laid out carries its font, so the name is not copied with it:
// each distinct name is kept once for the process and a family refers to it (copied as a pointer,
// compared by it).
class FontFamily {
 public:
  FontFamily(const char* name = "Arial") : name_(Intern(name)) {}
  FontFamily(const std::string& name) : name_(Intern(name)) {}
  const std::string& name() const { return *name_; }
  operator const std::string&() const { return *name_; }

  // The same name is the same copy within one module; a family made in another module (another
  // copy of these names) is compared by its text.
  friend bool operator==(const FontFamily& a, const FontFamily& b) { return a.name_ == b.name_ || *a.name_ == *b.name_; }
  friend bool operator==(const FontFamily& a, const std::string& b) { return *a.name_ == b; }
  friend bool operator==(const FontFamily& a, const char* b) { return *a.name_ == b; }

 private:
  // The one copy of the name; the names live as long as the process (they are few).
  static const std::string* Intern(std::string_view name) {
    static std::atomic_flag busy = ATOMIC_FLAG_INIT;
    static std::deque<std::string> names;  // a deque: a name stays where it is as more are added
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
    const std::string* kept = nullptr;
    for (const std::string& n : names) {
      if (n == name) {
        kept = &n;
        break;
      }
    }
    if (!kept) kept = &names.emplace_back(name);
    busy.clear(std::memory_order_release);
    return kept;
  }

  const std::string* name_;
};

struct Font {
  FontFamily family = "Arial";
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
