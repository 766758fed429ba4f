// Small test harness for the Windows test host: checks that record failures, a table of named
// cases, structured-exception capture, a PE export-table reader and the module's ini writer.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace r08::wintest {

// Code of the structured exception through which the module reports a failure to its host.
inline constexpr DWORD kModuleExceptionCode = 0xE0523038;

// ---- checks and cases ------------------------------------------------------------------------

// Records a failed check of the running case ("file:line: message").
void RecordFailure(const char* file, int line, const std::string& message);

// Thrown by REQUIRE to end the running case once its failure is recorded.
struct CaseAborted {};

std::string Describe(const std::string& value);
std::string Describe(const std::wstring& value);
std::string Describe(const char* value);
std::string Describe(const wchar_t* value);
std::string Describe(bool value);
std::string Describe(unsigned long value);  // DWORD: decimal and hex
template <typename T>
std::string Describe(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

bool Check(bool ok, const char* expression, const char* file, int line, const std::string& note = {});

template <typename A, typename B>
bool CheckEq(const A& a, const B& b, const char* ea, const char* eb, const char* file, int line) {
  bool equal;
  if constexpr (std::is_integral_v<A> && std::is_integral_v<B> && !std::is_same_v<A, bool> &&
                !std::is_same_v<B, bool>)
    equal = std::cmp_equal(a, b);
  else
    equal = (a == b);
  if (!equal)
    RecordFailure(file, line,
                  std::string("CHECK_EQ(") + ea + ", " + eb + ") failed: " + Describe(a) + " vs " + Describe(b));
  return equal;
}

// A case of the table: its name as printed and the function that runs it.
struct TestCase {
  const char* name;
  void (*run)();
};

// Runs the cases in table order, printing each name and result, then the line
// "N passed, N failed". Returns the process exit code: 0 when every case passed.
int RunTests(std::span<const TestCase> cases);

// ---- structured exceptions -------------------------------------------------------------------

// What escaped from a call: nothing (raised == false) or one structured exception.
struct StructuredException {
  bool raised = false;
  DWORD code = 0;
  DWORD flags = 0;
  DWORD parameter_count = 0;
  ULONG_PTR parameters[2] = {0, 0};
  // For the module's code with two parameters: the UTF-16 text at parameters[0], parameters[1]
  // units long, and whether it was readable and NUL-terminated right after those units.
  std::wstring text;
  bool text_well_formed = false;
};

// Calls fn; a structured exception (any code) that escapes it is caught, the stack unwound back
// to this call, and its description returned instead of the process dying. C++ exceptions from
// fn pass through unchanged. Works as a frame-based handler registered on the thread's handler
// chain, so exceptions that fn's own code handles are left alone.
StructuredException CallCatchingSeh(const std::function<void()>& fn);

// The head of the calling thread's structured-exception handler chain (fs:[0]).
void* HandlerChainHead();

// ---- the module as a host loads it ----------------------------------------------------------

// R08Camaras.dll loaded from `path` with its four exports, each called with the convention it
// is exported with; LibExit (its structured exception caught) and FreeLibrary when it goes.
class ModuleExports {
 public:
  // Raises std::runtime_error when the DLL does not load or lacks an export.
  explicit ModuleExports(const std::wstring& path);
  ~ModuleExports();
  ModuleExports(const ModuleExports&) = delete;
  ModuleExports& operator=(const ModuleExports&) = delete;

  // DBSyncXE with the settings text (ANSI), then SetEmpresa; raises std::runtime_error with the
  // module's text when either raised its structured exception.
  void Connect(const std::string& settings, double company);
  // The report entry with EAX = eax and EDX = edx; the text of a structured exception it raises,
  // else empty.
  std::string Entry(int eax, int edx);
  void LibExit();

 private:
  using DBSyncXEFn = void __attribute__((regparm(3))) (*)(int, int, const char*);
  using SetEmpresaFn = void(__stdcall*)(double);
  using LibExitFn = void (*)();
  using EntryFn = void __attribute__((regparm(3))) (*)(int, int);

  HMODULE handle_ = nullptr;
  DBSyncXEFn dbsync_ = nullptr;
  SetEmpresaFn set_empresa_ = nullptr;
  LibExitFn lib_exit_ = nullptr;
  EntryFn entry_ = nullptr;
};

// ---- PE images -------------------------------------------------------------------------------

struct ExportTable {
  bool valid = false;              // the image has readable DOS, NT and export headers
  std::vector<std::string> names;  // exported names, in table order
  std::size_t function_count = 0;  // entry points with an address, named or by ordinal only
};

// Reads the export directory of a module loaded in this process.
ExportTable ReadExportTable(HMODULE module);

// ---- module settings -------------------------------------------------------------------------

inline constexpr wchar_t kRolePasswordDescription[] = L"R08Camaras role password";

// CryptProtectData of the UTF-8 bytes of the role password, as the module expects it in
// RolePasswordProtected: upper-case hex without separators. Throws std::runtime_error.
std::string ProtectRolePassword(std::string_view utf8_password);

// Reverses ProtectRolePassword; also returns the blob's description. Throws std::runtime_error.
std::string UnprotectRolePassword(std::string_view hex, std::wstring* description = nullptr);

struct ModuleIni {
  std::wstring backend = L"sqlite";
  std::wstring trace_file;          // empty: no Trace key
  std::string role_password_utf8;   // written protected
  std::wstring odbc_connection;     // empty: no OdbcConnection key
};

// Writes [Database] of R08Camaras.ini with WritePrivateProfileStringW. Throws std::runtime_error.
void WriteModuleIni(const std::wstring& ini_path, const ModuleIni& settings);

// ---- text and files --------------------------------------------------------------------------

std::string Utf8(std::wstring_view text);
std::wstring Wide(std::string_view utf8);
std::string Ansi(std::wstring_view text);  // the system's ANSI code page
std::wstring ReadProfileString(const std::wstring& ini_path, const wchar_t* section, const wchar_t* key);
// The whole file as bytes; false when it cannot be opened.
bool ReadWholeFile(const std::wstring& path, std::string* contents);

}  // namespace r08::wintest

#define CHECK(cond) ::r08::wintest::Check(static_cast<bool>(cond), #cond, __FILE__, __LINE__)
#define CHECK_MSG(cond, note) ::r08::wintest::Check(static_cast<bool>(cond), #cond, __FILE__, __LINE__, (note))
#define CHECK_EQ(a, b) ::r08::wintest::CheckEq((a), (b), #a, #b, __FILE__, __LINE__)
#define REQUIRE(cond)                                    \
  do {                                                   \
    if (!CHECK(cond)) throw ::r08::wintest::CaseAborted{}; \
  } while (0)
#define REQUIRE_MSG(cond, note)                                    \
  do {                                                             \
    if (!CHECK_MSG(cond, note)) throw ::r08::wintest::CaseAborted{}; \
  } while (0)
