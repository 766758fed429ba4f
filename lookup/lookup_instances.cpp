// Creation and release of the two module-wide search dialogs.
#include "lookup/lookup_instances.h"

#include "lookup/pesquisa_global7.h"
#include "lookup/pesquisa_global7_report.h"

namespace r08::lookup {

// Each dialog is created only when its variable is empty, so repeated calls keep the instances
// that already exist.
void CreateSearchDialogs(data::TGlobal_Library& library) {
  if (!F_PesquisaGlobal7) F_PesquisaGlobal7 = new TF_PesquisaGlobal7(library);
  if (!F_PesquisaGlobal7Report) F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report(library);
}

void FreeSearchDialogs() noexcept {
  // The variable is emptied before the delete, so code run by the destructor never reaches a
  // half-freed dialog through it, and a second call deletes nullptr.
  TF_PesquisaGlobal7* single = F_PesquisaGlobal7;
  F_PesquisaGlobal7 = nullptr;
  delete single;
  TF_PesquisaGlobal7Report* multiple = F_PesquisaGlobal7Report;
  F_PesquisaGlobal7Report = nullptr;
  delete multiple;
}

}  // namespace r08::lookup
