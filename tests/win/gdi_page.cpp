// gdi_page.exe DOC PAGE DPI OUT.bmp: draws one page of a prepared document with the module's
// GDI renderer into a white 24-bit memory bitmap and saves it, so the Windows tests can compare
// GDI's page with cairo's PNG of the same page.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/report/document_io.h"
#include "platform/report/gdi/gdi_renderer.h"
#include "platform/win32/win32.h"

// Parses the DOC file, checks that PAGE lies in 1..page count and DPI is positive, and sizes the
// page in pixels as millimetres times DPI/25.4, rounded: 210 mm at 96 dpi gives 793.7, so 794. It
// draws that page with DrawPage into a white 24-bit DIB section selected into a memory DC, and
// GdiFlush makes the batched drawing reach the bits before they are read. The file gets both
// headers, then stride × height bytes, each row padded to a multiple of four (794 × 3 = 2382 →
// 2384). Exit codes are 2 for a wrong argument count, 1 for any thrown error and 0 on success.
int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fputs("usage: gdi_page.exe DOC PAGE DPI OUT.bmp\n", stderr);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the document");
    r08::report::Document doc = r08::report::ReadDocument(in);
    const int page = _wtoi(argv[2]);
    const double dpi = _wtof(argv[3]);
    if (page < 1 || page > static_cast<int>(doc.pages.size()) || dpi <= 0) throw std::runtime_error("bad page or dpi");
    const double ppmm = dpi / 25.4;
    const int width = static_cast<int>(doc.page_width * ppmm + 0.5);
    const int height = static_cast<int>(doc.page_height * ppmm + 0.5);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap) throw std::runtime_error("cannot create the memory bitmap");
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    r08::report::DrawPage(dc, doc.pages[page - 1], ppmm);
    GdiFlush();

    const int stride = ((width * 3 + 3) / 4) * 4;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + stride * height;
    std::ofstream out(argv[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride) * height);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    if (!out) throw std::runtime_error("cannot write the bitmap");
    std::printf("page %d drawn: %d x %d pixels\n", page, width, height);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gdi_page: %s\n", e.what());
    return 1;
  }
}
