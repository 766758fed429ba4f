// The module-wide search dialogs: created at start-up right after the global data module (the
// single-selection one first), freed by LibExit before the data module (the single-selection one
// first again). Their views are attached by the Win32 layer.
#pragma once

namespace r08::data {
class TGlobal_Library;
}

namespace r08::lookup {

// Start-up: F_PesquisaGlobal7, then F_PesquisaGlobal7Report, on the library's main connection.
// Instances that already exist are kept.
void CreateSearchDialogs(data::TGlobal_Library& library);

// LibExit: F_PesquisaGlobal7, then F_PesquisaGlobal7Report; each variable is emptied before its
// object is freed. A second call does nothing.
void FreeSearchDialogs() noexcept;

}  // namespace r08::lookup
