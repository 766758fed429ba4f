// The statically linked C++ runtime, made to leave nothing behind when the module is unloaded.
//
// With MinGW's win32 thread model, libgcc and libstdc++ lock through the __gthr_win32_* routines
// below. GCC's own versions (libgcc's gthr-win32.o) back every mutex with a semaphore, created
// when the mutex is initialised and closed only when it is destroyed; several of the runtime's
// own mutexes are never destroyed (the lock of function-local static initialisation, the lock of
// emulated TLS, on i686 the lock of the unwinder's frame registry), so each load and unload of
// the module left semaphores in the host. The emulated TLS of the runtime (the per-thread
// exception globals) also takes a TLS index that is never given back: after about a thousand
// loads the process runs out of TLS indexes. And the emergency exception pool (about 73 KB on
// x86-64, 18 KB on i686) is allocated at load time and never freed.
//
// This file replaces all of gthr-win32.o (the linker then takes none of it from libgcc): mutexes
// are slim reader/writer locks held in the mutex's own storage, which need no kernel object and
// nothing at destruction; TLS indexes are recorded and given back at unload, with the unloading
// thread's value destroyed first. It also replaces libstdc++'s eh_globals.o, the one user of
// emulated TLS (libgcc's emutls.o, which creates its semaphore and TLS index itself): the
// per-thread exception globals live under a TLS index of their own. On i686 the unwinder's frame
// registry (libgcc's unwind-dw2-fde.o, needed by the exceptions) creates the semaphore of its
// mutex itself: its calls of CreateSemaphoreW are routed here (see the end of the file) and the
// semaphores closed at unload. At unload the emergency pool is freed as well.
//
// It must be linked into the module as an object file, not through a static library, so that its
// routines are defined before libstdc++ and libgcc are searched.
#include <windows.h>

#include <cerrno>
#include <exception>
// clang-format off
#include <cstddef>  // before bits/gthr.h: brings the runtime's configuration
#include <bits/gthr.h>
// clang-format on

namespace __gnu_cxx {
void __freeres() noexcept;  // libstdc++: frees the emergency exception pool
}

namespace __cxxabiv1 {
// The per-thread exception globals, laid out as libstdc++ (unwind-cxx.h) expects them.
struct __cxa_eh_globals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};
}  // namespace __cxxabiv1

static_assert(sizeof(void*) >= sizeof(SRWLOCK), "the mutex's sema field must hold a slim lock");

namespace {

PSRWLOCK LockOf(__gthread_mutex_t* mutex) { return reinterpret_cast<PSRWLOCK>(&mutex->sema); }
PSRWLOCK LockOf(__gthread_recursive_mutex_t* mutex) { return reinterpret_cast<PSRWLOCK>(&mutex->sema); }

// The TLS indexes the runtime took, with the destructor of their values.
struct TlsKey {
  DWORD index;
  void (*destructor)(void*);
};
constexpr int kMaxKeys = 16;
TlsKey g_keys[kMaxKeys];
int g_key_count = 0;
SRWLOCK g_keys_lock = SRWLOCK_INIT;

// Semaphores the runtime created through CreateSemaphoreW (i686 only), closed at unload.
constexpr int kMaxSemaphores = 16;
HANDLE g_semaphores[kMaxSemaphores];
int g_semaphore_count = 0;

// Gives back the TLS indexes, the semaphores and the emergency pool. Runs after the runtime's
// other static destructors (see below), when no more exceptions are thrown in the module. A value
// still in the unloading thread's slot is destroyed first; the destructors must empty the slot
// they destroy, since the C runtime may already have called them (see FreeGlobals).
void ReleaseRuntime() {
  AcquireSRWLockExclusive(&g_keys_lock);
  for (int i = 0; i < g_key_count; ++i) {
    void* value = TlsGetValue(g_keys[i].index);
    if (value && g_keys[i].destructor) {
      TlsSetValue(g_keys[i].index, nullptr);
      g_keys[i].destructor(value);
    }
    TlsFree(g_keys[i].index);
  }
  g_key_count = 0;
  // The unwinder's mutex may still be locked once more while its frames are deregistered; a
  // lock that nobody contends never waits on its semaphore, so it may be closed in any order.
  for (int i = 0; i < g_semaphore_count; ++i) CloseHandle(g_semaphores[i]);
  g_semaphore_count = 0;
  ReleaseSRWLockExclusive(&g_keys_lock);
  __gnu_cxx::__freeres();
}

// Constructed before any other static object of the module, so destroyed after all of them
// (static destructors run in the reverse order of construction), at unload or process exit.
struct RuntimeRelease {
  RuntimeRelease() {}
  ~RuntimeRelease() { ReleaseRuntime(); }
};
__attribute__((init_priority(101))) RuntimeRelease g_runtime_release;

}  // namespace

