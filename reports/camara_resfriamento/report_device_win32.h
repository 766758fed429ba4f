// The report's devices on Windows: "Printer" through the print dialog and the GDI renderer;
// "Screen" through the preview window (TCF_Preview7), which lays the report out as it shows it.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/win32.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"

namespace r08::reports {

class Win32ReportDevice : public ReportDevice {
 public:
  explicit Win32ReportDevice(HWND owner) : owner_(owner) {}
  // Replaces the preview window (create it, Execute with the report, release it); unset, the
  // module's preview window is shown.
  std::function<void(HWND owner, TemplateR08& report)> preview;
  // Set: printing records the pages as enhanced metafiles in this folder (R08-page-001.emf, ...)
  // instead of showing the print dialog; the files of an earlier print are replaced.
  std::string print_to_folder;

  void Preview(TemplateR08& report) override;
  void Print(TemplateR08& report) override;

 private:
  HWND owner_;
};

}  // namespace r08::reports
