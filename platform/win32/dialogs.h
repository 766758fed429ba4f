// The platform's message dialogs (a warning or information icon, one OK button, Portuguese
// captions), the standard error box and the print dialog with page-range selection.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace r08::win32 {

enum class MessageKind { Warning, Information, Error };

// The caption each kind of message shows.
const wchar_t* MessageCaption(MessageKind kind);

// Shows the text with the kind's icon and one OK button, owned by `owner` (may be null).
void MessageDlg(HWND owner, const std::string& text, MessageKind kind);

// The standard error box: the failure's text, ended by a full stop, with the error icon.
void ShowErrorBox(HWND owner, const std::string& text);

// The print dialog; `page_numbers` enables the page-range selection. Returns false when the user
// cancels or there is no printer (then *error holds the reason, empty on a plain cancel).
struct PrintChoice {
  bool all_pages = true;
  int from_page = 1, to_page = 1;
  int copies = 1;
};
bool ShowPrintDialog(HWND owner, bool page_numbers, PrintChoice* choice, std::string* error);

}  // namespace r08::win32
