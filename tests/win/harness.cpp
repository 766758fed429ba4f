// Test harness of the Windows test host: case runner, structured-exception capture without
// compiler SEH support, export-table reader and the module's protected ini settings.
#include "harness.h"

#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace r08::wintest {

// ---- checks and cases ------------------------------------------------------------------------

namespace {

struct RunState {
  const char* current_case = nullptr;
  int failures_in_case = 0;
};
RunState g_run;

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

void RecordFailure(const char* file, int line, const std::string& message) {
  ++g_run.failures_in_case;
  const char* base = std::strrchr(file, '/');
  const char* base2 = std::strrchr(file, '\\');
  if (base2 && (!base || base2 > base)) base = base2;
  PrintLine(std::string("    ") + (base ? base + 1 : file) + ":" + std::to_string(line) + ": " + message);
}

std::string Describe(const std::string& value) { return "\"" + value + "\""; }
std::string Describe(const std::wstring& value) { return "L\"" + Utf8(value) + "\""; }
std::string Describe(const char* value) { return value ? Describe(std::string(value)) : "(null)"; }
std::string Describe(const wchar_t* value) { return value ? Describe(std::wstring(value)) : "(null)"; }
std::string Describe(bool value) { return value ? "true" : "false"; }
std::string Describe(unsigned long value) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", value);
  return std::to_string(value) + " (" + hex + ")";
}

bool Check(bool ok, const char* expression, const char* file, int line, const std::string& note) {
  if (!ok) RecordFailure(file, line, std::string("CHECK(") + expression + ") failed" + (note.empty() ? "" : ": " + note));
  return ok;
}

int RunTests(std::span<const TestCase> cases) {
  int passed = 0;
  int failed = 0;
  // R08_CASES (comma-separated parts of case names) runs only the matching cases, for a quick
  // run while working on one window; some cases build on the state an earlier case left.
  std::vector<std::string> wanted;
  if (const char* filter = std::getenv("R08_CASES"); filter != nullptr && *filter != '\0') {
    std::string rest = filter;
    for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
      if (comma > 0) wanted.push_back(rest.substr(0, comma));
    if (!rest.empty()) wanted.push_back(rest);
  }
  for (const TestCase& test : cases) {
    if (!wanted.empty() && std::none_of(wanted.begin(), wanted.end(), [&](const std::string& part) {
          return std::string_view(test.name).find(part) != std::string_view::npos;
        }))
      continue;
    g_run.current_case = test.name;
    g_run.failures_in_case = 0;
    PrintLine(std::string("[ RUN      ] ") + test.name);
    try {
      test.run();
    } catch (const CaseAborted&) {
      // The failure that ended the case is already recorded.
    } catch (const std::exception& error) {
      RecordFailure(__FILE__, __LINE__, std::string("unexpected C++ exception: ") + error.what());
    } catch (...) {
      RecordFailure(__FILE__, __LINE__, "unexpected C++ exception of unknown type");
    }
    if (g_run.failures_in_case == 0) {
      ++passed;
      PrintLine(std::string("[       OK ] ") + test.name);
    } else {
      ++failed;
      PrintLine(std::string("[  FAILED  ] ") + test.name);
    }
  }
  g_run.current_case = nullptr;
  PrintLine(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  return failed == 0 ? 0 : 1;
}

// ---- structured exceptions -------------------------------------------------------------------
//
// GCC for i686 has no __try. CallCatchingSeh does what __try/__except(EXECUTE_HANDLER) does:
// it links a registration record of its own into the thread's handler chain at fs:[0], so the
// dispatcher calls our handler only for exceptions that no inner frame handles. The handler
// copies what the exception carries, lets RtlUnwind run the inner frames' unwind handlers, and
// jumps back to a recovery point taken with __builtin_setjmp before the call. The chain head is
// then put back to the value it had before the call, dropping our record together with any
// frame the dispatcher pushed while calling us.

namespace {

constexpr std::size_t kMaxTextUnits = 1u << 20;

// True when [address, address + bytes) lies in committed, readable memory.
bool Readable(const void* address, std::size_t bytes) {
  const char* p = static_cast<const char*>(address);
  const char* end = p + bytes;
  while (p < end) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(p, &info, sizeof info) != sizeof info) return false;
    if (info.State != MEM_COMMIT) return false;
    if (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) return false;
    p = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
  }
  return true;
}

