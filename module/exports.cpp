// The module's boundary: load-time start-up and unload, and the four exports. No C++
// exception leaves an export: failures become the structured exception of module_error.h.
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "data/platform_services.h"
#include "forms/num_edit_win32.h"
#include "forms/preview/cf_preview7_win32.h"
#include "integration/mapas_api.h"
#include "lookup/lookup_instances.h"
#include "lookup/lookup_window_win32.h"
#include "module/deferred_units.h"
#include "module/deployment_settings.h"
#include "module/module_error.h"
#include "platform/base/text.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/failure_log.h"
#include "platform/win32/win32.h"
#include "reports/camara_resfriamento/mapeamento_camara_win32.h"
#include "suite/suite_server.h"

namespace {

using r08::data::Global_Library;

HMODULE g_module = nullptr;
r08::win32::Application* g_application = nullptr;
std::wstring g_last_error;  // the text handed to the host with the last failure
std::string g_print_to_folder;  // [Printer] PrintToFolder of the settings read by DBSyncXE

// Runs the body; on failure keeps the error text and returns false.
template <class Body>
bool RunGuarded(Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    try {
      // Bounded whatever the layers below echoed: the host shows it in a message box.
      g_last_error = r08::win32::Wide(r08::Abbreviated(e.what(), 2000));
    } catch (...) {
      g_last_error.clear();
    }
  } catch (...) {
    g_last_error = L"Unknown error in R08Camaras";
  }
  if (g_last_error.empty()) g_last_error = L"Unknown error in R08Camaras";
  return false;
}

// Raised with nothing of ours left on the stack that needs unwinding.
void RaiseLastError() {
  ULONG_PTR info[2] = {reinterpret_cast<ULONG_PTR>(g_last_error.c_str()),
                       static_cast<ULONG_PTR>(g_last_error.size())};
  RaiseException(R08_EXCEPTION_CODE, EXCEPTION_NONCONTINUABLE, 2, info);
}

r08::data::TGlobal_Library& Library() {
  if (!Global_Library) throw std::runtime_error("R08Camaras: the module was already finalised by LibExit");
  return *Global_Library;
}

void StartUp(HINSTANCE instance) {
  // 1. Load-time initialization of the units.
  r08::integration::InicializarMapasAPI();
  // 2. Deferred unit initialization of the component library.
  r08::module::RunDeferredInitialization();
  g_application = new r08::win32::Application(instance);
  // The form framework's own controls (the numeric edit) for the windows built from now on.
  r08::forms::RegisterFormControls();
  // 3. The global data module; its connections stay closed until DBSyncXE. Its embedded
  // backend (Backend=sqlite) plays the suite's server.
  r08::db::sqlite::RegisterEmbeddedServer(r08::suite::SuiteSessionSetup());
  Global_Library = new r08::data::TGlobal_Library();
  // What a window procedure catches and cannot show goes to the module's daily text log.
  r08::win32::SetFailureLog([](const std::string& text) {
    if (Global_Library) Global_Library->SaveLog(text, "");
  });
  // 4. and 5. The two search dialogs, hidden: single-selection, then multi-selection. Their windows
  // (CreateSearchWindows) are made out of the loader lock by the first window that looks up.
  r08::lookup::CreateSearchDialogs(*Global_Library);
  // 6. Dates are written "dd/mm/yyyy" throughout the module (see platform/base/datetime.h).
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_module = instance;
      DisableThreadLibraryCalls(instance);
      return RunGuarded([&] { StartUp(instance); }) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      // At process exit (reserved != null) the system reclaims everything.
      if (reserved == nullptr) {
        r08::integration::FinalizarMapasAPI();
        r08::lookup::FreeSearchWindows();
        delete g_application;
        g_application = nullptr;
        r08::win32::ReleaseCommonControls();
        // SQLite's static mutexes are critical sections inside this image: they must leave the
        // process's lock list before the image goes. (The C++ runtime is released after the
        // static destructors, see cxx_runtime_win32.cpp.)
        r08::db::sqlite::ShutdownEngine();
      }
      return TRUE;
    default:
      return TRUE;
  }
}

void __attribute__((regparm(3))) DBSyncXE(int /*ignored*/, int /*ignored*/, const char* settings) {
  bool ok = RunGuarded([&] {
    r08::data::TGlobal_Library& library = Library();
    g_application->EnsureHandle();
    const std::string text = r08::data::FromAnsi(settings ? settings : "");
    const r08::data::ModuleSettings settings = r08::module::ReadDeploymentSettings(r08::module::SettingsPathFor(g_module));
    library.Configure(settings);
    g_print_to_folder = settings.print_to_folder;
    // New settings mean a new session.
    library.DBXConnection.Close();
    r08::data::ApplyConnectionSettings(r08::data::ParseConnectionSettings(text), library.DBXConnection.Params());
    library.DBXConnection.Open();
  });
  if (!ok) RaiseLastError();
}

void __stdcall SetEmpresa(double company) {
  bool ok = RunGuarded([&] { Library().SetEmpresa(company); });
  if (!ok) RaiseLastError();
}

void LibExit(void) {
  bool ok = RunGuarded([] {
    // The windows go first: the report windows still hold data sets on the data module's
    // connection. Each variable is emptied before its object is freed; the search dialogs go
    // before the data module they run on.
    r08::lookup::FreeSearchWindows();
    if (g_application) g_application->DestroyHandle();
    r08::lookup::FreeSearchDialogs();
    r08::data::TGlobal_Library* library = Global_Library;
    Global_Library = nullptr;
    delete library;
    r08::module::RunDeferredFinalization();
    r08::win32::ReleaseCommonControls();
  });
  if (!ok) RaiseLastError();
}

void __attribute__((regparm(3))) Ex_F_RMapeamentoCamaraResfriamentoV6(int /*ignored*/, int modal) {
  // Only the low byte of EDX carries the flag; any non-zero byte means modal.
  const bool modal_window = (modal & 0xFF) != 0;
  bool ok = RunGuarded([&] {
    r08::data::TGlobal_Library& library = Library();
    g_application->EnsureHandle();
    // Made here, on the user-interface thread and out of the loader lock: the search dialogs'
    // windows and the preview window behind the print form's Preview.
    r08::lookup::CreateSearchWindows(*g_application);
    r08::forms::UsePreviewWindow(*g_application);
    r08::reports::ReportWindowOptions options;
    options.print_to_folder = g_print_to_folder;
    r08::win32::FormWindow& window = r08::reports::CreateReportWindow(*g_application, library.DBXConnection, options);
    r08::reports::MostrarRelatorio(*g_application, window, modal_window);
  });
  if (!ok) RaiseLastError();
}

}  // extern "C"
