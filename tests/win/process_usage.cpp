// Measures of what a process holds (see process_usage.h).
#include "process_usage.h"

#include <psapi.h>

#include <vector>

namespace r08::wintest {
namespace {

void AddHeap(HANDLE heap, ProcessUsage* usage) {
  if (!HeapLock(heap)) return;
  PROCESS_HEAP_ENTRY entry = {};
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
      usage->heap_bytes += entry.cbData;
      ++usage->heap_blocks;
    }
  }
  HeapUnlock(heap);
}

// Takes every free TLS index, counts them and gives them back.
int TlsSlotsUsed() {
  constexpr int kSlots = TLS_MINIMUM_AVAILABLE + 1024;
  std::vector<DWORD> taken;
  taken.reserve(kSlots);
  for (;;) {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) break;
    taken.push_back(index);
  }
  for (DWORD index : taken) TlsFree(index);
  return kSlots - static_cast<int>(taken.size());
}

// Walks the lock list through a critical section of its own; visit(section) for each other one.
// False when the list is not kept (the probe's entry points to itself).
template <typename Visit>
bool WalkLockList(Visit&& visit) {
  CRITICAL_SECTION probe;
  InitializeCriticalSection(&probe);
  bool kept = false;
  const PRTL_CRITICAL_SECTION_DEBUG debug = probe.DebugInfo;
  if (debug && debug != reinterpret_cast<PRTL_CRITICAL_SECTION_DEBUG>(-1) && debug->ProcessLocksList.Flink &&
      debug->ProcessLocksList.Flink != &debug->ProcessLocksList) {
    kept = true;
    const LIST_ENTRY* head = &debug->ProcessLocksList;
    int guard = 0;
    for (const LIST_ENTRY* e = head->Flink; e != head && e && guard < 1000000; e = e->Flink, ++guard) {
      const auto* entry = CONTAINING_RECORD(e, RTL_CRITICAL_SECTION_DEBUG, ProcessLocksList);
      visit(static_cast<const void*>(entry->CriticalSection));
    }
  }
  DeleteCriticalSection(&probe);
  return kept;
}

// Open handles by trying every handle value: some systems (Wine) report no count. Handle values
// are multiples of 4; the search ends 4096 values after the last open one.
DWORD CountHandles() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  if (count != 0) return count;
  DWORD misses = 0;
  for (ULONG_PTR value = 4; misses < 4096 && value < 0x1000000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      misses = 0;
    } else {
      ++misses;
    }
  }
  return count;
}

// Committed private memory of the address space (what Windows reports as private bytes; Wine
// reports none through GetProcessMemoryInfo).
std::uint64_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters) &&
      counters.PrivateUsage != 0)
    return counters.PrivateUsage;
  std::uint64_t total = 0;
  MEMORY_BASIC_INFORMATION info;
  for (const BYTE* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    const BYTE* next = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return total;
}

}  // namespace

ProcessUsage MeasureProcess() {
  ProcessUsage usage;
  usage.handles = CountHandles();
  std::vector<HANDLE> heaps(64);
  for (;;) {
    const DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (n <= heaps.size()) {
      heaps.resize(n);
      break;
    }
    heaps.resize(n);
  }
  for (HANDLE heap : heaps) AddHeap(heap, &usage);
  usage.private_bytes = PrivateBytes();
  usage.tls_slots_used = TlsSlotsUsed();
  int sections = 0;
  usage.critical_sections = WalkLockList([&](const void*) { ++sections; }) ? sections : -1;
  return usage;
}

int CriticalSectionsWithin(const void* begin, const void* end) {
  int within = 0;
  const bool kept = WalkLockList([&](const void* section) {
    if (section >= begin && section < end) ++within;
  });
  return kept ? within : -1;
}

std::string Describe(const ProcessUsage& usage) {
  return "handles " + std::to_string(usage.handles) + ", heap " + std::to_string(usage.heap_bytes) + " bytes in " +
         std::to_string(usage.heap_blocks) + " blocks, private " + std::to_string(usage.private_bytes / 1024) +
         " KB, TLS slots " + std::to_string(usage.tls_slots_used) + ", critical sections " +
         (usage.critical_sections < 0 ? std::string("(not listed by this system)")
                                      : std::to_string(usage.critical_sections));
}

}  // namespace r08::wintest
