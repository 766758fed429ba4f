// The module's Common Controls 6 activation context.
#include "platform/win32/common_controls.h"

#include <commctrl.h>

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
  g_comctl32 = comctl32;
}

CommonControlsScope::CommonControlsScope() {
  if (g_context != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(g_context, &cookie_) != FALSE;
}

CommonControlsScope::~CommonControlsScope() {
  if (active_) DeactivateActCtx(0, cookie_);
}

}  // namespace r08::win32
