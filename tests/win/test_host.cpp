// Host-side tests of the module boundary: R08Camaras.dll loaded from a work folder and driven
// through its exports with the contract's calling conventions, as the host application does.
// Usage: r08_test_host.exe <work folder> <demo database ini>   (Windows paths)
//        r08_test_host.exe --cycles N <work folder> <demo database ini>
//          prints what the process holds before and after N cycles of LoadLibrary, DBSyncXE,
//          LibExit and FreeLibrary (a benchmark: it prints figures and fails only when a call does)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"
#include "process_usage.h"

namespace r08::wintest {
namespace {

// ---- the module's entry points ---------------------------------------------------------------

using DBSyncXEFn = void __attribute__((regparm(3))) (*)(int, int, const char*);
using SetEmpresaFn = void(__stdcall*)(double);
using LibExitFn = void (*)();

const char* const kEntryPoints[] = {"DBSyncXE", "Ex_F_RMapeamentoCamaraResfriamentoV6", "LibExit", "SetEmpresa"};
const wchar_t kOra01017[] = L"ORA-01017: invalid username/password; logon denied";
const char kSetRoleMasked[] = "SET ROLE TARVO_USER IDENTIFIED BY ********";
const char kSetNls[] = "BEGIN TARVO.SET_NLS_PARAMETERS; END;";
const char kSetEmpresa[] = "BEGIN TARVO.PKG_TARVO.SET_EMPRESA(:empresa); END;";

// ---- what the command line and the demo database's ini give ----------------------------------

struct HostContext {
  std::wstring work_dir;  // Windows path, no trailing backslash
  std::wstring server_name;
  std::wstring user_name;
  std::wstring password;
  std::wstring default_company;
  std::string role_password;  // UTF-8

  std::wstring InWork(const wchar_t* name) const { return work_dir + L"\\" + name; }
};
HostContext g_host;

// The demo ini names the database by its Linux path; under Wine drive Z: is the Linux root.
std::wstring WindowsPathOf(std::wstring path) {
  if (path.empty() || path[0] != L'/') return path;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return L"Z:" + path;
}

// The connection-settings text the host passes to DBSyncXE: ANSI, CR LF lines.
std::string SettingsText(const std::wstring& password) {
  return Ansi(L"SERVER NAME=" + g_host.server_name + L"\r\nUSER NAME=" + g_host.user_name + L"\r\nPASSWORD=" +
              password + L"\r\nDEFAULT COMPANY=" + g_host.default_company + L"\r\n");
}

std::string Explain(const StructuredException& e) {
  if (!e.raised) return "no structured exception";
  return "structured exception " + Describe(static_cast<unsigned long>(e.code)) + " flags " +
         std::to_string(e.flags) + " text " + Describe(e.text);
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return "[" + out + "]";
}

// ---- one load of the module per case ---------------------------------------------------------

// Loads R08Camaras.dll from the work folder after writing R08Camaras.ini beside it for this
// case; at the end of the case calls LibExit (unless the case did) and unloads the module.
class ModuleUnderTest {
 public:
  explicit ModuleUnderTest(const wchar_t* trace_name) : trace_path_(g_host.InWork(trace_name)) {}
  ModuleUnderTest(const ModuleUnderTest&) = delete;
  ModuleUnderTest& operator=(const ModuleUnderTest&) = delete;
  ~ModuleUnderTest() { Unload(); }

  void Load() {
    DeleteFileW(trace_path_.c_str());
    WriteModuleIni(g_host.InWork(L"R08Camaras.ini"), ModuleIni{L"sqlite", trace_path_, g_host.role_password, L""});
    const std::wstring dll = g_host.InWork(L"R08Camaras.dll");
    module_ = LoadLibraryW(dll.c_str());
    REQUIRE_MSG(module_ != nullptr, "LoadLibraryW(" + Utf8(dll) + ") failed, error " + std::to_string(GetLastError()));
    dbsync = Entry<DBSyncXEFn>("DBSyncXE");
    set_empresa = Entry<SetEmpresaFn>("SetEmpresa");
    lib_exit = Entry<LibExitFn>("LibExit");
    REQUIRE(dbsync != nullptr);
    REQUIRE(set_empresa != nullptr);
    REQUIRE(lib_exit != nullptr);
  }

  // The connect every case but the failing ones starts with.
  void Connect() {
    const std::string settings = SettingsText(g_host.password);
    const StructuredException e = CallCatchingSeh([&] { dbsync(0, 0, settings.c_str()); });
    REQUIRE_MSG(!e.raised, "DBSyncXE with the demo settings: " + Explain(e));
  }

