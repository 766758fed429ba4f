// The report's devices on Windows: "Printer" through the print dialog and the GDI renderer;
// "Screen" through the preview window (TCF_Preview7), which lays the report out as it shows it.
#pragma once

#include <functional>

#include "platform/win32/win32.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"

namespace r08::reports {

class Win32ReportDevice : public ReportDevice {
 public:
  explicit Win32ReportDevice(HWND owner) : owner_(owner) {}
  // Replaces the preview window (create it, Execute with the report, release it); unset, the
  // module's preview window is shown.
  std::function<void(HWND owner, TemplateR08& report)> preview;

  void Preview(TemplateR08& report) override;
  void Print(TemplateR08& report) override;

 private:
  HWND owner_;
};

}  // namespace r08::reports
