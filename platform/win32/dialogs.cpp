// Message dialogs, the standard error box, the windows' message service, the print dialog and the
// system libraries loaded on first use.
#include "platform/win32/dialogs.h"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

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

WindowMessages::WindowMessages(std::function<HWND()> window, std::function<void()> before_error)
    : window_(std::move(window)), before_error_(std::move(before_error)) {}

HWND WindowMessages::VisibleWindow() const {
  HWND hwnd = window_ ? window_() : nullptr;
  return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

void WindowMessages::Information(const std::string& text) {
  HWND shown = VisibleWindow();
  MessageDlg(shown ? shown : GetActiveWindow(), text, MessageKind::Information);
}

void WindowMessages::Warning(const std::string& text) {
  HWND shown = VisibleWindow();
  MessageDlg(shown ? shown : GetActiveWindow(), text, MessageKind::Warning);
}

void WindowMessages::Error(const std::string& text) {
  HWND shown = VisibleWindow();
  if (shown && before_error_) before_error_();
  ShowErrorBox(shown ? shown : GetActiveWindow(), text);
}

FARPROC SystemEntry(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryW(library);
  if (!module) throw std::runtime_error("Cannot load " + Narrow(library) + ": " + ErrorText(GetLastError()));
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, library, &pinned);
  FARPROC entry = GetProcAddress(module, name);
  if (!entry) throw std::runtime_error(Narrow(library) + " has no " + name);
  return entry;
}

namespace {

// The print dialog's one set-up: `flags` beside the common ones, pages 1 to `max_page`, the
// range opened at choice's. Returns the printer's context in *printer when flags ask for it.
bool RunPrintDialog(HWND owner, DWORD flags, int max_page, PrintChoice* choice, HDC* printer, std::string* error) {
  using PrintDlgFn = BOOL(WINAPI*)(PRINTDLGW*);
  using ExtendedErrorFn = DWORD(WINAPI*)();
  static const PrintDlgFn print_dlg = SystemFunction<PrintDlgFn>(L"comdlg32.dll", "PrintDlgW");
  static const ExtendedErrorFn extended_error =
      SystemFunction<ExtendedErrorFn>(L"comdlg32.dll", "CommDlgExtendedError");
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = flags | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION;
  pd.nMinPage = 1;
  pd.nMaxPage = static_cast<WORD>(max_page);
  pd.nFromPage = static_cast<WORD>(choice->from_page);
  pd.nToPage = static_cast<WORD>(choice->to_page);
  pd.nCopies = 1;
  const BOOL ok = print_dlg(&pd);
  const DWORD failure = ok ? 0 : extended_error();
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  error->clear();
  if (!ok) {
    if (failure == PDERR_NODEFAULTPRN)
      *error = "Nenhuma impressora instalada";
    else if (failure != 0)
      *error = "The print dialog failed (error " + std::to_string(failure) + ")";
    return false;
  }
  choice->all_pages = !(pd.Flags & PD_PAGENUMS);
  choice->from_page = pd.nFromPage;
  choice->to_page = pd.nToPage;
  choice->copies = pd.nCopies;
  if (printer) *printer = pd.hDC;
  return true;
}

}  // namespace

bool ShowPrintDialog(HWND owner, bool page_numbers, PrintChoice* choice, std::string* error) {
  std::string reason;
  const bool ok = RunPrintDialog(owner, page_numbers ? 0 : PD_NOPAGENUMS, 0xFFFF, choice, nullptr, &reason);
  if (error) *error = reason;
  return ok;
}

CreatedDc ShowPrintDialogForPages(HWND owner, int page_count, PrintChoice* choice) {
  const int last = std::clamp(page_count, 1, 0xFFFF);
  choice->from_page = 1;
  choice->to_page = last;
  HDC printer = nullptr;
  std::string error;
  if (!RunPrintDialog(owner, PD_RETURNDC, last, choice, &printer, &error)) {
    if (!error.empty()) throw std::runtime_error(error);
    return CreatedDc();
  }
  if (choice->all_pages) {
    choice->from_page = 1;
    choice->to_page = page_count;
  }
  return CreatedDc(printer);
}

}  // namespace r08::win32
