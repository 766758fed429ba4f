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
  FARPROC proc = GetProcAddress(comctl32, "InitCommonControlsEx");
  InitFn init = nullptr;
  static_assert(sizeof init == sizeof proc);
  memcpy(&init, &proc, sizeof init);  // the one untyped entry point; its type is the documented one
  if (init) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    init(&icc);
  }
  // Kept for the life of the process, as the common dialogs are: unloading and reloading it with
  // every load of the module would cost the host a handle each time. (Pinned by address: the
  // version 5 library may be loaded as well.)
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(comctl32), &pinned);
  g_comctl32 = comctl32;
}

namespace {

// An entry point of the loaded comctl32 with its documented type.
template <class Fn>
Fn Entry(const char* name) {
  FARPROC proc = g_comctl32 ? GetProcAddress(g_comctl32, name) : nullptr;
  if (!proc) throw std::runtime_error(std::string("The common controls lack ") + name);
  Fn fn = nullptr;
  static_assert(sizeof fn == sizeof proc);
  memcpy(&fn, &proc, sizeof fn);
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
