// Message dialogs, the standard error box and the print dialog.
#include "platform/win32/dialogs.h"

#include <cderr.h>
#include <commdlg.h>

#include <cstring>
#include <stdexcept>

namespace r08::win32 {

const wchar_t* MessageCaption(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return L"Aviso";
    case MessageKind::Information:
      return L"Informação";
    case MessageKind::Error:
      return L"Erro";
  }
  return L"Aviso";
}

namespace {

// A task-modal box disables the thread's windows and enables them again only after it is gone,
// so the owner may be passed over when Windows activates a window in its place, and no control
// has the focus afterwards. The focus goes back to the control that had it when the box opened
// (the one the message names, when the code put it there first).
int BoxKeepingFocus(HWND owner, const std::wstring& text, const wchar_t* caption, UINT flags) {
  HWND focus = GetFocus();
  HWND top = focus ? GetAncestor(focus, GA_ROOT) : (owner ? GetAncestor(owner, GA_ROOT) : nullptr);
  int result = MessageBoxW(owner, text.c_str(), caption, flags);
  if (!top || !IsWindow(top) || !IsWindowVisible(top) || !IsWindowEnabled(top)) return result;
  if (GetActiveWindow() != top) SetActiveWindow(top);
  HWND now = GetFocus();
  // Unless the code moved it to another control meanwhile: nowhere, the window itself or another
  // window means no control has it.
  if (focus && IsWindow(focus) && IsWindowVisible(focus) && IsWindowEnabled(focus) && now != focus &&
      (!now || now == top || GetAncestor(now, GA_ROOT) != top))
    SetFocus(focus);
  return result;
}

}  // namespace

void MessageDlg(HWND owner, const std::string& text, MessageKind kind) {
  UINT icon = kind == MessageKind::Warning       ? MB_ICONWARNING
              : kind == MessageKind::Information ? MB_ICONINFORMATION
                                                 : MB_ICONERROR;
  BoxKeepingFocus(owner, Wide(text), MessageCaption(kind), MB_OK | icon | MB_TASKMODAL);
}

void ShowErrorBox(HWND owner, const std::string& text) {
  std::string shown = text;
  // As the platform's error box does: a text that does not end in punctuation gets a full stop.
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  BoxKeepingFocus(owner, Wide(shown), MessageCaption(MessageKind::Error), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

BOOL RunPrintDlg(PRINTDLGW* pd, DWORD* failure) {
  using PrintDlgFn = BOOL(WINAPI*)(PRINTDLGW*);
  using ErrorFn = DWORD(WINAPI*)();
  static PrintDlgFn print_dlg = nullptr;
  static ErrorFn extended_error = nullptr;
  if (!print_dlg) {
    HMODULE comdlg32 = LoadLibraryW(L"comdlg32.dll");
    if (!comdlg32)
      throw std::runtime_error("Cannot load the common dialogs: " + LastErrorText("LoadLibraryW(comdlg32.dll)"));
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"comdlg32.dll", &pinned);
    FARPROC dlg = GetProcAddress(comdlg32, "PrintDlgW");
    FARPROC err = GetProcAddress(comdlg32, "CommDlgExtendedError");
    if (!dlg || !err) throw std::runtime_error("The common dialogs lack PrintDlgW: " + LastErrorText("GetProcAddress"));
    // The untyped entry points get their documented types.
    static_assert(sizeof print_dlg == sizeof dlg && sizeof extended_error == sizeof err);
    std::memcpy(&extended_error, &err, sizeof err);
    std::memcpy(&print_dlg, &dlg, sizeof dlg);
  }
  BOOL ok = print_dlg(pd);
  if (failure) *failure = ok ? 0 : extended_error();
  return ok;
}

bool ShowPrintDialog(HWND owner, bool page_numbers, PrintChoice* choice, std::string* error) {
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION | (page_numbers ? 0 : PD_NOPAGENUMS);
  pd.nMinPage = 1;
  pd.nMaxPage = 0xFFFF;
  pd.nFromPage = static_cast<WORD>(choice->from_page);
  pd.nToPage = static_cast<WORD>(choice->to_page);
  pd.nCopies = 1;
  DWORD failure = 0;
  BOOL ok = RunPrintDlg(&pd, &failure);
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  if (!ok) {
    if (error) error->clear();
    if (failure == PDERR_NODEFAULTPRN) {
      if (error) *error = "Nenhuma impressora instalada";
    } else if (failure != 0) {
      if (error) *error = "The print dialog failed (error " + std::to_string(failure) + ")";
    }
    return false;
  }
  choice->all_pages = !(pd.Flags & PD_PAGENUMS);
  choice->from_page = pd.nFromPage;
  choice->to_page = pd.nToPage;
  choice->copies = pd.nCopies;
  return true;
}

}  // namespace r08::win32
