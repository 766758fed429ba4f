// GDI printing: the common print dialog and the page loop.
#include "platform/report/gdi/gdi_printer.h"

#include <commdlg.h>

#include <stdexcept>

#include "platform/report/gdi/gdi_renderer.h"
#include "platform/win32/dialogs.h"

namespace r08::report {
namespace {

// Deletes the printer DC and the dialog's global memory.
struct PrintDialogResult {
  PRINTDLGW dialog{};
  ~PrintDialogResult() {
    if (dialog.hDC) DeleteDC(dialog.hDC);
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
  }
};

}  // namespace

void PrintToDC(HDC printer, const Document& doc) {
  std::wstring title = win32::Wide(doc.title.empty() ? "Report" : doc.title);
  DOCINFOW info{};
  info.cbSize = sizeof info;
  info.lpszDocName = title.c_str();
  if (StartDocW(printer, &info) <= 0) throw std::runtime_error("The printer refused the document: " + win32::ErrorText(GetLastError()));
  const double pixels_per_mm = GetDeviceCaps(printer, LOGPIXELSX) / 25.4;
  const int offset_x = GetDeviceCaps(printer, PHYSICALOFFSETX);
  const int offset_y = GetDeviceCaps(printer, PHYSICALOFFSETY);
  for (const Page& page : doc.pages) {
    if (StartPage(printer) <= 0) {
      AbortDoc(printer);
      throw std::runtime_error("The printer refused a page: " + win32::ErrorText(GetLastError()));
    }
    DrawPage(printer, page, pixels_per_mm, -offset_x, -offset_y);
    if (EndPage(printer) <= 0) {
      AbortDoc(printer);
      throw std::runtime_error("The printer failed on a page: " + win32::ErrorText(GetLastError()));
    }
  }
  EndDoc(printer);
}

bool PrintWithDialog(HWND owner, const Document& doc) {
  PrintDialogResult result;
  PRINTDLGW& pd = result.dialog;
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION;
  pd.nMinPage = 1;
  pd.nMaxPage = static_cast<WORD>(doc.pages.size());
  pd.nFromPage = 1;
  pd.nToPage = pd.nMaxPage;
  pd.nCopies = 1;
  DWORD error = 0;
  if (!win32::RunPrintDlg(&pd, &error)) {
    if (error == 0) return false;  // cancelled
    throw std::runtime_error("The print dialog failed (error " + std::to_string(error) + ")");
  }
  if (pd.Flags & PD_PAGENUMS) {
    Document part;
    part.title = doc.title;
    part.page_width = doc.page_width;
    part.page_height = doc.page_height;
    for (int p = pd.nFromPage; p <= pd.nToPage && p <= static_cast<int>(doc.pages.size()); ++p) {
      part.pages.push_back(doc.pages[p - 1]);
    }
    PrintToDC(pd.hDC, part);
  } else {
    PrintToDC(pd.hDC, doc);
  }
  return true;
}

}  // namespace r08::report
