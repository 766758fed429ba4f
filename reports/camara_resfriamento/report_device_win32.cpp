// Printing and previewing the R08 report on Windows.
#include "reports/camara_resfriamento/report_device_win32.h"

#include <stdexcept>

#include "platform/base/datetime.h"
#include "platform/report/gdi/gdi_printer.h"

namespace r08::reports {

void Win32ReportDevice::Preview(TemplateR08& report) {
  if (!preview) throw std::runtime_error("R08Camaras: no preview window is available in this build");
  preview(owner_, report);
}

void Win32ReportDevice::Print(TemplateR08& report) {
  report::PrintWithDialog(owner_, report.Prepare(NowLocal()));
}

}  // namespace r08::reports
