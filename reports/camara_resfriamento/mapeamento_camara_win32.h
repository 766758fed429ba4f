// The report window on Windows: the real window built from its description, its special controls
// (the line list, the date editor) read and shown by the window protocol beside the described
// fields, its messages in the platform's dialogs, the preview window and the printer as the
// report's devices; and the show routine of the report entry.
#pragma once

#include <string>

#include "platform/db/connection.h"
#include "platform/win32/application.h"
#include "platform/win32/form_window.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"

namespace r08::reports {

// The latest window made by the report entry, or null; emptied when that window is freed.
extern TF_RMapeamentoCamaraResfriamentoV6* F_RMapeamentoCamaraResfriamentoV6;

struct ReportWindowOptions {
  std::string print_to_folder;  // printing records EMF pages here instead of asking for a printer
};

// Creates the window, hidden and owned by the application, over the connection. Raises
// std::runtime_error when the window cannot be made.
win32::FormWindow& CreateReportWindow(win32::Application& app, db::Connection& connection,
                                      const ReportWindowOptions& options = {});

// Shows the window. Both modes first read the server's and the machine's clocks. Modal: shown
// when the machine's clock is within 0.125 day of the server's (boundaries included), else the
// warning and never shown; freed afterwards in both cases. Not modal: shown at once, no clock
// comparison; closing hides it and then frees it (LibExit frees any still open).
void MostrarRelatorio(win32::Application& app, win32::FormWindow& window, bool modal);

}  // namespace r08::reports
