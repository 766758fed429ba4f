// GDI printing: the page loop, on a printer or a recording device.
#include "platform/report/gdi/gdi_printer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/base/gdi_objects.h"
#include "platform/base/win32_text.h"
#include "platform/report/gdi/gdi_renderer.h"

namespace r08::report {

// ---- devices -----------------------------------------------------------------------------------

void PrinterDevice::StartDoc(const std::string& title) {
  // An empty title is sent as "Report". `name` must stay alive until StartDocW returns, because
  // `lpszDocName` points into it.
  std::wstring name = win32::Wide(title.empty() ? "Report" : title);
  DOCINFOW info{};
  info.cbSize = sizeof info;
  info.lpszDocName = name.c_str();
  if (::StartDocW(dc_, &info) <= 0)
    throw std::runtime_error("The printer refused the document: " + win32::ErrorText(GetLastError()));
}

HDC PrinterDevice::StartPage() {
  if (::StartPage(dc_) <= 0) throw std::runtime_error("The printer refused a page: " + win32::ErrorText(GetLastError()));
  return dc_;
}

void PrinterDevice::EndPage() {
  if (::EndPage(dc_) <= 0) throw std::runtime_error("The printer failed on a page: " + win32::ErrorText(GetLastError()));
}

void PrinterDevice::EndDoc() { ::EndDoc(dc_); }
void PrinterDevice::Abort() { ::AbortDoc(dc_); }
double PrinterDevice::PixelsPerMm() const { return GetDeviceCaps(dc_, LOGPIXELSX) / 25.4; }
// A printer DC's origin is the printable area's corner. Drawing at minus the physical offset puts
// the page's (0,0) at the paper's corner.
POINT PrinterDevice::Origin() const {
  return POINT{-GetDeviceCaps(dc_, PHYSICALOFFSETX), -GetDeviceCaps(dc_, PHYSICALOFFSETY)};
}

MetafileDevice::MetafileDevice(double page_width_mm, double page_height_mm, HDC reference)
    : width_mm_(page_width_mm), height_mm_(page_height_mm), reference_(reference) {}

// A page left recording, when a throw came between StartPage and EndPage, is closed here and
// deleted along with every finished page.
MetafileDevice::~MetafileDevice() {
  if (recording_) DeleteEnhMetaFile(CloseEnhMetaFile(recording_));
  for (HENHMETAFILE page : pages_) DeleteEnhMetaFile(page);
}

void MetafileDevice::StartDoc(const std::string& title) {
  title_ = title;
  ++documents_;
}

HDC MetafileDevice::StartPage() {
  // The frame in hundredths of a millimetre.
  RECT frame{0, 0, static_cast<LONG>(width_mm_ * 100), static_cast<LONG>(height_mm_ * 100)};
  recording_ = CreateEnhMetaFileW(reference_, nullptr, &frame, nullptr);
  if (!recording_) throw std::runtime_error("Cannot record a page: " + win32::LastErrorText("CreateEnhMetaFileW"));
  return recording_;
}

void MetafileDevice::EndPage() {
  // `recording_` is cleared before the check, so a failed close is never closed a second time by
  // the destructor.
  HENHMETAFILE page = CloseEnhMetaFile(recording_);
  recording_ = nullptr;
  if (!page) throw std::runtime_error("Cannot record a page: " + win32::LastErrorText("CloseEnhMetaFile"));
  pages_.push_back(page);
}

void MetafileDevice::EndDoc() {}

double MetafileDevice::PixelsPerMm() const {
  // A null reference matches StartPage, whose recording then takes the screen as its reference.
  if (reference_) return GetDeviceCaps(reference_, LOGPIXELSX) / 25.4;
  const gdi::WindowDc screen(nullptr);
  return GetDeviceCaps(screen.get(), LOGPIXELSX) / 25.4;
}

// ---- the page loop -----------------------------------------------------------------------------

void PrintPages(PageDevice& device, const Document& doc, int from, int to,
                const std::function<void(int page, int count)>& progress) {
  const int count = static_cast<int>(doc.pages.size());
  // Clamping keeps the range inside the document. With 3 pages, from 0 and to 99 become 1 and 3.
  // When `from` ends above `to`, no page is drawn, but StartDoc and EndDoc still run.
  from = std::max(1, from);
  to = std::min(count, to);
  device.StartDoc(doc.title);
  try {
    const double ppmm = device.PixelsPerMm();
    const POINT origin = device.Origin();
    for (int p = from; p <= to; ++p) {
      // `count` is the document's page total, not the size of the range.
      if (progress) progress(p, count);
      HDC dc = device.StartPage();
      DrawPage(dc, doc.pages[static_cast<std::size_t>(p - 1)], ppmm, origin.x, origin.y);
      device.EndPage();
    }
  } catch (...) {
    // Any throw, whether from the device, the progress callback or drawing, aborts the job and is
    // rethrown. EndDoc is reached only when every page succeeded.
    device.Abort();
    throw;
  }
  device.EndDoc();
}

void PrintToDC(HDC printer, const Document& doc) {
  PrinterDevice device(printer);
  PrintPages(device, doc, 1, static_cast<int>(doc.pages.size()));
}

}  // namespace r08::report
