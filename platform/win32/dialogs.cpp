// Message dialogs, the standard error box and the print dialog.
#include "platform/win32/dialogs.h"

#include <cderr.h>
#include <commdlg.h>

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

void MessageDlg(HWND owner, const std::string& text, MessageKind kind) {
  UINT icon = kind == MessageKind::Warning       ? MB_ICONWARNING
              : kind == MessageKind::Information ? MB_ICONINFORMATION
                                                 : MB_ICONERROR;
  MessageBoxW(owner, Wide(text).c_str(), MessageCaption(kind), MB_OK | icon | MB_TASKMODAL);
}

void ShowErrorBox(HWND owner, const std::string& text) {
  std::string shown = text;
  // As the platform's error box does: a text that does not end in punctuation gets a full stop.
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  MessageBoxW(owner, Wide(shown).c_str(), MessageCaption(MessageKind::Error), MB_OK | MB_ICONERROR | MB_TASKMODAL);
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
  BOOL ok = PrintDlgW(&pd);
  DWORD failure = ok ? 0 : CommDlgExtendedError();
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