void Capture(const EXCEPTION_RECORD* record, StructuredException* out) {
  out->raised = true;
  out->code = record->ExceptionCode;
  out->flags = record->ExceptionFlags;
  out->parameter_count = record->NumberParameters;
  for (DWORD i = 0; i < 2 && i < record->NumberParameters; ++i) out->parameters[i] = record->ExceptionInformation[i];
  if (record->ExceptionCode != kModuleExceptionCode || record->NumberParameters < 2) return;
  const auto* text = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[0]);
  const std::size_t units = record->ExceptionInformation[1];
  if (!text || units > kMaxTextUnits || !Readable(text, (units + 1) * sizeof(wchar_t))) return;
  out->text.assign(text, units);
  out->text_well_formed = text[units] == L'\0' && out->text.find(L'\0') == std::wstring::npos;
}

struct Invocation {
  const std::function<void()>* fn;
  std::exception_ptr cpp_error;
};

void Invoke(void* argument) {
  auto* invocation = static_cast<Invocation*>(argument);
  try {
    (*invocation->fn)();
  } catch (...) {
    // Carried past the catch frame, which must be unlinked before the exception goes on.
    invocation->cpp_error = std::current_exception();
  }
}

}  // namespace

#if defined(__i386__)
namespace {

constexpr DWORD kUnwindingFlags = 0x2 /* EXCEPTION_UNWINDING */ | 0x4 /* EXCEPTION_EXIT_UNWIND */;

struct Registration {
  Registration* next;
  void* handler;
};

// The registration record comes first, so the establisher frame the dispatcher hands to the
// handler is also the address of the whole catch frame.
struct CatchFrame {
  Registration registration;
  void* saved_head;
  void* jump_buffer[5];
  StructuredException caught;
};
static_assert(offsetof(CatchFrame, registration) == 0);

// The head of the thread's handler chain is the first field of the TIB, at fs:[0].
void* ReadChainHead() {
  void* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void WriteChainHead(void* head) { __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

extern "C" EXCEPTION_DISPOSITION __cdecl CatchFrameHandler(EXCEPTION_RECORD* record, void* establisher_frame,
                                                           CONTEXT*, void*) {
  if (record->ExceptionFlags & kUnwindingFlags) return ExceptionContinueSearch;
  auto* frame = static_cast<CatchFrame*>(establisher_frame);
  Capture(record, &frame->caught);
  RtlUnwind(establisher_frame, nullptr, record, nullptr);
  __builtin_longjmp(frame->jump_buffer, 1);
}

// Runs fn with the catch frame linked in; on a structured exception control comes back from
// CatchFrameHandler through __builtin_longjmp and this returns true.
__attribute__((noinline)) bool RunInCatchFrame(CatchFrame* frame, void (*call)(void*), void* argument) {
  frame->saved_head = ReadChainHead();
  frame->registration.next = static_cast<Registration*>(frame->saved_head);
  frame->registration.handler = reinterpret_cast<void*>(&CatchFrameHandler);
  if (__builtin_setjmp(frame->jump_buffer) == 0) {
    WriteChainHead(&frame->registration);
    call(argument);
    WriteChainHead(frame->saved_head);
    return false;
  }
  WriteChainHead(frame->saved_head);
  return true;
}

}  // namespace

void* HandlerChainHead() { return ReadChainHead(); }

#else  // x86-64

// On x86-64 there is no handler chain at fs:[0] (unwinding is table-driven). A vectored handler
// takes the module's structured exception (and processor faults) while a call runs inside
// CallCatchingSeh and jumps back to the recovery point; C++ exceptions, which GCC raises as
// structured exceptions of their own code and catches inside the module, pass untouched.

namespace {

constexpr DWORD kGccCppExceptionCode = 0x20474343;  // "GCC "

struct CatchFrame {
  void* jump_buffer[5];
  StructuredException caught;
  CatchFrame* outer = nullptr;  // the enclosing CallCatchingSeh, if any
};
CatchFrame* g_catch_frame = nullptr;  // the innermost active one

LONG CALLBACK VectoredCatch(EXCEPTION_POINTERS* info) {
  CatchFrame* frame = g_catch_frame;
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  // Error and warning severities (the module's code, faults, other raised codes); informational
  // codes such as debug output, and GCC's C++ exceptions, go on to their own handlers.
  const bool ours = (code >> 30) >= 2;
  if (!frame || code == kGccCppExceptionCode || !ours) return EXCEPTION_CONTINUE_SEARCH;
  g_catch_frame = frame->outer;
  Capture(info->ExceptionRecord, &frame->caught);
  __builtin_longjmp(frame->jump_buffer, 1);
}

__attribute__((noinline)) bool RunInCatchFrame(CatchFrame* frame, void (*call)(void*), void* argument) {
  static PVOID handler = AddVectoredExceptionHandler(1, VectoredCatch);
  (void)handler;
  frame->outer = g_catch_frame;
  if (__builtin_setjmp(frame->jump_buffer) == 0) {
    g_catch_frame = frame;
    call(argument);
    g_catch_frame = frame->outer;
    return false;
  }
  return true;
}

}  // namespace

// No chain to keep intact on this architecture.
void* HandlerChainHead() { return nullptr; }

#endif

// Each architecture supplies CatchFrame and RunInCatchFrame above.
StructuredException CallCatchingSeh(const std::function<void()>& fn) {
  CatchFrame frame{};
  Invocation invocation{&fn, nullptr};
  if (RunInCatchFrame(&frame, &Invoke, &invocation)) return frame.caught;
  if (invocation.cpp_error) std::rethrow_exception(invocation.cpp_error);
  return {};
}

// ---- PE images -------------------------------------------------------------------------------

ExportTable ReadExportTable(HMODULE module) {
  ExportTable table;
  const auto* base = reinterpret_cast<const BYTE*>(module);
  if (!base) return table;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return table;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) return table;
  if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) return table;
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  table.valid = true;
  if (directory.VirtualAddress == 0 || directory.Size == 0) return table;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* name_rvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    table.names.emplace_back(reinterpret_cast<const char*>(base + name_rvas[i]));
  const auto* function_rvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  for (DWORD i = 0; i < exports->NumberOfFunctions; ++i)
    if (function_rvas[i] != 0) ++table.function_count;
  return table;
}

