// The application object: its hidden window, the module's windows, modal loops, the message
// hook that gives non-modal windows their keyboard, and the standard error box.
#include "platform/win32/application.h"

#include <algorithm>
#include <stdexcept>

#include "platform/win32/dialogs.h"
#include "platform/win32/failure_log.h"
#include "platform/win32/form_window.h"

namespace r08::win32 {
namespace {

constexpr wchar_t kClassName[] = L"R08CamarasApplication";
Application* g_current = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

struct DisabledWindows {
  HWND except;
  std::vector<HWND> list;
};

BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM lp) noexcept {
  auto* d = reinterpret_cast<DisabledWindows*>(lp);
  if (hwnd != d->except && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) d->list.push_back(hwnd);
  return TRUE;
}

}  // namespace

Application::Application(HINSTANCE instance) : instance_(instance) {
  if (!g_current) g_current = this;
}

Application::~Application() {
  DestroyHandle();
  if (g_current == this) g_current = nullptr;
}

Application* Application::Current() { return g_current; }

HWND Application::EnsureHandle() {
  if (window_ && IsWindow(window_)) return window_;
  if (!class_) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance_;
    wc.lpszClassName = kClassName;
    class_ = RegisterClassExW(&wc);
    if (!class_ && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw std::runtime_error("Cannot register the application window class: " + LastErrorText("RegisterClassExW"));
    }
  }
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"R08", WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                            nullptr, nullptr, instance_, nullptr);
  if (!window_) throw std::runtime_error("Cannot create the application window: " + LastErrorText("CreateWindowExW"));
  return window_;
}

void Application::DestroyHandle() {
  // The windows first (newest first: a window may own a later one), then the hook.
  while (!forms_.empty()) {
    std::unique_ptr<FormWindow> last = std::move(forms_.back());
    forms_.pop_back();
    last.reset();
  }
  RemoveHook();
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
  if (class_) {
    UnregisterClassW(kClassName, instance_);
    class_ = 0;
  }
}

FormWindow& Application::CreateForm(std::unique_ptr<ui::Form> form) {
  if (!form) throw std::invalid_argument("CreateForm needs a form");
  HWND owner = EnsureHandle();
  form->BindEvents();
  auto window = std::make_unique<FormWindow>(*this, std::move(form));
  window->Build(owner);
  FormWindow& ref = *window;
  forms_.push_back(std::move(window));
  InstallHook();
  try {
    ref.form().Created();
  } catch (...) {
    Free(ref);
    throw;
  }
  return ref;
}

