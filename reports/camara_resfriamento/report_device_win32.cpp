// Printing and previewing the R08 report on Windows.
#include "reports/camara_resfriamento/report_device_win32.h"

#include <stdexcept>

#include "forms/preview/cf_preview7_win32.h"
#include "platform/base/datetime.h"
#include "platform/report/gdi/gdi_printer.h"
#include "platform/win32/application.h"

namespace r08::reports {

void Win32ReportDevice::Preview(TemplateR08& report) {
  if (preview) {
    preview(owner_, report);
    return;
  }
  win32::Application* app = win32::Application::Current();
  if (!app) throw std::runtime_error("R08Camaras: the preview needs the module's application object");
  // The preview window lays the report out itself, page by page, as it shows it.
  const double print_time = NowLocal();
  forms::ShowPreview(*app, [&report, print_time](const report::PageDone& page_done) {
    return report.Prepare(print_time, page_done);
  });
}

void Win32ReportDevice::Print(TemplateR08& report) {
  report::PrintWithDialog(owner_, report.Prepare(NowLocal()));
}

}  // namespace r08::reports
