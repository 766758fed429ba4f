// The module's application object: owner of the hidden top-level window that owns the module's
// windows, and of those windows. It creates a window from its description, shows it modally (a
// nested message loop with the thread's other windows disabled) or not, releases it (freed once
// its pending messages are handled), and gives non-modal windows their keyboard handling through
// a message hook on the user-interface thread, since the host's message loop knows nothing of
// them. Handlers' failures end in the standard error box; a silent abort ends nowhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/win32/win32.h"

namespace r08::win32 {

class FormWindow;

class Application {
 public:
  explicit Application(HINSTANCE instance);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The one application object of the process, or null.
  static Application* Current();

  HINSTANCE instance() const { return instance_; }
  // Creates the hidden window on first use; raises std::runtime_error when it cannot.
  HWND EnsureHandle();
  HWND handle() const { return window_; }
  // Tear-down: frees every window of the module, removes the message hook and destroys the
  // hidden window. The application can be used again afterwards.
  void DestroyHandle();

  // Builds the window of `form` from its description (controls scaled to the screen's dpi),
  // binds its events and runs its OnCreate. The application owns the result.
  FormWindow& CreateForm(std::unique_ptr<ui::Form> form);
  // Shows the window modally: returns its modal result when it has been closed.
  int ShowModal(FormWindow& window);
  // Shows the window without waiting; closing it hides it.
  void Show(FormWindow& window);
  // Frees the window once the messages already waiting for it have been handled.
  void Release(FormWindow& window);
  // Frees it now.
  void Free(FormWindow& window);

  // The standard error box for a failure that left an event handler.
  void ShowException(const std::string& message);
  // Runs fn; a silent abort is dropped, any other failure goes to the standard error box.
  template <class Fn>
  void Guard(Fn&& fn) noexcept;

  // Handles every message waiting in the thread's queue.
  void ProcessMessages();

  const std::vector<std::unique_ptr<FormWindow>>& forms() const { return forms_; }
  FormWindow* FormOf(HWND hwnd) const;  // the module window that holds hwnd, or null
  bool HookInstalled() const { return hook_ != nullptr; }
  int ModalDepth() const { return modal_depth_; }

 private:
  static LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp) noexcept;
  void InstallHook();
  void RemoveHook();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  ATOM class_ = 0;
  HHOOK hook_ = nullptr;
  int modal_depth_ = 0;
  std::vector<std::unique_ptr<FormWindow>> forms_;
};

// Shows `message` in the standard error box and swallows everything; used by Guard.
void ReportFailure(Application* app, const std::exception* e) noexcept;

template <class Fn>
void Application::Guard(Fn&& fn) noexcept {
  try {
    fn();
  } catch (const ui::Abort&) {
    // The silent abort: nothing to say.
  } catch (const std::exception& e) {
    ReportFailure(this, &e);
  } catch (...) {
    ReportFailure(this, nullptr);
  }
}

}  // namespace r08::win32
