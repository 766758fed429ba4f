// GDI drawing of prepared pages. Every GDI object has an owner that deletes it.
#include "platform/report/gdi/gdi_renderer.h"

#include <cmath>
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

void DrawText(HDC dc, const TextRun& t, const Mapper& m) {
  if (t.text.empty()) return;
  const double px_per_pt = m.scale * 25.4 / 72;
  LOGFONTW lf{};
  lf.lfHeight = -static_cast<LONG>(std::lround(t.font.size_pt * px_per_pt));
  lf.lfWeight = t.font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = t.font.italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::u16string family = Utf8ToUtf16(t.font.family);
  for (std::size_t i = 0; i < family.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = family[i];
  const gdi::Font font(CreateFontIndirectW(&lf));
  const gdi::Selection selected(dc, font.get());

  std::u16string text = Utf8ToUtf16(t.text);
  // Advances from the shared metrics, so text is placed as on every other output.
  std::vector<INT> dx;
  double pen = 0;
  int placed = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string one = Utf16ToUtf8(text.substr(i, 1));
    pen += TextWidth(one, t.font) * m.scale;
    int next = static_cast<int>(std::lround(pen));
    dx.push_back(next - placed);
    placed = next;
  }
  const double width_mm = TextWidth(t.text, t.font);
  double x = t.x;
  if (t.align == Align::Right) x = t.x + t.width - width_mm;
  if (t.align == Align::Center) x = t.x + (t.width - width_mm) / 2;
  RECT clip{m.X(t.x), m.Y(t.y), m.X(t.x + t.width), m.Y(t.y + t.height)};
  SetTextColor(dc, ToColorRef(t.color));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  const int baseline = m.Y(t.y + FontAscent(t.font));
  ExtTextOutW(dc, m.X(x), baseline, t.width > 0 ? ETO_CLIPPED : 0, t.width > 0 ? &clip : nullptr,
              reinterpret_cast<const wchar_t*>(text.data()), static_cast<UINT>(text.size()), dx.data());
}

void DrawRect(HDC dc, const Rect& r, const Mapper& m) {
  RECT box{m.X(r.x), m.Y(r.y), m.X(r.x + r.width), m.Y(r.y + r.height)};
  if (r.filled) {
    const gdi::Brush brush(CreateSolidBrush(ToColorRef(r.fill)));
    FillRect(dc, &box, brush.get());
  }
  if (r.pen_width > 0) {
    const gdi::Pen pen(CreatePen(PS_SOLID, std::max(1, m.Len(r.pen_width)), ToColorRef(r.pen)));
    const gdi::Selection pen_selected(dc, pen.get());
    const gdi::Selection hollow(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, box.left, box.top, box.right + 1, box.bottom + 1);
  }
}

void DrawLine(HDC dc, const Line& l, const Mapper& m) {
  LOGBRUSH brush{BS_SOLID, ToColorRef(l.pen), 0};
  const gdi::Pen pen(
      ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, std::max(1, m.Len(l.pen_width)), &brush, 0, nullptr));
  const gdi::Selection selected(dc, pen.get());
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
  const int saved = SaveDC(dc);
  for (const Primitive& item : page.items) {
    if (auto* t = std::get_if<TextRun>(&item)) {
      DrawText(dc, *t, m);
    } else if (auto* r = std::get_if<Rect>(&item)) {
      DrawRect(dc, *r, m);
    } else if (auto* l = std::get_if<Line>(&item)) {
      DrawLine(dc, *l, m);
    } else if (auto* i = std::get_if<Image>(&item)) {
      DrawImage(dc, *i, m);
    }
  }
  RestoreDC(dc, saved);
}

}  // namespace r08::report
