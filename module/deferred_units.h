// Deferred unit start-up and finalization of the module's component library: units register
// their routines while the module loads; start-up runs them in registration order and the
// finalization in reverse order, each emptying its list.
#pragma once

#include <functional>

namespace r08::module {

void RegisterDeferredUnit(std::function<void()> initialization, std::function<void()> finalization);
void RunDeferredInitialization();
void RunDeferredFinalization();

}  // namespace r08::module