  // LibExit (once, unless the case called it itself), then FreeLibrary.
  void Unload() {
    if (!module_) return;
    if (!exited_ && lib_exit) {
      exited_ = true;
      const StructuredException e = CallCatchingSeh([&] { lib_exit(); });
      CHECK_MSG(!e.raised, "LibExit: " + Explain(e));
    }
    CHECK_MSG(FreeLibrary(module_), "FreeLibrary failed, error " + std::to_string(GetLastError()));
    module_ = nullptr;
  }

  void MarkExited() { exited_ = true; }
  HMODULE handle() const { return module_; }

  // The statement trace of this case; read after Unload, when the module has closed it.
  std::string Trace() const {
    std::string text;
    CHECK_MSG(ReadWholeFile(trace_path_, &text), "no trace file " + Utf8(trace_path_));
    return text;
  }

  DBSyncXEFn dbsync = nullptr;
  SetEmpresaFn set_empresa = nullptr;
  LibExitFn lib_exit = nullptr;

 private:
  // GetProcAddress gives a FARPROC; void (*)() converts to any function pointer type.
  template <typename Fn>
  Fn Entry(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

  std::wstring trace_path_;
  HMODULE module_ = nullptr;
  bool exited_ = false;
};

// ---- the statement trace ---------------------------------------------------------------------

// One traced statement: the "-- " time stamp line, the SQL text, the bound parameters.
struct TraceEntry {
  std::string sql;
  std::vector<std::string> parameters;  // lines "   :name = value (TYPE)"
};

std::vector<TraceEntry> ParseTrace(const std::string& text) {
  std::vector<TraceEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("-- ", 0) == 0) {
      entries.emplace_back();
    } else if (!entries.empty() && line.rfind("   :", 0) == 0) {
      entries.back().parameters.push_back(line);
    } else if (!entries.empty()) {
      std::string& sql = entries.back().sql;
      sql += (sql.empty() ? "" : "\n") + line;
    }
  }
  // A statement's text may end with an empty line before the next entry.
  for (TraceEntry& entry : entries)
    while (!entry.sql.empty() && entry.sql.back() == '\n') entry.sql.pop_back();
  return entries;
}

// Index of the first entry at or after `from` with this SQL text (and these parameters, when
// given); entries.size() when there is none.
std::size_t FindEntry(const std::vector<TraceEntry>& entries, std::size_t from, const std::string& sql,
                      const std::vector<std::string>* parameters = nullptr) {
  for (std::size_t i = from; i < entries.size(); ++i)
    if (entries[i].sql == sql && (!parameters || entries[i].parameters == *parameters)) return i;
  return entries.size();
}

// Text for a failure message, each line indented like the message's own first line.
std::string Indented(const std::string& text) {
  std::string out = "      ";
  for (char c : text) {
    if (c == '\r') continue;
    out += c;
    if (c == '\n') out += "      ";
  }
  return out;
}

void CheckNoSecrets(const std::string& trace, const std::vector<std::wstring>& secrets) {
  for (const std::wstring& secret : secrets)
    CHECK_MSG(trace.find(Utf8(secret)) == std::string::npos, "the trace shows a secret in clear: " + Utf8(secret));
}

// ---- measured calls --------------------------------------------------------------------------

// Each helper calls an entry point with the arguments where the contract puts them and returns
// how far ESP moved across the call: 0 when the callee leaves the stack as agreed.

#if defined(__i386__)
__attribute__((noinline)) long RegisterCallStackShift(void* entry, long eax, long edx, const char* text) {
  long ecx = reinterpret_cast<long>(text);
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "call *%%edi\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%esi, %%eax\n\t"
      "movl %%esi, %%esp"
      : "+a"(eax), "+d"(edx), "+c"(ecx), "+D"(entry)
      :
      : "esi", "memory", "cc");
  return eax;
}

__attribute__((noinline)) long StdcallDoubleStackShift(void* entry, double value) {
  unsigned long halves[2];
  static_assert(sizeof halves == sizeof value);
  std::memcpy(halves, &value, sizeof value);
  long shift;
  unsigned long low = halves[0], high = halves[1];
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "pushl %%edx\n\t"
      "pushl %%ecx\n\t"
      "call *%%edi\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%esi, %%eax\n\t"
      "movl %%esi, %%esp"
      : "=a"(shift), "+c"(low), "+d"(high), "+D"(entry)
      :
      : "esi", "memory", "cc");
  return shift;
}

__attribute__((noinline)) long NoArgumentStackShift(void* entry) {
  long shift;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "call *%%edi\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%esi, %%eax\n\t"
      "movl %%esi, %%esp"
      : "=a"(shift), "+D"(entry)
      :
      : "ecx", "edx", "esi", "memory", "cc");
  return shift;
}

#else  // x86-64: one calling convention; the entry points are called as plain functions and the
       // stack is the compiler's to keep, so the shift is 0 whenever the call returns.

