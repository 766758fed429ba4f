// The platform's message dialogs (a warning or information icon, one OK button, Portuguese
// captions), the standard error box, the windows' message service over them, the print dialog
// with page-range selection, and the loader of the system libraries that the module does not
// import.
#pragma once

#include <cstring>
#include <functional>
#include <string>

#include "platform/ui/messages.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

namespace r08::win32 {

enum class MessageKind { Warning, Information, Error };

// The caption each kind of message shows.
const wchar_t* MessageCaption(MessageKind kind);

// Shows the text with the kind's icon and one OK button, owned by `owner` (may be null).
void MessageDlg(HWND owner, const std::string& text, MessageKind kind);

// The standard error box: the failure's text, ended by a full stop, with the error icon.
void ShowErrorBox(HWND owner, const std::string& text);

// The message service of one window (`window` gives its handle, null while it has none): each
// box is owned by the window while it is visible, otherwise by the active window (a window that
// fails before it shows tells it over its caller's). `before_error`, when given, runs before an
// error box over the visible window: such a window shows behind the box what the failure left,
// since the box comes while the failed handler still runs.
class WindowMessages : public ui::MessageDialogs {
 public:
  explicit WindowMessages(std::function<HWND()> window, std::function<void()> before_error = {});

  void Information(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Error(const std::string& text) override;

 private:
  // The window when it is visible, null otherwise.
  HWND VisibleWindow() const;

  std::function<HWND()> window_;
  std::function<void()> before_error_;
};

// What the user chose in the print dialog.
struct PrintChoice {
  bool all_pages = true;
  int from_page = 1, to_page = 1;
  int copies = 1;
};

// The print dialog (the printer's set-up); `page_numbers` enables the page-range selection, which
// opens at choice's pages. Returns false when the user cancels or there is no printer (then
// *error holds the reason, empty on a plain cancel).
bool ShowPrintDialog(HWND owner, bool page_numbers, PrintChoice* choice, std::string* error);

// The print dialog for a document of `page_count` pages, its range over them. Returns the chosen
// printer's device context, null when the user cancelled; with all pages chosen the range is 1 to
// page_count. Raises std::runtime_error naming the reason when there is no printer or the dialog
// fails.
CreatedDc ShowPrintDialogForPages(HWND owner, int page_count, PrintChoice* choice);

// An entry point of a system library (the common dialogs, the shell) that is loaded at its first
// use and then kept (pinned) for the life of the process: the module does not import these
// libraries, since loading and unloading them (and what they pull in) with every load of the
// module costs the host a handle each time. Fn is the entry point's documented type. Raises
// std::runtime_error when the library or the entry point is missing.
FARPROC SystemEntry(const wchar_t* library, const char* name);
template <class Fn>
Fn SystemFunction(const wchar_t* library, const char* name) {
  const FARPROC entry = SystemEntry(library, name);
  Fn typed = nullptr;
  static_assert(sizeof typed == sizeof entry);
  std::memcpy(&typed, &entry, sizeof entry);  // the untyped entry point gets its documented type
  return typed;
}

}  // namespace r08::win32
