// The report's devices on Windows: "Printer" through the print dialog and the GDI renderer;
// "Screen" through the preview window, which the window view supplies.
#pragma once

#include <functional>

#include "platform/win32/win32.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"

namespace r08::reports {

class Win32ReportDevice : public ReportDevice {
 public:
  explicit Win32ReportDevice(HWND owner) : owner_(owner) {}
  // The preview protocol: create the preview window, Execute with the report, release it.
  std::function<void(HWND owner, TemplateR08& report)> preview;

  void Preview(TemplateR08& report) override;
  void Print(TemplateR08& report) override;

 private:
  HWND owner_;
};

}  // namespace r08::reports