__attribute__((noinline)) long RegisterCallStackShift(void* entry, long eax, long edx, const char* text) {
  reinterpret_cast<void (*)(long, long, const char*)>(entry)(eax, edx, text);
  return 0;
}

__attribute__((noinline)) long StdcallDoubleStackShift(void* entry, double value) {
  reinterpret_cast<void (*)(double)>(entry)(value);
  return 0;
}

__attribute__((noinline)) long NoArgumentStackShift(void* entry) {
  reinterpret_cast<void (*)()>(entry)();
  return 0;
}

#endif

// ---- harness cases ---------------------------------------------------------------------------

// Raises as the module does: its code, non-continuable, text address and length.
void RaiseLikeTheModule(const std::wstring& text) {
  static std::wstring stored;
  stored = text;
  const ULONG_PTR information[2] = {reinterpret_cast<ULONG_PTR>(stored.c_str()), stored.size()};
  RaiseException(kModuleExceptionCode, EXCEPTION_NONCONTINUABLE, 2, information);
}

// Raises from the bottom of `depth` nested calls, so there are frames to unwind.
__attribute__((noinline)) int RaiseFromDepth(int depth, const std::wstring& text) {
  if (depth == 0) {
    RaiseLikeTheModule(text);
    return 0;
  }
  return RaiseFromDepth(depth - 1, text) + 1;
}

void HarnessSurvivesRepeatedStructuredExceptions() {
  void* const head = HandlerChainHead();
  for (int round = 0; round < 6; ++round) {
    const std::wstring text = L"ORA-20001: failure number " + std::to_wstring(round);
    const StructuredException e = CallCatchingSeh([&] { RaiseFromDepth(round * 10, text); });
    CHECK(e.raised);
    CHECK_EQ(e.code, kModuleExceptionCode);
    CHECK_EQ(e.flags & EXCEPTION_NONCONTINUABLE, static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));
    CHECK_EQ(e.parameter_count, 2ul);
    CHECK_EQ(e.text, text);
    CHECK(e.text_well_formed);
    CHECK_EQ(HandlerChainHead(), head);
  }
  const StructuredException none = CallCatchingSeh([] {});
  CHECK(!none.raised);
  CHECK_EQ(HandlerChainHead(), head);
}

void HarnessCatchesFaultsAndOtherCodes() {
  void* const head = HandlerChainHead();
  volatile ULONG_PTR bad_address = 0x10;
  const StructuredException fault =
      CallCatchingSeh([&] { *reinterpret_cast<volatile int*>(bad_address) = 1; });
  CHECK_EQ(fault.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  CHECK_EQ(fault.parameters[1], static_cast<ULONG_PTR>(0x10));
  CHECK(fault.text.empty());

  volatile int zero = 0;
  volatile int quotient = 0;
  const StructuredException divide = CallCatchingSeh([&] { quotient = 7 / zero; });
  CHECK_EQ(divide.code, static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO));

  const StructuredException other = CallCatchingSeh([] { RaiseException(0xE0000001, 0, 0, nullptr); });
  CHECK_EQ(other.code, 0xE0000001ul);
  CHECK_EQ(other.flags, 0ul);
  CHECK_EQ(other.parameter_count, 0ul);
  CHECK_EQ(HandlerChainHead(), head);
}

void HarnessLeavesHandledExceptionsToInnerFrames() {
  StructuredException inner;
  const StructuredException outer = CallCatchingSeh([&] {
    inner = CallCatchingSeh([] { RaiseLikeTheModule(L"inner"); });
  });
  CHECK(!outer.raised);
  CHECK_EQ(inner.text, std::wstring(L"inner"));

  const StructuredException later = CallCatchingSeh([&] {
    CallCatchingSeh([] { RaiseLikeTheModule(L"first"); });
    RaiseLikeTheModule(L"second");
  });
  CHECK_EQ(later.text, std::wstring(L"second"));
}

void HarnessLetsCppExceptionsThrough() {
  void* const head = HandlerChainHead();
  bool caught = false;
  try {
    CallCatchingSeh([] { throw std::runtime_error("from inside"); });
  } catch (const std::runtime_error& error) {
    caught = std::strcmp(error.what(), "from inside") == 0;
  }
  CHECK(caught);
  CHECK_EQ(HandlerChainHead(), head);
  const StructuredException after = CallCatchingSeh([] { RaiseLikeTheModule(L"after"); });
  CHECK_EQ(after.text, std::wstring(L"after"));
}

