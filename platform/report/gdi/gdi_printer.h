// Printing prepared documents through GDI: every page drawn with the GDI renderer at the
// device's resolution, on a printer or on a device that records the pages. Choosing the printer
// (the print dialog) belongs to the windows that ask for printing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/win32_api.h"
#include "platform/report/prepared.h"

namespace r08::report {

// Where printed pages go: a printer's device context, or a recording of each page.
class PageDevice {
 public:
  virtual ~PageDevice() = default;
  virtual void StartDoc(const std::string& title) = 0;
  // The context to draw the page on, its resolution and the page's origin in it.
  virtual HDC StartPage() = 0;
  virtual void EndPage() = 0;
  virtual void EndDoc() = 0;
  virtual void Abort() {}
  virtual double PixelsPerMm() const = 0;
  virtual POINT Origin() const { return POINT{0, 0}; }
};

// A printer's device context (not owned): StartDoc, StartPage/EndPage per page, EndDoc; pages
// placed at the printable area's origin.
class PrinterDevice : public PageDevice {
 public:
  explicit PrinterDevice(HDC printer) : dc_(printer) {}
  void StartDoc(const std::string& title) override;
  HDC StartPage() override;
  void EndPage() override;
  void EndDoc() override;
  void Abort() override;
  double PixelsPerMm() const override;
  POINT Origin() const override;

 private:
  HDC dc_;
};

// Records every page as an enhanced metafile at the reference context's resolution (the screen
// when null): what a printer would have received, page by page.
class MetafileDevice : public PageDevice {
 public:
  explicit MetafileDevice(double page_width_mm, double page_height_mm, HDC reference = nullptr);
  ~MetafileDevice() override;
  MetafileDevice(const MetafileDevice&) = delete;
  MetafileDevice& operator=(const MetafileDevice&) = delete;
  void StartDoc(const std::string& title) override;
  HDC StartPage() override;
  void EndPage() override;
  void EndDoc() override;
  double PixelsPerMm() const override;

  const std::vector<HENHMETAFILE>& pages() const { return pages_; }
  int documents() const { return documents_; }
  const std::string& title() const { return title_; }

 private:
  double width_mm_, height_mm_;
  HDC reference_;
  HDC recording_ = nullptr;
  std::vector<HENHMETAFILE> pages_;
  std::string title_;
  int documents_ = 0;
};

// Prints pages `from` to `to` (1-based, clamped to the document) on the device, telling
// `progress` each page and the number of pages printed. Raises std::runtime_error when the
// device refuses; the job is then aborted.
void PrintPages(PageDevice& device, const Document& doc, int from, int to,
                const std::function<void(int page, int count)>& progress = nullptr);

// Prints every page on an open printer (or any page-capable) device context: StartDoc, one
// StartPage/EndPage per page, EndDoc. The page is placed at the device's printable origin.
void PrintToDC(HDC printer, const Document& doc);

}  // namespace r08::report
