// The module's Common Controls 6 activation context.
#include "platform/win32/common_controls.h"

#include <commctrl.h>

#include <cstring>
#include <stdexcept>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace r08::win32 {
namespace {

HANDLE g_context = INVALID_HANDLE_VALUE;
HMODULE g_comctl32 = nullptr;

// The subclass entry points, looked up once per load of the library: one runs for every message
// of every subclassed control.
using SetSubclassFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using RemoveSubclassFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
using NextProcedureFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
SetSubclassFn g_set_subclass = nullptr;
RemoveSubclassFn g_remove_subclass = nullptr;
NextProcedureFn g_next_procedure = nullptr;

// An entry point of `library` with its documented type, or null.
template <class Fn>
Fn EntryOf(HMODULE library, const char* name) {
  FARPROC proc = library ? GetProcAddress(library, name) : nullptr;
  Fn fn = nullptr;
  static_assert(sizeof fn == sizeof proc);
  if (proc) memcpy(&fn, &proc, sizeof fn);  // the untyped entry point; its type is the documented one
  return fn;
}

}  // namespace

HMODULE ThisModule() { return reinterpret_cast<HMODULE>(&__ImageBase); }

void EnsureCommonControls() {
  if (g_comctl32) return;
  if (g_context == INVALID_HANDLE_VALUE) {
    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.hModule = ThisModule();
    context.lpResourceName = MAKEINTRESOURCEW(2);
    g_context = CreateActCtxW(&context);
    if (g_context == INVALID_HANDLE_VALUE)
      throw std::runtime_error("Cannot make the Common Controls 6 activation context: " +
                               LastErrorText("CreateActCtxW"));
  }
  CommonControlsScope scope;
  HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
  if (!comctl32)
    throw std::runtime_error("Cannot load the common controls: " + LastErrorText("LoadLibraryW(comctl32.dll)"));
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  if (auto init = EntryOf<InitFn>(comctl32, "InitCommonControlsEx")) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    init(&icc);
  }
  // Kept for the life of the process, as the common dialogs are: unloading and reloading it with
  // every load of the module would cost the host a handle each time. (Pinned by address: the
  // version 5 library may be loaded as well.)
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(comctl32), &pinned);
  g_set_subclass = EntryOf<SetSubclassFn>(comctl32, "SetWindowSubclass");
  g_remove_subclass = EntryOf<RemoveSubclassFn>(comctl32, "RemoveWindowSubclass");
  g_next_procedure = EntryOf<NextProcedureFn>(comctl32, "DefSubclassProc");
  g_comctl32 = comctl32;
}

void SetSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
  EnsureCommonControls();
  if (!g_set_subclass || !g_remove_subclass || !g_next_procedure)
    throw std::runtime_error("The common controls lack the subclass entry points");
  if (!g_set_subclass(window, proc, id, data))
    throw std::runtime_error("Cannot subclass a control: " + LastErrorText("SetWindowSubclass"));
}

void RemoveSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) noexcept {
  if (g_remove_subclass) g_remove_subclass(window, proc, id);
}

LRESULT CallNextProcedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return g_next_procedure ? g_next_procedure(window, msg, wp, lp) : DefWindowProcW(window, msg, wp, lp);
}

namespace {

// An entry point of the loaded comctl32 with its documented type.
template <class Fn>
Fn Entry(const char* name) {
  Fn fn = EntryOf<Fn>(g_comctl32, name);
  if (!fn) throw std::runtime_error(std::string("The common controls lack ") + name);
  return fn;
}

}  // namespace

HIMAGELIST MakeMaskedImageList(HBITMAP strip, int size, int count, COLORREF key) {
  using CreateFn = HIMAGELIST(WINAPI*)(int, int, UINT, int, int);
  using AddFn = int(WINAPI*)(HIMAGELIST, HBITMAP, COLORREF);
  using DestroyFn = BOOL(WINAPI*)(HIMAGELIST);
  EnsureCommonControls();
  HIMAGELIST list = Entry<CreateFn>("ImageList_Create")(size, size, ILC_COLOR24 | ILC_MASK, count, 0);
  if (!list) throw std::runtime_error("Cannot make an image list: " + LastErrorText("ImageList_Create"));
  if (Entry<AddFn>("ImageList_AddMasked")(list, strip, key) < 0) {
    Entry<DestroyFn>("ImageList_Destroy")(list);
    throw std::runtime_error("Cannot fill an image list: " + LastErrorText("ImageList_AddMasked"));
  }
  return list;
}

void DestroyImageList(HIMAGELIST list) {
  using DestroyFn = BOOL(WINAPI*)(HIMAGELIST);
  if (list && g_comctl32) Entry<DestroyFn>("ImageList_Destroy")(list);
}

void ReleaseCommonControls() {
  g_comctl32 = nullptr;
  if (g_context != INVALID_HANDLE_VALUE) {
    ReleaseActCtx(g_context);
    g_context = INVALID_HANDLE_VALUE;
  }
}

CommonControlsScope::CommonControlsScope() {
  if (g_context != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(g_context, &cookie_) != FALSE;
}

CommonControlsScope::~CommonControlsScope() {
  if (active_) DeactivateActCtx(0, cookie_);
}

}  // namespace r08::win32