void HarnessReadsExportTables() {
  const ExportTable kernel32 = ReadExportTable(GetModuleHandleW(L"kernel32.dll"));
  REQUIRE(kernel32.valid);
  for (const char* name : {"LoadLibraryW", "CreateFileW", "RaiseException"})
    CHECK_MSG(std::find(kernel32.names.begin(), kernel32.names.end(), name) != kernel32.names.end(), name);
  CHECK(kernel32.function_count >= kernel32.names.size() / 2);
  CHECK(!ReadExportTable(nullptr).valid);
}

void HarnessWritesTheProtectedRolePassword() {
  const std::string role = "R08ROLEPASSWORD0123456789ABCD";
  const std::wstring ini = g_host.InWork(L"harness-check.ini");
  DeleteFileW(ini.c_str());
  WriteModuleIni(ini, ModuleIni{L"sqlite", L"Z:\\tmp\\trace.log", role, L""});
  CHECK_EQ(ReadProfileString(ini, L"Database", L"Backend"), std::wstring(L"sqlite"));
  CHECK_EQ(ReadProfileString(ini, L"Database", L"Trace"), std::wstring(L"Z:\\tmp\\trace.log"));
  const std::string hex = Utf8(ReadProfileString(ini, L"Database", L"RolePasswordProtected"));
  CHECK(!hex.empty() && hex.size() % 2 == 0);
  CHECK_MSG(hex.find_first_not_of("0123456789ABCDEF") == std::string::npos, hex);
  std::wstring description;
  CHECK_EQ(UnprotectRolePassword(hex, &description), role);
  CHECK_EQ(description, std::wstring(kRolePasswordDescription));
  // Each protection is salted: two blobs of one password differ but both open.
  CHECK(ProtectRolePassword(role) != hex);
  DeleteFileW(ini.c_str());
}

// ---- module cases ----------------------------------------------------------------------------

void ModuleExportsExactlyTheFourEntryPoints() {
  ModuleUnderTest module(L"trace-exports.log");
  module.Load();
  const ExportTable table = ReadExportTable(module.handle());
  REQUIRE(table.valid);
  std::vector<std::string> names = table.names;
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected(std::begin(kEntryPoints), std::end(kEntryPoints));
  CHECK_EQ(Join(names), Join(expected));
  CHECK_EQ(table.function_count, expected.size());
}

void ModuleDBSyncXEConnectsWithTheDemoSettings() {
  ModuleUnderTest module(L"trace-connect.log");
  module.Load();
  const std::string settings = SettingsText(g_host.password);
  // Junk in EAX and EDX: the module must ignore the first two values.
  const StructuredException e = CallCatchingSeh([&] { module.dbsync(0x5A5A5A5A, -1, settings.c_str()); });
  CHECK_MSG(!e.raised, Explain(e));
}

void ModuleSetEmpresaRunsAfterTheSessionSetUp() {
  ModuleUnderTest module(L"trace-set-empresa.log");
  module.Load();
  module.Connect();
  const StructuredException e = CallCatchingSeh([&] { module.set_empresa(2.0); });
  CHECK_MSG(!e.raised, "SetEmpresa(2): " + Explain(e));
  module.Unload();

  const std::string trace = module.Trace();
  const std::vector<TraceEntry> entries = ParseTrace(trace);
  const std::vector<std::string> default_company = {"   :empresa = " + Utf8(g_host.default_company) + " (Double)"};
  const std::vector<std::string> company_2 = {"   :empresa = 2 (Double)"};
  const std::size_t role = FindEntry(entries, 0, kSetRoleMasked);
  const std::size_t nls = FindEntry(entries, role + 1, kSetNls);
  const std::size_t first_company = FindEntry(entries, nls + 1, kSetEmpresa, &default_company);
  const std::size_t second_company = FindEntry(entries, first_company + 1, kSetEmpresa, &company_2);
  // Each step is looked for after the one before; the first one missing ends the search.
  const bool in_order =
      CHECK_MSG(role < entries.size(), std::string("no entry \"") + kSetRoleMasked + "\"") &&
      CHECK_MSG(nls < entries.size(), "no SET_NLS_PARAMETERS entry after SET ROLE") &&
      CHECK_MSG(first_company < entries.size(), "no SET_EMPRESA with" + default_company[0] + " after it") &&
      CHECK_MSG(second_company < entries.size(), "no SET_EMPRESA with" + company_2[0] + " after the set-up");
  if (!in_order) RecordFailure(__FILE__, __LINE__, "the trace was:\n" + Indented(trace));
  CheckNoSecrets(trace, {Wide(g_host.role_password), g_host.password});
}

