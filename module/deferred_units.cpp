// Registration lists of the deferred unit start-up and finalization.
#include "module/deferred_units.h"

#include <vector>

namespace r08::module {
namespace {

// Built on first call, so units registering from other static initializers find the list ready
// whatever their order.
std::vector<std::function<void()>>& Initializations() {
  static std::vector<std::function<void()>> list;
  return list;
}

std::vector<std::function<void()>>& Finalizations() {
  static std::vector<std::function<void()>> list;
  return list;
}

}  // namespace

// An empty function is skipped, so neither list holds an uncallable entry.
void RegisterDeferredUnit(std::function<void()> initialization, std::function<void()> finalization) {
  if (initialization) Initializations().push_back(std::move(initialization));
  if (finalization) Finalizations().push_back(std::move(finalization));
}

void RunDeferredInitialization() {
  std::vector<std::function<void()>> list;
  // Swapped out before running, so a second call runs nothing again, and a unit registered during
  // the run waits for the next call.
  list.swap(Initializations());
  for (auto& fn : list) fn();
}

void RunDeferredFinalization() {
  std::vector<std::function<void()>> list;
  list.swap(Finalizations());
  // Reverse order of registration: the unit registered last is finalized first.
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

}  // namespace r08::module
