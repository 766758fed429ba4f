// The glyphs of the flat buttons, drawn with GDI on a 24-unit grid scaled to the asked size.
#include "platform/win32/glyphs.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/win32/handles.h"

namespace r08::win32 {
namespace {

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kInk = RGB(64, 64, 64);

// Draws on a square `size` wide whose top left is at (x0, 0), in units of 1/24 of it.
class GlyphCanvas {
 public:
  GlyphCanvas(HDC dc, int x0, int size) : dc_(dc), x0_(x0), size_(size) {}
  int X(double u) const { return x0_ + static_cast<int>(u * size_ / 24.0 + 0.5); }
  int Y(double u) const { return static_cast<int>(u * size_ / 24.0 + 0.5); }
  int W(double u) const { return std::max(1, static_cast<int>(u * size_ / 24.0 + 0.5)); }

  void Rect(double l, double t, double r, double b, COLORREF fill, COLORREF line) {
    Select(fill, line, 1);
    Rectangle(dc_, X(l), Y(t), X(r), Y(b));
  }
  void Ellipse(double l, double t, double r, double b, COLORREF fill, COLORREF line, double width) {
    Select(fill, line, width);
    ::Ellipse(dc_, X(l), Y(t), X(r), Y(b));
  }
  void Line(double x1, double y1, double x2, double y2, COLORREF line, double width) {
    Select(RGB(0, 0, 0), line, width);
    MoveToEx(dc_, X(x1), Y(y1), nullptr);
    LineTo(dc_, X(x2), Y(y2));
  }
  void Polygon(std::initializer_list<POINT> units, COLORREF fill, COLORREF line) {
    std::vector<POINT> pts;
    for (POINT p : units) pts.push_back({X(p.x), Y(p.y)});
    Select(fill, line, 1);
    ::Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
  }