void ModuleWrongPasswordRaisesOra01017ThenRightOneConnects() {
  ModuleUnderTest module(L"trace-wrong-password.log");
  module.Load();
  const std::wstring wrong_password = g_host.password + L"x";
  const std::string wrong = SettingsText(wrong_password);
  const StructuredException failure = CallCatchingSeh([&] { module.dbsync(0, 0, wrong.c_str()); });
  REQUIRE_MSG(failure.raised, "DBSyncXE with a wrong password returned normally");
  CHECK_EQ(failure.code, kModuleExceptionCode);
  CHECK_EQ(failure.flags & EXCEPTION_NONCONTINUABLE, static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));
  CHECK_EQ(failure.parameter_count, 2ul);
  CHECK_MSG(failure.text_well_formed, "text not NUL-terminated at its length: " + Explain(failure));
  CHECK_MSG(failure.text.rfind(kOra01017, 0) == 0, Explain(failure));

  const std::string right = SettingsText(g_host.password);
  const StructuredException retry = CallCatchingSeh([&] { module.dbsync(0, 0, right.c_str()); });
  CHECK_MSG(!retry.raised, "DBSyncXE with the right password after a wrong one: " + Explain(retry));
  const StructuredException company = CallCatchingSeh([&] { module.set_empresa(2.0); });
  CHECK_MSG(!company.raised, "SetEmpresa after the retry: " + Explain(company));
  module.Unload();

  const std::string trace = module.Trace();
  const std::vector<TraceEntry> entries = ParseTrace(trace);
  CHECK_MSG(FindEntry(entries, 0, kSetRoleMasked) < entries.size(),
            "the retry ran no session set-up; the trace was:\n" + Indented(trace));
  CheckNoSecrets(trace, {Wide(g_host.role_password), g_host.password, wrong_password});
}

void ModuleEntryPointsLeaveTheStackAsAgreed() {
  ModuleUnderTest module(L"trace-stack.log");
  module.Load();
  const std::string settings = SettingsText(g_host.password);
  long shift = -1;
  StructuredException e = CallCatchingSeh([&] {
    shift = RegisterCallStackShift(reinterpret_cast<void*>(module.dbsync), 0x11111111, 0x22222222, settings.c_str());
  });
  REQUIRE_MSG(!e.raised, "DBSyncXE: " + Explain(e));
  CHECK_MSG(shift == 0, "DBSyncXE moved ESP by " + std::to_string(shift));

  e = CallCatchingSeh([&] { shift = StdcallDoubleStackShift(reinterpret_cast<void*>(module.set_empresa), 2.0); });
  CHECK_MSG(!e.raised, "SetEmpresa: " + Explain(e));
  CHECK_MSG(shift == 0, "SetEmpresa left ESP off by " + std::to_string(shift) + " (it must remove its 8 bytes)");

  e = CallCatchingSeh([&] { shift = NoArgumentStackShift(reinterpret_cast<void*>(module.lib_exit)); });
  module.MarkExited();
  CHECK_MSG(!e.raised, "LibExit: " + Explain(e));
  CHECK_MSG(shift == 0, "LibExit moved ESP by " + std::to_string(shift));
}

void ModuleLibExitTwiceThenFreeLibrary() {
  ModuleUnderTest module(L"trace-lib-exit.log");
  module.Load();
  module.Connect();
  for (int call = 1; call <= 2; ++call) {
    const StructuredException e = CallCatchingSeh([&] { module.lib_exit(); });
    CHECK_MSG(!e.raised, "LibExit call " + std::to_string(call) + ": " + Explain(e));
  }
  module.MarkExited();
  module.Unload();
  const std::wstring dll = g_host.InWork(L"R08Camaras.dll");
  CHECK_MSG(GetModuleHandleW(dll.c_str()) == nullptr, "the module is still loaded after FreeLibrary");
}

// The module's windows of this thread: those of the window class its application object owns.
BOOL CALLBACK CountApplicationWindow(HWND hwnd, LPARAM lp) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (std::wstring(name) == L"R08CamarasApplication") ++*reinterpret_cast<int*>(lp);
  return TRUE;
}

int ApplicationWindowsOfThisThread() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountApplicationWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// The session's application window exists from DBSyncXE on, and LibExit takes it down with its
// window class, so that nothing of the module stays on the host's thread.
void ModuleLibExitTakesDownItsWindows() {
  ModuleUnderTest module(L"trace-windows.log");
  module.Load();
  module.Connect();
  CHECK_MSG(ApplicationWindowsOfThisThread() == 1,
            "windows of the module after DBSyncXE: " + std::to_string(ApplicationWindowsOfThisThread()));
  const StructuredException e = CallCatchingSeh([&] { module.lib_exit(); });
  CHECK_MSG(!e.raised, "LibExit: " + Explain(e));
  module.MarkExited();
  CHECK_MSG(ApplicationWindowsOfThisThread() == 0,
            "windows of the module after LibExit: " + std::to_string(ApplicationWindowsOfThisThread()));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  CHECK_MSG(!GetClassInfoExW(module.handle(), L"R08CamarasApplication", &wc),
            "the application window class is still registered after LibExit");
  module.Unload();
}

