// GDI drawing of prepared pages. Every GDI object has an owner that deletes it.
#include "platform/report/gdi/gdi_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/base/gdi_objects.h"
#include "platform/base/text.h"
#include "platform/report/text_metrics.h"

namespace r08::report {
namespace {

COLORREF ToColorRef(Color c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

struct Mapper {
  double scale;
  int ox, oy;
  int X(double mm) const { return ox + static_cast<int>(std::lround(mm * scale)); }
  int Y(double mm) const { return oy + static_cast<int>(std::lround(mm * scale)); }
  int Len(double mm) const { return static_cast<int>(std::lround(mm * scale)); }
};

// The fonts, pens and brushes of one page, each made once and deleted when the page is drawn: a
// page has hundreds of texts and lines in a few fonts and pens. The objects selected into the DC
// are tracked, so a run of texts in one font and colour changes nothing in the DC.
class PageObjects {
 public:
  explicit PageObjects(HDC dc) : dc_(dc) {}
  // The DC's own selections come back (RestoreDC in DrawPage) before the objects go.
  ~PageObjects() = default;
  PageObjects(const PageObjects&) = delete;
  PageObjects& operator=(const PageObjects&) = delete;

  void SelectFont(const Font& font, LONG height) {
    for (const FontEntry& f : fonts_) {
      if (f.height == height && f.bold == font.bold && f.italic == font.italic && f.family == font.family) {
        Select(f.font.get(), font_selected_);
        return;
      }
    }
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    const std::u16string family = Utf8ToUtf16(font.family.name());
    for (std::size_t i = 0; i < family.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = family[i];
    fonts_.push_back(FontEntry{height, font.bold, font.italic, font.family, gdi::Font(CreateFontIndirectW(&lf))});
    Select(fonts_.back().font.get(), font_selected_);
  }

  // A cosmetic solid pen (outlines) or a geometric one with flat ends (lines).
  void SelectPen(int width, COLORREF color, bool geometric) {
    for (const PenEntry& p : pens_) {
      if (p.width == width && p.color == color && p.geometric == geometric) {
        Select(p.pen.get(), pen_selected_);
        return;
      }
    }
    HPEN pen;
    if (geometric) {
      LOGBRUSH brush{BS_SOLID, color, 0};
      pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, width, &brush, 0, nullptr);
    } else {
      pen = CreatePen(PS_SOLID, width, color);
    }
    pens_.push_back(PenEntry{width, color, geometric, gdi::Pen(pen)});
    Select(pen, pen_selected_);
  }

  HBRUSH Brush(COLORREF color) {
    for (const BrushEntry& b : brushes_)
      if (b.color == color) return b.brush.get();
    brushes_.push_back(BrushEntry{color, gdi::Brush(CreateSolidBrush(color))});
    return brushes_.back().brush.get();
  }

  void SelectHollowBrush() {
    if (!hollow_brush_selected_) {
      SelectObject(dc_, GetStockObject(NULL_BRUSH));
      hollow_brush_selected_ = true;
    }
  }

  void TextColor(COLORREF color) {
    if (!text_color_set_ || text_color_ != color) {
      SetTextColor(dc_, color);
      text_color_ = color;
      text_color_set_ = true;
    }
  }

  // Room for a text's advances, kept from one text to the next.
  std::vector<INT>& Advances() { return advances_; }

 private:
  struct FontEntry {
    LONG height;
    bool bold, italic;
    std::string family;
    gdi::Font font;
  };
  struct PenEntry {
    int width;
    COLORREF color;
    bool geometric;
    gdi::Pen pen;
  };
  struct BrushEntry {
    COLORREF color;
    gdi::Brush brush;
  };
  void Select(HGDIOBJ object, HGDIOBJ& current) {
    if (current == object) return;
    SelectObject(dc_, object);
    current = object;
  }

  HDC dc_;
  std::vector<FontEntry> fonts_;
  std::vector<PenEntry> pens_;
  std::vector<BrushEntry> brushes_;
  HGDIOBJ font_selected_ = nullptr;
  HGDIOBJ pen_selected_ = nullptr;
  bool hollow_brush_selected_ = false;
  bool text_color_set_ = false;
  COLORREF text_color_ = 0;
  std::vector<INT> advances_;
};

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void DrawText(HDC dc, const TextRun& t, const Mapper& m, PageObjects& objects) {
  if (t.text.empty()) return;
  const double px_per_pt = m.scale * 25.4 / 72;
  objects.SelectFont(t.font, -static_cast<LONG>(std::lround(t.font.size_pt * px_per_pt)));

  const std::u16string text = Utf8ToUtf16(t.text);
  // Advances from the shared metrics, so text is placed as on every other output: each
  // character's width is its advance in font units times the font's millimetres per unit, as
  // TextWidth measures one character.
  const double unit_mm = t.font.size_pt * 25.4 / 72.0 / UnitsPerEm();
  std::vector<INT>& dx = objects.Advances();
  dx.clear();
  double pen = 0;
  int placed = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const double width_mm = IsSurrogate(c) ? TextWidth(Utf16ToUtf8(text.substr(i, 1)), t.font)
                                           : static_cast<double>(AdvanceUnits(c, t.font.bold)) * unit_mm;
    pen += width_mm * m.scale;
    int next = static_cast<int>(std::lround(pen));
    dx.push_back(next - placed);
    placed = next;
  }
  const double width_mm = TextWidth(t.text, t.font);
  double x = t.x;
  if (t.align == Align::Right) x = t.x + t.width - width_mm;
  if (t.align == Align::Center) x = t.x + (t.width - width_mm) / 2;
  RECT clip{m.X(t.x), m.Y(t.y), m.X(t.x + t.width), m.Y(t.y + t.height)};
  objects.TextColor(ToColorRef(t.color));
  const int baseline = m.Y(t.y + FontAscent(t.font));
  ExtTextOutW(dc, m.X(x), baseline, t.width > 0 ? ETO_CLIPPED : 0, t.width > 0 ? &clip : nullptr,
              reinterpret_cast<const wchar_t*>(text.data()), static_cast<UINT>(text.size()), dx.data());
}

void DrawRect(HDC dc, const Rect& r, const Mapper& m, PageObjects& objects) {
  RECT box{m.X(r.x), m.Y(r.y), m.X(r.x + r.width), m.Y(r.y + r.height)};
  if (r.filled) FillRect(dc, &box, objects.Brush(ToColorRef(r.fill)));
  if (r.pen_width > 0) {
    objects.SelectPen(std::max(1, m.Len(r.pen_width)), ToColorRef(r.pen), false);
    objects.SelectHollowBrush();
    Rectangle(dc, box.left, box.top, box.right + 1, box.bottom + 1);
  }
}

void DrawLine(HDC dc, const Line& l, const Mapper& m, PageObjects& objects) {
  objects.SelectPen(std::max(1, m.Len(l.pen_width)), ToColorRef(l.pen), true);
  MoveToEx(dc, m.X(l.x1), m.Y(l.y1), nullptr);
  LineTo(dc, m.X(l.x2), m.Y(l.y2));
}

void DrawImage(HDC dc, const Image& image, const Mapper& m) {
  if (!image.bitmap || image.bitmap->width <= 0 || image.bitmap->height <= 0) return;
  const Bitmap& b = *image.bitmap;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = b.width;
  info.bmiHeader.biHeight = -b.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, HALFTONE);
  StretchDIBits(dc, m.X(image.x), m.Y(image.y), m.Len(image.width), m.Len(image.height), 0, 0, b.width, b.height,
                b.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

void DrawPage(HDC dc, const Page& page, double pixels_per_mm, int origin_x, int origin_y) {
  const Mapper m{pixels_per_mm, origin_x, origin_y};
  PageObjects objects(dc);
  const int saved = SaveDC(dc);
  // Every text is drawn the same way: transparent, from its baseline.
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  for (const Primitive& item : page.items) {
    if (auto* t = std::get_if<TextRun>(&item)) {
      DrawText(dc, *t, m, objects);
    } else if (auto* r = std::get_if<Rect>(&item)) {
      DrawRect(dc, *r, m, objects);
    } else if (auto* l = std::get_if<Line>(&item)) {
      DrawLine(dc, *l, m, objects);
    } else if (auto* i = std::get_if<Image>(&item)) {
      DrawImage(dc, *i, m);
    }
  }
  RestoreDC(dc, saved);
}

}  // namespace r08::report
