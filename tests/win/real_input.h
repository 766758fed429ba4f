// Real input for the window tests: keys and clicks through SendInput, waits, focus and dialog
// look-ups on the user-interface thread, and screenshots saved in the output folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/form_window.h"
#include "platform/win32/handles.h"

namespace r08::wintest {

extern std::wstring g_out;      // the output folder (Windows path) for screenshots
extern DWORD g_ui_thread;       // the thread that runs the windows under test

bool Extended(WORD vk);  // a key that needs KEYEVENTF_EXTENDEDKEY
void SendKey(WORD vk, bool up);
// A key pressed and released inside its modifiers (pressed in order, released in reverse); a zero
// modifier stands for none, so that a table of keys may give one or none.
void Tap(WORD vk, const std::vector<WORD>& modifiers = {});
// A key with modifiers, and what must hold once it was handled.
struct KeyStep {
  WORD key;
  std::vector<WORD> modifiers;
  const char* what;
  std::function<bool()> reached;
};
// Taps each step's key and checks (within 5 s) that it reached its state; `state` describes the
// window for a failure.
void RunKeySteps(const std::vector<KeyStep>& steps, const std::function<std::string()>& state);
void Type(const wchar_t* text);
// A left click at a screen point, moving the pointer until Wine keeps it there.
void ClickAt(POINT screen);
void RightClickAt(POINT screen);  // as ClickAt, with the right button
HWND OpenPopupMenu();              // a shown pop-up menu (its window), or null
// A click posted to a control's middle, for where Wine moves the pointer between press and release.
void PostClick(HWND control);
void ClickToolButton(win32::FormWindow& w, const std::string& name);
bool WaitUntil(const std::function<bool()>& condition, int ms = 10000);
// Runs `run` on this (the user-interface) thread while `script` drives `window` from a second
// thread, once the window shows (a failure when it does not within 20 s) and takes the keyboard.
// Whatever the script did, the window is closed afterwards, so that a modal loop in `run` ends.
void RunDriven(HWND window, const std::function<void()>& run, std::function<void()> script);
int ScreenDpi();                    // the screen's dots per inch (96, or 192 in the 192-dpi prefix)
HWND Focus();                       // the UI thread's focused window
std::string Where(POINT p);         // what lies under a point and where the pointer is, for failures
bool Foreground(HWND hwnd);         // waits until the window takes keyboard input
std::wstring TextOf(HWND hwnd);
HWND FindDialog();                  // the UI thread's first visible dialog-class window, or null
std::wstring DialogText(HWND dialog);
std::wstring ListViewCell(HWND list_view, int row, int column);  // a list view's cell text
// The common print dialog, or Wine's message that no printer is installed: saved as a screenshot
// and cancelled with Esc. Returns the dialog's texts; empty when it did not go away.
std::wstring CancelPrintDialog(HWND dialog, const wchar_t* screenshot);
// Whether a dialog's texts are those of the print dialog or of its no-printer message.
bool IsPrintDialogText(const std::wstring& text);
// The pixels (32 bits each, top row first) of a w x h memory bitmap after draw(dc) drew into it.
std::vector<DWORD> DrawnPixels(int w, int h, const std::function<void(HDC)>& draw);
std::vector<DWORD> Capture(RECT r);  // a screen rectangle's pixels, 32 bits each
void SaveBmp(const std::wstring& name, const std::vector<DWORD>& pixels, int w, int h);
// The window (and what lies over it) as the display shows it, saved as NAME in the output folder.
void Screenshot(HWND hwnd, const wchar_t* name, int margin = 0);

}  // namespace r08::wintest