// ---- the ODBC backend of the module -----------------------------------------------------------

// The Linux path of a file under Wine (the ODBC driver of the Linux side opens Linux paths);
// empty when not running under Wine.
std::wstring LinuxPathOf(const std::wstring& windows_path) {
  using UnixFileName = char* (*)(const wchar_t*);
  const FARPROC proc = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  if (!proc) return {};
  char* name = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(proc))(windows_path.c_str());
  if (!name) return {};
  const std::wstring path = Wide(name);
  HeapFree(GetProcessHeap(), 0, name);
  return path;
}

// The module's own ODBC code, as the production path to the server takes it: Backend=odbc sends
// the session set-up through odbc32 (under Wine to unixODBC and the SQLite ODBC driver, which
// refuses Oracle's SET ROLE with its own text), and an unknown driver fails with the driver
// manager's text. Either way the failure comes back whole and without the role password.
void ModuleOdbcBackendReachesTheDriverWithItsErrorTexts() {
  const std::wstring database = LinuxPathOf(g_host.server_name);
  REQUIRE_MSG(!database.empty(), "not running under Wine: no Linux path for " + Utf8(g_host.server_name));
  struct Case {
    std::wstring connection;
    const char* expected;  // in the error text
  };
  const Case cases[] = {
      {L"DRIVER={SQLite3};Database=" + database, "near \"SET\": syntax error"},
      {L"DRIVER={NoSuchOdbcDriver};Database=" + database, "NoSuchOdbcDriver"},
  };
  for (const Case& c : cases) {
    const std::wstring trace_path = g_host.InWork(L"trace-odbc.log");
    DeleteFileW(trace_path.c_str());
    const ModuleIni ini{L"odbc", trace_path, g_host.role_password, c.connection};
    WriteModuleIni(g_host.InWork(L"R08Camaras.ini"), ini);
    const std::wstring dll = g_host.InWork(L"R08Camaras.dll");
    HMODULE module = LoadLibraryW(dll.c_str());
    REQUIRE_MSG(module != nullptr, "LoadLibraryW failed, error " + std::to_string(GetLastError()));
    const auto dbsync =
        reinterpret_cast<DBSyncXEFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DBSyncXE")));
    const auto lib_exit = reinterpret_cast<LibExitFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "LibExit")));
    const std::string settings = SettingsText(g_host.password);
    const StructuredException e = CallCatchingSeh([&] { dbsync(0, 0, settings.c_str()); });
    const StructuredException exit = CallCatchingSeh([&] { lib_exit(); });
    FreeLibrary(module);
    const std::string text = Utf8(e.text);
    CHECK_MSG(e.raised && e.code == kModuleExceptionCode, Utf8(c.connection) + ": " + Explain(e));
    CHECK_MSG(text.find(c.expected) != std::string::npos,
              Utf8(c.connection) + ": the error text lacks " + Describe(c.expected) + ": " + Describe(text));
    CHECK_MSG(text.find(g_host.role_password) == std::string::npos, "the role password is in the error: " + text);
    CHECK_MSG(!exit.raised, "LibExit: " + Explain(exit));
  }
  // The trace of the last case holds no secret either.
  std::string trace;
  ReadWholeFile(g_host.InWork(L"trace-odbc.log"), &trace);
  CheckNoSecrets(trace, {Wide(g_host.role_password), g_host.password});
}

// ---- load and unload cycles ------------------------------------------------------------------

// The address range of a loaded image.
struct ImageRange {
  const void* begin = nullptr;
  const void* end = nullptr;
};

ImageRange ImageRangeOf(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return {base, base + nt->OptionalHeader.SizeOfImage};
}

// One life of the module as a host gives it: LoadLibrary, DBSyncXE with a wrong password (which
// must fail: the module's failure path runs too), DBSyncXE with the demo settings, LibExit,
// FreeLibrary. The R08Camaras.ini beside it is written beforehand. Returns an empty text when
// every call did as expected, else what did not; *image is where the module was mapped.
std::string RunModuleCycle(const std::string& wrong_settings, const std::string& settings, ImageRange* image) {
  const std::wstring dll = g_host.InWork(L"R08Camaras.dll");
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) return "LoadLibraryW failed, error " + std::to_string(GetLastError());
  *image = ImageRangeOf(module);
  std::string failure;
  const auto dbsync =
      reinterpret_cast<DBSyncXEFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DBSyncXE")));
  const auto lib_exit = reinterpret_cast<LibExitFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "LibExit")));
  if (!dbsync || !lib_exit) {
    failure = "the module lacks DBSyncXE or LibExit";
  } else {
    StructuredException e = CallCatchingSeh([&] { dbsync(0, 0, wrong_settings.c_str()); });
    if (!e.raised) failure = "DBSyncXE with a wrong password returned normally";
    e = CallCatchingSeh([&] { dbsync(0, 0, settings.c_str()); });
    if (e.raised && failure.empty()) failure = "DBSyncXE: " + Explain(e);
    e = CallCatchingSeh([&] { lib_exit(); });
    if (e.raised && failure.empty()) failure = "LibExit: " + Explain(e);
  }
  if (!FreeLibrary(module) && failure.empty()) failure = "FreeLibrary failed, error " + std::to_string(GetLastError());
  if (failure.empty() && GetModuleHandleW(dll.c_str()) != nullptr) failure = "the module is still loaded";
  return failure;
}