extern "C" {

int __gthr_win32_once(__gthread_once_t* once, void (*function)(void)) {
  if (once == nullptr || function == nullptr) return EINVAL;
  if (!once->done) {
    if (InterlockedIncrement(&once->started) == 0) {
      function();
      once->done = TRUE;
    } else {
      while (!once->done) Sleep(0);  // another thread runs the function
    }
  }
  return 0;
}

int __gthr_win32_key_create(__gthread_key_t* key, void (*destructor)(void*)) {
  const DWORD index = TlsAlloc();
  if (index == TLS_OUT_OF_INDEXES) return static_cast<int>(GetLastError());
  AcquireSRWLockExclusive(&g_keys_lock);
  const bool recorded = g_key_count < kMaxKeys;
  if (recorded) g_keys[g_key_count++] = TlsKey{index, destructor};
  ReleaseSRWLockExclusive(&g_keys_lock);
  if (!recorded) {
    TlsFree(index);
    return ENOMEM;
  }
  *key = index;
  // Values of threads that end while the module is loaded are destroyed by the C runtime.
  if (destructor) return __mingwthr_key_dtor(index, destructor);
  return 0;
}

int __gthr_win32_key_delete(__gthread_key_t key) {
  AcquireSRWLockExclusive(&g_keys_lock);
  for (int i = 0; i < g_key_count; ++i) {
    if (g_keys[i].index == key) {
      g_keys[i] = g_keys[--g_key_count];
      break;
    }
  }
  ReleaseSRWLockExclusive(&g_keys_lock);
  return TlsFree(key) ? 0 : static_cast<int>(GetLastError());
}

void* __gthr_win32_getspecific(__gthread_key_t key) {
  const DWORD last_error = GetLastError();  // TlsGetValue clears it; callers may still need it
  void* value = TlsGetValue(key);
  SetLastError(last_error);
  return value;
}

int __gthr_win32_setspecific(__gthread_key_t key, const void* value) {
  return TlsSetValue(key, const_cast<void*>(value)) ? 0 : static_cast<int>(GetLastError());
}

void __gthr_win32_mutex_init_function(__gthread_mutex_t* mutex) {
  mutex->counter = -1;
  mutex->sema = nullptr;  // SRWLOCK_INIT
}

void __gthr_win32_mutex_destroy(__gthread_mutex_t*) {}

int __gthr_win32_mutex_lock(__gthread_mutex_t* mutex) {
  AcquireSRWLockExclusive(LockOf(mutex));
  return 0;
}

int __gthr_win32_mutex_trylock(__gthread_mutex_t* mutex) { return TryAcquireSRWLockExclusive(LockOf(mutex)) ? 0 : 1; }

int __gthr_win32_mutex_unlock(__gthread_mutex_t* mutex) {
  ReleaseSRWLockExclusive(LockOf(mutex));
  return 0;
}

// Recursive: the owner's thread id and its depth; only the owner writes them while it holds the
// lock, so a thread reading its own id there is the owner.
void __gthr_win32_recursive_mutex_init_function(__gthread_recursive_mutex_t* mutex) {
  mutex->counter = -1;
  mutex->depth = 0;
  mutex->owner = 0;
  mutex->sema = nullptr;  // SRWLOCK_INIT
}

int __gthr_win32_recursive_mutex_lock(__gthread_recursive_mutex_t* mutex) {
  const DWORD me = GetCurrentThreadId();
  if (__atomic_load_n(&mutex->owner, __ATOMIC_RELAXED) == me) {
    ++mutex->depth;
    return 0;
  }
  AcquireSRWLockExclusive(LockOf(mutex));
  __atomic_store_n(&mutex->owner, me, __ATOMIC_RELAXED);
  mutex->depth = 1;
  return 0;
}

int __gthr_win32_recursive_mutex_trylock(__gthread_recursive_mutex_t* mutex) {
  const DWORD me = GetCurrentThreadId();
  if (__atomic_load_n(&mutex->owner, __ATOMIC_RELAXED) == me) {
    ++mutex->depth;
    return 0;
  }
  if (!TryAcquireSRWLockExclusive(LockOf(mutex))) return 1;
  __atomic_store_n(&mutex->owner, me, __ATOMIC_RELAXED);
  mutex->depth = 1;
  return 0;
}

int __gthr_win32_recursive_mutex_unlock(__gthread_recursive_mutex_t* mutex) {
  if (--mutex->depth == 0) {
    __atomic_store_n(&mutex->owner, 0ul, __ATOMIC_RELAXED);
    ReleaseSRWLockExclusive(LockOf(mutex));
  }
  return 0;
}

int __gthr_win32_recursive_mutex_destroy(__gthread_recursive_mutex_t*) { return 0; }

}  // extern "C"