// ---- the module as a host loads it ----------------------------------------------------------

namespace {

template <class Fn>
Fn Export(HMODULE module, const char* name) {
  // Through a generic function pointer: the exports' real types differ from FARPROC's.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

ModuleExports::ModuleExports(const std::wstring& path) {
  handle_ = LoadLibraryW(path.c_str());
  if (!handle_) throw std::runtime_error("LoadLibrary R08Camaras.dll failed: error " + std::to_string(GetLastError()));
  dbsync_ = Export<DBSyncXEFn>(handle_, "DBSyncXE");
  set_empresa_ = Export<SetEmpresaFn>(handle_, "SetEmpresa");
  lib_exit_ = Export<LibExitFn>(handle_, "LibExit");
  entry_ = Export<EntryFn>(handle_, "Ex_F_RMapeamentoCamaraResfriamentoV6");
  if (!dbsync_ || !set_empresa_ || !lib_exit_ || !entry_) {
    FreeLibrary(handle_);
    throw std::runtime_error("R08Camaras.dll lacks an export");
  }
}

ModuleExports::~ModuleExports() {
  CallCatchingSeh([&] { lib_exit_(); });
  FreeLibrary(handle_);
}

void ModuleExports::Connect(const std::string& settings, double company) {
  StructuredException e = CallCatchingSeh([&] {
    dbsync_(0, 0, settings.c_str());
    set_empresa_(company);
  });
  if (e.raised) throw std::runtime_error("DBSyncXE/SetEmpresa failed: " + Utf8(e.text));
}

std::string ModuleExports::Entry(int eax, int edx) {
  StructuredException e = CallCatchingSeh([&] { entry_(eax, edx); });
  return e.raised ? Utf8(e.text) : std::string();
}

void ModuleExports::LibExit() {
  CallCatchingSeh([&] { lib_exit_(); });
}

// ---- module settings -------------------------------------------------------------------------

namespace {

std::string LastErrorText(const char* what) {
  return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

struct LocalBlob {
  DATA_BLOB blob{0, nullptr};
  ~LocalBlob() {
    if (blob.pbData) LocalFree(blob.pbData);
  }
};

}  // namespace

std::string ProtectRolePassword(std::string_view utf8_password) {
  DATA_BLOB in{static_cast<DWORD>(utf8_password.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(utf8_password.data()))};
  LocalBlob out;
  if (!CryptProtectData(&in, kRolePasswordDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out.blob))
    throw std::runtime_error(LastErrorText("CryptProtectData"));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(out.blob.cbData * 2);
  for (DWORD i = 0; i < out.blob.cbData; ++i) {
    hex += kDigits[out.blob.pbData[i] >> 4];
    hex += kDigits[out.blob.pbData[i] & 0xF];
  }
  return hex;
}

std::string UnprotectRolePassword(std::string_view hex, std::wstring* description) {
  if (hex.size() % 2 != 0) throw std::runtime_error("protected role password: odd number of hex digits");
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is not what the module writes
  };
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]);
    const int low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) throw std::runtime_error("protected role password: not upper-case hex");
    bytes += static_cast<char>(high << 4 | low);
  }
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  LocalBlob out;
  LPWSTR stored_description = nullptr;
  if (!CryptUnprotectData(&in, &stored_description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    throw std::runtime_error(LastErrorText("CryptUnprotectData"));
  if (description) *description = stored_description ? stored_description : L"";
  if (stored_description) LocalFree(stored_description);
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

void WriteModuleIni(const std::wstring& ini_path, const ModuleIni& settings) {
  const std::wstring protected_hex = Wide(ProtectRolePassword(settings.role_password_utf8));
  auto write = [&](const wchar_t* key, const wchar_t* value) {
    if (!WritePrivateProfileStringW(L"Database", key, value, ini_path.c_str()))
      throw std::runtime_error(LastErrorText("WritePrivateProfileStringW") + " for " + Utf8(ini_path));
  };
  write(L"Backend", settings.backend.c_str());
  if (settings.trace_file.empty())
    WritePrivateProfileStringW(L"Database", L"Trace", nullptr, ini_path.c_str());  // absent is fine too
  else
    write(L"Trace", settings.trace_file.c_str());
  if (settings.odbc_connection.empty())
    WritePrivateProfileStringW(L"Database", L"OdbcConnection", nullptr, ini_path.c_str());
  else
    write(L"OdbcConnection", settings.odbc_connection.c_str());
  write(L"RolePasswordProtected", protected_hex.c_str());
  // Flush the profile cache so the module reads the file as written.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini_path.c_str());
}

// ---- text and files --------------------------------------------------------------------------

namespace {

std::string Narrow(std::wstring_view text, UINT code_page) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::string Utf8(std::wstring_view text) { return Narrow(text, CP_UTF8); }
std::string Ansi(std::wstring_view text) { return Narrow(text, CP_ACP); }

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::wstring ReadProfileString(const std::wstring& ini_path, const wchar_t* section, const wchar_t* key) {
  std::wstring buffer(4096, L'\0');
  const DWORD length = GetPrivateProfileStringW(section, key, L"", buffer.data(), static_cast<DWORD>(buffer.size()),
                                                ini_path.c_str());
  buffer.resize(length);
  return buffer;
}

bool ReadWholeFile(const std::wstring& path, std::string* contents) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  contents->clear();
  char chunk[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr)) && got > 0) contents->append(chunk, got);
  CloseHandle(file);
  return ok;
}

}  // namespace r08::wintest