// Heap the system itself may keep or free between two measures (caches of the loader and of the
// driver manager); the module's own leaks were several KB per cycle.
constexpr long long kHeapSlackBytes = 4096;

void ModuleLoadUnloadCyclesLeaveNothingBehind() {
  WriteModuleIni(g_host.InWork(L"R08Camaras.ini"), ModuleIni{L"sqlite", L"", g_host.role_password, L""});
  const std::string settings = SettingsText(g_host.password);
  const std::string wrong_settings = SettingsText(g_host.password + L"x");
  ImageRange image;
  auto cycles = [&](int count, const char* batch) {
    for (int cycle = 1; cycle <= count; ++cycle) {
      const std::string failure = RunModuleCycle(wrong_settings, settings, &image);
      REQUIRE_MSG(failure.empty(), std::string(batch) + " cycle " + std::to_string(cycle) + ": " + failure);
      const int left = CriticalSectionsWithin(image.begin, image.end);
      REQUIRE_MSG(left <= 0,
                  std::to_string(left) + " critical sections in the lock list point into the unloaded module");
    }
  };
  // The first lives fill what the system keeps once per process (window classes, caches, a
  // table that grows once); a leak shows as growth over the second batch as well.
  cycles(3, "warm-up");
  const ProcessUsage start = MeasureProcess();
  constexpr int kBatch = 15;
  cycles(kBatch, "first batch");
  const ProcessUsage middle = MeasureProcess();
  cycles(kBatch, "second batch");
  const ProcessUsage end = MeasureProcess();
  const std::string figures = "after warm-up: " + Describe(start) + "; after " + std::to_string(kBatch) +
                              " cycles: " + Describe(middle) + "; after " + std::to_string(2 * kBatch) +
                              " cycles: " + Describe(end);
  CHECK_MSG(end.handles <= start.handles, figures);
  CHECK_MSG(end.tls_slots_used <= start.tls_slots_used, figures);
  CHECK_MSG(static_cast<long long>(end.heap_bytes) - static_cast<long long>(middle.heap_bytes) <= kHeapSlackBytes,
            figures);
  CHECK_MSG(end.critical_sections <= start.critical_sections, figures);
}

// The benchmark: N cycles, with what the process holds before, after the first and after all.
int RunCycleBenchmark(int cycles) {
  WriteModuleIni(g_host.InWork(L"R08Camaras.ini"), ModuleIni{L"sqlite", L"", g_host.role_password, L""});
  const std::string settings = SettingsText(g_host.password);
  const std::string wrong_settings = SettingsText(g_host.password + L"x");
  ImageRange image;
  auto print = [](const char* when, const ProcessUsage& usage) {
    std::printf("%-22s %s\n", when, Describe(usage).c_str());
  };
  const ProcessUsage start = MeasureProcess();
  print("before:", start);
  ProcessUsage first;
  const DWORD started = GetTickCount();
  int left_in_image = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const std::string failure = RunModuleCycle(wrong_settings, settings, &image);
    if (!failure.empty()) {
      std::printf("cycle %d failed: %s\n", cycle, failure.c_str());
      return 1;
    }
    left_in_image = CriticalSectionsWithin(image.begin, image.end);
    if (cycle == 1) {
      first = MeasureProcess();
      print("after cycle 1:", first);
    }
  }
  const DWORD elapsed = GetTickCount() - started;
  const ProcessUsage end = MeasureProcess();
  const std::string label = "after cycle " + std::to_string(cycles) + ":";
  print(label.c_str(), end);
  if (cycles > 1) {
    const double per_cycle = (static_cast<double>(end.heap_bytes) - static_cast<double>(first.heap_bytes)) / (cycles - 1);
    std::printf("cycles 2..%d: handles %+ld, heap %+lld bytes (%+.1f per cycle), private %+lld KB, TLS slots %+d\n",
                cycles, static_cast<long>(end.handles) - static_cast<long>(first.handles),
                static_cast<long long>(end.heap_bytes) - static_cast<long long>(first.heap_bytes), per_cycle,
                (static_cast<long long>(end.private_bytes) - static_cast<long long>(first.private_bytes)) / 1024,
                end.tls_slots_used - first.tls_slots_used);
  }
  std::printf("critical sections left in the last unloaded image: %s\n",
              left_in_image < 0 ? "(not listed by this system)" : std::to_string(left_in_image).c_str());
  std::printf("%d cycles in %lu ms\n", cycles, static_cast<unsigned long>(elapsed));
  return 0;
}