 private:
  // The pen and brush of the next shape, in place of the previous shape's.
  void Select(COLORREF fill, COLORREF line, double width) {
    pen_selected_.reset();
    brush_selected_.reset();
    pen_.reset(CreatePen(PS_SOLID, W(width), line));
    brush_.reset(CreateSolidBrush(fill));
    pen_selected_.emplace(dc_, pen_.get());
    brush_selected_.emplace(dc_, brush_.get());
  }
  HDC dc_;
  int x0_, size_;
  Pen pen_;
  Brush brush_;
  std::optional<Selection> pen_selected_, brush_selected_;  // destroyed before what they select
};

void Page(GlyphCanvas& p, double l, double t, double r, double b) {
  p.Rect(l, t, r, b, RGB(255, 255, 255), kInk);
  for (double y = t + 3; y < b - 1.5; y += 2.5) p.Line(l + 2, y, r - 2, y, RGB(150, 150, 150), 1);
}

void Printer(GlyphCanvas& p) {
  p.Rect(6, 2, 18, 10, RGB(255, 255, 255), kInk);  // the paper going in
  p.Rect(2, 9, 22, 18, RGB(200, 200, 200), kInk);  // the body
  p.Rect(4, 11, 20, 13, RGB(120, 120, 120), RGB(120, 120, 120));
  p.Rect(17, 14.5, 19.5, 16, RGB(0, 170, 0), RGB(0, 120, 0));  // the lamp
  p.Rect(6, 16, 18, 22, RGB(255, 255, 255), kInk);  // the page coming out
  p.Line(8, 18.5, 16, 18.5, RGB(150, 150, 150), 1);
}

// A check box `size` units square at (l, t), with its tick or empty.
void CheckBox(GlyphCanvas& p, double l, double t, double size, bool ticked) {
  p.Rect(l, t, l + size, t + size, RGB(255, 255, 255), kInk);
  if (!ticked) return;
  const double u = size / 14;
  p.Line(l + 3 * u, t + 7 * u, l + 6 * u, t + 10.5 * u, RGB(0, 130, 0), 2.4 * u);
  p.Line(l + 6 * u, t + 10.5 * u, l + 11 * u, t + 3.5 * u, RGB(0, 130, 0), 2.4 * u);
}

void Draw(GlyphCanvas& p, const std::string& name) {
  if (name == "Preview") {
    Page(p, 3, 1, 16, 20);
    p.Line(14.5, 14.5, 21.5, 21.5, RGB(120, 70, 20), 3);  // the handle
    p.Ellipse(7, 7, 17, 17, RGB(200, 230, 255), kNavy, 1.6);  // the lens
  } else if (name == "Print") {
    Printer(p);
  } else if (name == "Setup") {
    Printer(p);
    // A gear over the printer's corner.
    for (int i = 0; i < 4; ++i) {
      const double cx = 17, cy = 17;
      const double dx[4] = {0, 5, 3.6, -3.6}, dy[4] = {-5, 0, 3.6, 3.6};
      p.Line(cx - dx[i], cy - dy[i], cx + dx[i], cy + dy[i], kNavy, 2.4);
    }
    p.Ellipse(13, 13, 21, 21, RGB(90, 110, 170), kNavy, 1);
    p.Ellipse(15.5, 15.5, 18.5, 18.5, RGB(255, 255, 255), kNavy, 1);
  } else if (name == "Exit") {
    p.Rect(4, 2, 15, 22, RGB(230, 230, 230), kInk);  // the frame
    p.Polygon({{4, 2}, {11, 5}, {11, 23}, {4, 22}}, RGB(170, 105, 40), RGB(110, 60, 20));  // the open door
    p.Rect(8.6, 12, 9.8, 14, RGB(255, 220, 0), RGB(110, 60, 20));  // its knob
    p.Polygon({{13, 10}, {18, 10}, {18, 7}, {23, 12}, {18, 17}, {18, 14}, {13, 14}}, RGB(210, 30, 30),
              RGB(140, 0, 0));  // the way out
  } else if (name == "First" || name == "Last") {
    const bool first = name == "First";
    const double bar = first ? 5 : 17;
    p.Rect(bar, 5, bar + 2.5, 19, kNavy, kNavy);
    if (first)
      p.Polygon({{19, 5}, {19, 19}, {9, 12}}, kNavy, kNavy);
    else
      p.Polygon({{5, 5}, {5, 19}, {15, 12}}, kNavy, kNavy);
  } else if (name == "Prior") {
    p.Polygon({{16, 5}, {16, 19}, {7, 12}}, kNavy, kNavy);
  } else if (name == "Next") {
    p.Polygon({{8, 5}, {8, 19}, {17, 12}}, kNavy, kNavy);
  } else if (name == "SavePdf") {
    // A page with a red "PDF" band and an arrow down into it.
    Page(p, 5, 1, 19, 23);
    p.Rect(3, 13, 21, 20, RGB(200, 20, 20), RGB(140, 0, 0));
    for (double x : {5.5, 10.5, 15.5}) p.Rect(x, 15, x + 3, 18, RGB(255, 255, 255), RGB(255, 255, 255));
    p.Polygon({{10, 2}, {14, 2}, {14, 7}, {17, 7}, {12, 12}, {7, 7}, {10, 7}}, kNavy, kNavy);
  } else if (name == "Ok") {
    p.Line(4, 13, 10, 19, RGB(0, 140, 0), 3.5);
    p.Line(10, 19, 20, 5, RGB(0, 140, 0), 3.5);
  } else if (name == "Cancel") {
    p.Line(5, 5, 19, 19, RGB(200, 0, 0), 3.5);
    p.Line(19, 5, 5, 19, RGB(200, 0, 0), 3.5);
  } else if (name == "Find") {
    p.Line(14, 14, 21.5, 21.5, RGB(120, 70, 20), 3.5);  // the handle
    p.Ellipse(2.5, 2.5, 16.5, 16.5, RGB(200, 230, 255), kNavy, 2);  // the lens
  } else if (name == "SelectAll" || name == "SelectNone") {
    // Two check boxes, one behind the other: both ticked, or both empty.
    const bool ticked = name == "SelectAll";
    CheckBox(p, 9, 1, 14, ticked);
    CheckBox(p, 1, 9, 14, ticked);
  } else if (name == "InvertSelection") {
    // A ticked box and an empty one side by side, an arrow both ways under them.
    CheckBox(p, 1, 1, 10, true);
    CheckBox(p, 13, 1, 10, false);
    p.Rect(6, 16.5, 18, 18.5, kNavy, kNavy);
    p.Polygon({{1, 17}, {7, 12}, {7, 22}}, kNavy, kNavy);
    p.Polygon({{23, 17}, {17, 12}, {17, 22}}, kNavy, kNavy);
  }
}

}  // namespace

bool IsGlyphName(const std::string& name) {
  for (const char* known : {"Preview", "Print", "Exit", "Setup", "SavePdf", "First", "Prior", "Next", "Last", "Ok", "Cancel",
                            "Find", "SelectAll", "SelectNone", "InvertSelection"})
    if (name == known) return true;
  return false;
}

HBITMAP DrawGlyphStrip(const std::vector<std::string>& names, int size) {
  const int count = std::max<int>(1, static_cast<int>(names.size()));
  Bitmap strip;
  CreatedDc dc;
  {
    const WindowDc screen(nullptr);
    strip.reset(CreateCompatibleBitmap(screen.get(), size * count, size));
    dc.reset(CreateCompatibleDC(screen.get()));
  }
  if (!strip || !dc)
    throw std::runtime_error("Cannot make the buttons' glyphs: " + LastErrorText("CreateCompatibleBitmap"));
  {
    const Selection selected(dc.get(), strip.get());
    const Brush key(CreateSolidBrush(kGlyphKeyColor));
    RECT all{0, 0, size * count, size};
    FillRect(dc.get(), &all, key.get());
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      GlyphCanvas canvas(dc.get(), i * size, size);
      Draw(canvas, names[i]);
    }
  }
  return strip.release();
}

}  // namespace r08::win32