namespace {

void ShowAndFocus(Application& app, FormWindow& window) {
  const bool maximized = window.form().description().maximized;
  ShowWindow(window.hwnd(), maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  SetForegroundWindow(window.hwnd());
  SetActiveWindow(window.hwnd());
  app.Guard([&] {
    window.form().Fire("", "OnShow");
    // A window shown with no active control gives the focus to its first tab stop.
    if (window.ActiveControl().empty()) window.form().SelectNext(true);
  });
  UpdateWindow(window.hwnd());
}

}  // namespace

int Application::ShowModal(FormWindow& window) {
  HWND hwnd = window.hwnd();
  if (!hwnd) throw std::logic_error("ShowModal: the window has no handle");
  if (IsWindowVisible(hwnd)) throw std::runtime_error("Cannot make a visible window modal");
  if (GetCapture()) SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  HWND previous = GetActiveWindow();
  HWND previous_focus = GetFocus();
  // The thread's other windows take no input while this one runs.
  DisabledWindows disabled{hwnd, {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
  for (HWND h : disabled.list) EnableWindow(h, FALSE);
  ui::Form& form = window.form();
  form.modal_result = ui::mrNone;
  window.set_modal(true);
  ++modal_depth_;
  ShowAndFocus(*this, window);
  MSG msg;
  bool quit = false;
  WPARAM quit_code = 0;
  while (form.modal_result == ui::mrNone && IsWindow(hwnd)) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {  // WM_QUIT: ends this loop and is passed on to the loop outside
      quit = true;
      quit_code = msg.wParam;
      if (form.modal_result == ui::mrNone) form.modal_result = ui::mrCancel;
      break;
    }
    if (got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  --modal_depth_;
  int result = form.modal_result;
  bool alive = IsWindow(hwnd) != FALSE;
  // Enable the others before hiding, so that Windows activates one of them, not another program.
  for (auto it = disabled.list.rbegin(); it != disabled.list.rend(); ++it)
    if (IsWindow(*it)) EnableWindow(*it, TRUE);
  if (alive) {
    window.set_modal(false);
    ShowWindow(hwnd, SW_HIDE);
  }
  if (previous && IsWindow(previous)) {
    SetActiveWindow(previous);
    // The control that had the focus gets it back, unless the window's code moved it meanwhile.
    HWND now = GetFocus();
    if (previous_focus && IsWindow(previous_focus) && IsWindowVisible(previous_focus) &&
        IsWindowEnabled(previous_focus) && GetAncestor(previous_focus, GA_ROOT) == previous &&
        (!now || now == previous || GetAncestor(now, GA_ROOT) != previous))
      SetFocus(previous_focus);
  }
  if (quit) PostQuitMessage(static_cast<int>(quit_code));
  return result;
}

void Application::Show(FormWindow& window) {
  if (!window.hwnd()) throw std::logic_error("Show: the window has no handle");
  window.set_modal(false);
  ShowAndFocus(*this, window);
}

void Application::Release(FormWindow& window) {
  if (window.release_pending()) return;
  window.set_release_pending();
  if (!window.hwnd() || !PostMessageW(window.hwnd(), ReleaseMessageId(), 0, 0)) Free(window);
}

void Application::Free(FormWindow& window) {
  auto it = std::find_if(forms_.begin(), forms_.end(), [&](const auto& f) { return f.get() == &window; });
  if (it == forms_.end()) return;
  std::unique_ptr<FormWindow> owned = std::move(*it);
  forms_.erase(it);
  owned.reset();
}

FormWindow* Application::FormOf(HWND hwnd) const {
  if (!hwnd) return nullptr;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  for (const auto& f : forms_)
    if (f->hwnd() == root) return f.get();
  return nullptr;
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Application::ShowException(const std::string& message) {
  HWND owner = GetActiveWindow();
  ShowErrorBox(owner, message);
}

void ReportFailure(Application* app, const std::exception* e) noexcept {
  try {
    std::string text = e ? e->what() : "Unknown error in R08Camaras";
    if (app)
      app->ShowException(text);
    else
      ShowErrorBox(nullptr, text);
  } catch (...) {
    LogCaughtException("Showing a failure");  // the box itself failed: the log is all that is left
  }
}

// ---- the message hook ---------------------------------------------------------------------------

void Application::InstallHook() {
  if (hook_) return;
  hook_ = SetWindowsHookExW(WH_GETMESSAGE, &Application::GetMessageHook, nullptr, GetCurrentThreadId());
  if (!hook_)
    throw std::runtime_error("Cannot install the keyboard handling of the module's windows: " +
                             LastErrorText("SetWindowsHookExW"));
}

void Application::RemoveHook() {
  if (hook_) UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
}

// Every message the thread's loop (the host's, or a modal loop of ours) takes out of the queue
// passes here first. Keyboard messages for one of our windows go to that window instead, which
// handles them inside its window procedure (the Enter rule, Tab, shortcuts, accelerators) and
// dispatches what it does not consume.
LRESULT CALLBACK Application::GetMessageHook(int code, WPARAM wp, LPARAM lp) noexcept {
  Application* app = g_current;
  HHOOK hook = app ? app->hook_ : nullptr;
  if (code == HC_ACTION && wp == PM_REMOVE && app) {
    auto* msg = reinterpret_cast<MSG*>(lp);
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN || msg->message == WM_CHAR) {
      try {
        FormWindow* f = app->FormOf(msg->hwnd);
        if (f && f->hwnd() && IsWindowEnabled(f->hwnd())) *msg = f->Redirect(*msg);
      } catch (...) {
        LogCaughtException("The keyboard hook");  // the message goes on as it was
      }
    }
  }
  return CallNextHookEx(hook, code, wp, lp);
}

}  // namespace r08::win32