const TestCase kCases[] = {
    {"HarnessSurvivesRepeatedStructuredExceptions", &HarnessSurvivesRepeatedStructuredExceptions},
    {"HarnessCatchesFaultsAndOtherCodes", &HarnessCatchesFaultsAndOtherCodes},
    {"HarnessLeavesHandledExceptionsToInnerFrames", &HarnessLeavesHandledExceptionsToInnerFrames},
    {"HarnessLetsCppExceptionsThrough", &HarnessLetsCppExceptionsThrough},
    {"HarnessReadsExportTables", &HarnessReadsExportTables},
    {"HarnessWritesTheProtectedRolePassword", &HarnessWritesTheProtectedRolePassword},
    {"ModuleExportsExactlyTheFourEntryPoints", &ModuleExportsExactlyTheFourEntryPoints},
    {"ModuleDBSyncXEConnectsWithTheDemoSettings", &ModuleDBSyncXEConnectsWithTheDemoSettings},
    {"ModuleSetEmpresaRunsAfterTheSessionSetUp", &ModuleSetEmpresaRunsAfterTheSessionSetUp},
    {"ModuleWrongPasswordRaisesOra01017ThenRightOneConnects", &ModuleWrongPasswordRaisesOra01017ThenRightOneConnects},
    {"ModuleEntryPointsLeaveTheStackAsAgreed", &ModuleEntryPointsLeaveTheStackAsAgreed},
    {"ModuleLibExitTwiceThenFreeLibrary", &ModuleLibExitTwiceThenFreeLibrary},
    {"ModuleLibExitTakesDownItsWindows", &ModuleLibExitTakesDownItsWindows},
    {"ModuleOdbcBackendReachesTheDriverWithItsErrorTexts", &ModuleOdbcBackendReachesTheDriverWithItsErrorTexts},
    {"ModuleLoadUnloadCyclesLeaveNothingBehind", &ModuleLoadUnloadCyclesLeaveNothingBehind},
};

// Reads the demo database's ini; an empty string when everything needed is there, else what is missing.
std::string LoadHostContext(const std::wstring& work_dir, const std::wstring& demo_ini) {
  g_host.work_dir = work_dir;
  while (!g_host.work_dir.empty() && (g_host.work_dir.back() == L'\\' || g_host.work_dir.back() == L'/'))
    g_host.work_dir.pop_back();
  g_host.server_name = WindowsPathOf(ReadProfileString(demo_ini, L"Connection", L"SERVER NAME"));
  g_host.user_name = ReadProfileString(demo_ini, L"Connection", L"USER NAME");
  g_host.password = ReadProfileString(demo_ini, L"Connection", L"PASSWORD");
  g_host.default_company = ReadProfileString(demo_ini, L"Connection", L"DEFAULT COMPANY");
  g_host.role_password = Utf8(ReadProfileString(demo_ini, L"Database", L"RolePassword"));
  std::string missing;
  if (g_host.server_name.empty()) missing += " [Connection] SERVER NAME";
  if (g_host.user_name.empty()) missing += " [Connection] USER NAME";
  if (g_host.password.empty()) missing += " [Connection] PASSWORD";
  if (g_host.default_company.empty()) missing += " [Connection] DEFAULT COMPANY";
  if (g_host.role_password.empty()) missing += " [Database] RolePassword";
  return missing;
}

}  // namespace
}  // namespace r08::wintest

int wmain(int argc, wchar_t** argv) {
  using namespace r08::wintest;
  int cycles = 0;
  if (argc == 5 && std::wstring(argv[1]) == L"--cycles") {
    cycles = _wtoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc != 3 || cycles < 0) {
    std::fprintf(stderr, "usage: r08_test_host.exe [--cycles N] <work folder> <demo database ini>\n");
    return 2;
  }
  const std::string missing = LoadHostContext(argv[1], argv[2]);
  if (!missing.empty()) {
    std::fprintf(stderr, "r08_test_host: %s lacks:%s\n", Utf8(argv[2]).c_str(), missing.c_str());
    return 2;
  }
  if (cycles > 0) return RunCycleBenchmark(cycles);
  return RunTests(kCases);
}
