// The eight column-to-field maps of the traceability interface and the load/unload routines
// that build and release them together with the shared JSON constants.
#pragma once

#include "integration/dados_para_json.h"
#include "integration/json_constants.h"

namespace r08::integration {

// Module-wide maps, keyed by data-set column name. Empty (nullptr) before InicializarMapasAPI and
// after FinalizarMapasAPI; while built, the module owns them.
extern TDadosParaJSONList* MapaEscalaAbate;              // 36 entries
extern TDadosParaJSONList* MapaNotaFiscalProdutor;       // 3 entries
extern TDadosParaJSONList* MapaTipificacaoCarcaca;       // 23 entries
extern TDadosParaJSONList* MapaPesagemCarcacaLote;       // 5 entries
extern TDadosParaJSONList* MapaPesagemCarcaca;           // 4 entries
extern TDadosParaJSONList* MapaCarcacaLote;              // 4 entries
extern TDadosParaJSONList* MapaConsultaAbateFornecedor;  // 8 entries
extern TDadosParaJSONList* MapaLadoCarcaca;              // 4 entries

// Load time (the DLL's attach notification): creates the shared JSON constants false, true,
// null, then builds the eight maps in the order above. Anything a previous call built is
// released first. Throws only std::bad_alloc.
void InicializarMapasAPI();

// Unload time (the DLL's detach notification): releases each map in the order above, its
// entries in list order and then the list, and empties its variable; then frees the shared
// constants. Harmless when nothing is built (before InicializarMapasAPI, or called twice).
void FinalizarMapasAPI() noexcept;

}  // namespace r08::integration
