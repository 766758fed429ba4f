// Printing prepared documents through GDI: the print dialog, then every page drawn with the
// GDI renderer at the printer's resolution.
#pragma once

#include <string>

#include "platform/report/prepared.h"
#include "platform/win32/win32.h"

namespace r08::report {

// Shows the print dialog owned by `owner`; returns false when the user cancels. Raises
// std::runtime_error when the printer fails.
bool PrintWithDialog(HWND owner, const Document& doc);

// Prints every page on an open printer (or any page-capable) device context: StartDoc, one
// StartPage/EndPage per page, EndDoc. The page is placed at the device's printable origin.
void PrintToDC(HDC printer, const Document& doc);

}  // namespace r08::report
