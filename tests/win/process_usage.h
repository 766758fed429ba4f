// What a process holds, for telling whether loading and unloading a module leaves anything
// behind: handles, heap blocks, private bytes, TLS slots and critical sections.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace r08::wintest {

struct ProcessUsage {
  DWORD handles = 0;                // open handles of the process
  std::uint64_t heap_bytes = 0;     // busy bytes in every heap of the process (HeapWalk)
  std::uint64_t heap_blocks = 0;    // busy blocks in every heap
  std::uint64_t private_bytes = 0;  // committed private memory
  int tls_slots_used = 0;           // TLS indexes in use (of TLS_MINIMUM_AVAILABLE + 1024)
  int critical_sections = -1;       // entries of the process's lock list; -1: the system keeps none
};

ProcessUsage MeasureProcess();

// Critical sections in the process's lock list whose address lies in [begin, end); -1 when the
// system keeps no such list.
int CriticalSectionsWithin(const void* begin, const void* end);

// "handles 12, heap 1234 bytes in 56 blocks, private 789 KB, TLS slots 3, critical sections 40"
std::string Describe(const ProcessUsage& usage);

}  // namespace r08::wintest