// ---- the per-thread exception globals -----------------------------------------------------------

namespace {

DWORD g_globals_index = TLS_OUT_OF_INDEXES;
INIT_ONCE g_globals_once = INIT_ONCE_STATIC_INIT;

// Destroys a thread's globals: at its end, through the C runtime's list of TLS destructors, or
// at unload, whichever comes first. The C runtime does not empty the slot after calling a
// destructor, so the slot is emptied here to keep the other from freeing the globals again.
void FreeGlobals(void* globals) {
  if (TlsGetValue(g_globals_index) == globals) TlsSetValue(g_globals_index, nullptr);
  HeapFree(GetProcessHeap(), 0, globals);
}

BOOL CALLBACK CreateGlobalsIndex(PINIT_ONCE, PVOID, PVOID*) {
  __gthread_key_t key = 0;
  if (__gthr_win32_key_create(&key, FreeGlobals) != 0) return FALSE;
  g_globals_index = key;
  return TRUE;
}

__cxxabiv1::__cxa_eh_globals* ThreadGlobals() noexcept {
  const DWORD last_error = GetLastError();  // exceptions are thrown between a call and its GetLastError
  if (!InitOnceExecuteOnce(&g_globals_once, CreateGlobalsIndex, nullptr, nullptr)) std::terminate();
  auto* globals = static_cast<__cxxabiv1::__cxa_eh_globals*>(TlsGetValue(g_globals_index));
  if (globals == nullptr) {
    globals = static_cast<__cxxabiv1::__cxa_eh_globals*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(__cxxabiv1::__cxa_eh_globals)));
    if (globals == nullptr || !TlsSetValue(g_globals_index, globals)) std::terminate();
  }
  SetLastError(last_error);
  return globals;
}

}  // namespace

namespace __cxxabiv1 {
extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept { return ThreadGlobals(); }
extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept { return ThreadGlobals(); }
}  // namespace __cxxabiv1

// ---- the unwinder's semaphore (i686) ---------------------------------------------------------------

#if defined(__i386__)
namespace {

HANDLE WINAPI RuntimeCreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name) {
  const HANDLE semaphore = CreateSemaphoreExW(attributes, initial, maximum, name, 0, SEMAPHORE_ALL_ACCESS);
  if (semaphore) {
    AcquireSRWLockExclusive(&g_keys_lock);
    if (g_semaphore_count < kMaxSemaphores) g_semaphores[g_semaphore_count++] = semaphore;
    ReleaseSRWLockExclusive(&g_keys_lock);
  }
  return semaphore;
}

}  // namespace

// The import pointer through which code of this module calls CreateSemaphoreW: defined here, it
// takes the place of kernel32's, so such semaphores are recorded and closed at unload. The
// module's own code therefore creates no semaphore with CreateSemaphoreW.
extern "C" {
extern decltype(&CreateSemaphoreW) const runtime_create_semaphore_import __asm__("__imp__CreateSemaphoreW@16");
decltype(&CreateSemaphoreW) const runtime_create_semaphore_import = RuntimeCreateSemaphore;
}
#endif
