// Real input for the window tests: keys and clicks through SendInput (with the retries Wine's
// pointer handling needs), waits, focus and dialog look-ups on the user-interface thread, and
// screenshots taken from the X display by the runner's watcher.
#include "real_input.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>

#include "harness.h"

namespace r08::wintest {

std::wstring g_out;
DWORD g_ui_thread = 0;

bool Extended(WORD vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
      return true;
    default:
      return false;
  }
}

void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (Extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  SendInput(1, &in, sizeof in);
  Sleep(15);
}

void Tap(WORD vk, const std::vector<WORD>& modifiers) {
  for (WORD m : modifiers)
    if (m) SendKey(m, false);
  SendKey(vk, false);
  SendKey(vk, true);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    if (*it) SendKey(*it, true);
}

namespace {

struct Driver {
  HWND window;
  std::function<void()> script;
};

DWORD WINAPI DriverThread(LPVOID p) {
  auto* d = static_cast<Driver*>(p);
  try {
    REQUIRE_MSG(WaitUntil([&] { return IsWindowVisible(d->window) != FALSE; }, 20000), "the window never showed");
    Foreground(d->window);
    Sleep(300);
    d->script();
  } catch (const CaseAborted&) {
  } catch (const std::exception& e) {
    RecordFailure(__FILE__, __LINE__, std::string("driver: ") + e.what());
  }
  if (IsWindow(d->window) && IsWindowVisible(d->window)) PostMessageW(d->window, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

void RunDriven(HWND window, const std::function<void()>& run, std::function<void()> script) {
  Driver d{window, std::move(script)};
  HANDLE thread = CreateThread(nullptr, 0, DriverThread, &d, 0, nullptr);
  run();
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
}

int ScreenDpi() {
  const win32::WindowDc screen(nullptr);
  return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

void RunKeySteps(const std::vector<KeyStep>& steps, const std::function<std::string()>& state) {
  for (const KeyStep& step : steps) {
    Tap(step.key, step.modifiers);
    CHECK_MSG(WaitUntil(step.reached, 5000), std::string(step.what) + ": " + state());
  }
}

void Type(const wchar_t* text) {
  for (const wchar_t* p = text; *p; ++p) {
    SHORT scan = VkKeyScanW(*p);
    WORD vk = LOBYTE(scan);
    if (HIBYTE(scan) & 1)
      Tap(vk, {VK_SHIFT});
    else
      Tap(vk);
  }
}

namespace {

// Moves the pointer to `screen` until it stays there, then presses and releases a button. A
// pointer that never settles is a failure of the case when `must_settle`.
void PressAt(POINT screen, DWORD down, DWORD up, bool must_settle) {
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3]{};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(screen.x, 65535, cx - 1);
    i.mi.dy = MulDiv(screen.y, 65535, cy - 1);
  }
  // The press carries the position again (Wine can put the pointer back where X last saw it); the
  // release carries no move, on which an edit control would extend its selection.
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_MOVE | down | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = up | MOUSEEVENTF_ABSOLUTE;
  // Wine may lose a pointer move to a late X motion event, which puts the pointer back where it
  // was: move until the pointer has stayed there for a while.
  auto there = [&] {
    POINT at{};
    return GetCursorPos(&at) && std::abs(at.x - screen.x) <= 1 && std::abs(at.y - screen.y) <= 1;
  };
  int stable = 0;
  for (int i = 0; i < 300 && stable < 15; ++i) {
    if (there()) {
      ++stable;
    } else {
      stable = 0;
      if (i % 10 == 0) {
        SendInput(1, &in[0], sizeof(INPUT));
      }
    }
    Sleep(10);
  }
  if (stable < 15 && must_settle) {
    POINT at{};
    GetCursorPos(&at);
    RECT clip{};
    GetClipCursor(&clip);
    RecordFailure(__FILE__, __LINE__,
                  "the pointer did not stay at " + std::to_string(screen.x) + "," + std::to_string(screen.y) +
                      ": it is at " + std::to_string(at.x) + "," + std::to_string(at.y) + ", clipped to " +
                      std::to_string(clip.left) + "," + std::to_string(clip.top) + "-" + std::to_string(clip.right) +
                      "," + std::to_string(clip.bottom) + ", left button " +
                      std::to_string((GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0));
  }
  Sleep(50);
  SendInput(1, &in[1], sizeof(INPUT));
  Sleep(50);
  SendInput(1, &in[2], sizeof(INPUT));
  Sleep(50);
}

}  // namespace

void ClickAt(POINT screen) { PressAt(screen, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, true); }

void RightClickAt(POINT screen) { PressAt(screen, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, false); }

namespace {

BOOL CALLBACK FindMenuWindow(HWND h, LPARAM lp) noexcept {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (IsWindowVisible(h) && std::wcscmp(cls, L"#32768") == 0) {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND OpenPopupMenu() {
  HWND found = nullptr;
  EnumWindows(FindMenuWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A click as the control's own messages, at its middle (for edit boxes: see its use).
void PostClick(HWND control) {
  RECT client;
  GetClientRect(control, &client);
  LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  PostMessageW(control, WM_LBUTTONUP, 0, middle);
}

void ClickToolButton(win32::FormWindow& w, const std::string& name) {
  HWND bar = nullptr;
  RECT r{};
  if (!w.ToolButtonRect(name, &bar, &r)) throw std::runtime_error("no tool button " + name);
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(bar, &p);
  ClickAt(p);
}

bool WaitUntil(const std::function<bool()>& condition, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

HWND Focus() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(g_ui_thread, &info) ? info.hwndFocus : nullptr;
}

// What lies under a screen point and where the pointer is: for failure messages.
std::string Where(POINT p) {
  POINT at{};
  GetCursorPos(&at);
  RECT clip{};
  GetClipCursor(&clip);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(g_ui_thread, &info);
  HWND under = WindowFromPoint(p);
  wchar_t cls[64] = {};
  if (under) GetClassNameW(under, cls, 64);
  wchar_t focus_cls[64] = {};
  if (HWND f = Focus()) GetClassNameW(f, focus_cls, 64);
  return "target " + std::to_string(p.x) + "," + std::to_string(p.y) + " pointer " + std::to_string(at.x) + "," +
         std::to_string(at.y) + " under " + Utf8(cls) + " focus " + Utf8(focus_cls) + " capture " +
         std::to_string(info.hwndCapture != nullptr) + " clip " + std::to_string(clip.left) + "," +
         std::to_string(clip.top) + "-" + std::to_string(clip.right) + "," + std::to_string(clip.bottom) + " button " +
         std::to_string((GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0);
}

// Keyboard input goes to the foreground window: the test waits until its window is that.
bool Foreground(HWND hwnd) {
  if (WaitUntil([&] { return GetForegroundWindow() == hwnd; }, 1000)) return true;
  SetForegroundWindow(hwnd);
  return WaitUntil([&] { return GetForegroundWindow() == hwnd; }, 3000);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, 2000, nullptr);
  return buffer;
}

namespace {

BOOL CALLBACK FindDialogWindow(HWND h, LPARAM lp) noexcept {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (IsWindowVisible(h) && std::wstring(cls) == L"#32770") {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// The first visible top-level window of the UI thread with the dialog class, or null.
HWND FindDialog() {
  HWND found = nullptr;
  EnumThreadWindows(g_ui_thread, FindDialogWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring DialogText(HWND dialog) {
  std::wstring all = TextOf(dialog);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all += L" / " + TextOf(c);
  return all;
}

std::wstring ListViewCell(HWND list_view, int row, int column) {
  wchar_t buffer[256] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 256;
  SendMessageW(list_view, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

std::wstring CancelPrintDialog(HWND dialog, const wchar_t* screenshot) {
  const std::wstring text = DialogText(dialog);
  Screenshot(dialog, screenshot, 20);
  Foreground(dialog);
  Tap(VK_ESCAPE);
  return WaitUntil([&] { return FindDialog() == nullptr; }) ? text : std::wstring();
}

bool IsPrintDialogText(const std::wstring& text) {
  return text.find(L"Nenhuma impressora instalada") != std::wstring::npos ||
         text.find(L"Imprimir") != std::wstring::npos || text.find(L"Print") != std::wstring::npos;
}

// ---- screenshots -----------------------------------------------------------------------------

std::vector<DWORD> DrawnPixels(int w, int h, const std::function<void(HDC)>& draw) {
  std::vector<DWORD> pixels(static_cast<std::size_t>(w) * h);
  const win32::WindowDc screen(nullptr);
  const win32::CreatedDc mem(CreateCompatibleDC(screen.get()));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const win32::Bitmap dib(CreateDIBSection(mem.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  const win32::Selection selected(mem.get(), dib.get());
  draw(mem.get());
  GdiFlush();
  memcpy(pixels.data(), bits, pixels.size() * 4);
  return pixels;
}

std::vector<DWORD> Capture(RECT r) {
  return DrawnPixels(r.right - r.left, r.bottom - r.top, [&](HDC mem) {
    const win32::WindowDc screen(nullptr);
    BitBlt(mem, 0, 0, r.right - r.left, r.bottom - r.top, screen.get(), r.left, r.top, SRCCOPY);
  });
}

void SaveBmp(const std::wstring& name, const std::vector<DWORD>& pixels, int w, int h) {
  std::wstring path = g_out + L"\\" + name + L".bmp";
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = -h;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(&ih, sizeof ih, 1, f);
  fwrite(pixels.data(), 4, pixels.size(), f);
  fclose(f);
}

// The window with what lies over it (a message box, a tooltip), as the display shows it: the
// runner's watcher takes the picture from the X display when asked through a ".want" file (the
// screen rectangle) and removes the file when the PNG is written. Without a watcher the picture
// is read through the screen's device context instead, which Wine fills only in part.
void Screenshot(HWND hwnd, const wchar_t* name, int margin) {
  if (GetEnvironmentVariableW(L"R08_NO_SCREENSHOTS", nullptr, 0)) return;
  Sleep(250);  // let every pending paint reach the screen
  RECT r;
  GetWindowRect(hwnd, &r);
  InflateRect(&r, margin, margin);
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  std::wstring want = g_out + L"\\" + name + L".want";
  if (FILE* f = _wfopen(want.c_str(), L"w")) {
    fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    fclose(f);
    if (WaitUntil([&] { return GetFileAttributesW(want.c_str()) == INVALID_FILE_ATTRIBUTES; }, 8000)) return;
    DeleteFileW(want.c_str());
  }
  SaveBmp(name, Capture(r), r.right - r.left, r.bottom - r.top);
}

}  // namespace r08::wintest
