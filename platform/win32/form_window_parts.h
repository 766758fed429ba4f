// The pieces of the form window that its files share: the window classes' names, the private
// messages, the registry of control kinds, and one control of the description with its window.
// Only the form window's own files include this.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/win32/form_window.h"

namespace r08::win32 {

inline constexpr wchar_t kFormClass[] = L"R08Form";
inline constexpr wchar_t kPanelClass[] = L"R08Panel";
inline constexpr UINT kRedirectedKey = WM_APP + 0x52;  // a keyboard message handed over by the hook
inline constexpr UINT kReleaseMessage = WM_APP + 0x53;
inline constexpr int kFirstMenuCommand = 0x6000;

// The native class and behaviour registered for a control kind.
struct RegisteredKind {
  const wchar_t* native_class;
  BehaviourFactory factory;
};
std::map<ui::ControlKind, RegisteredKind>& RegisteredKinds();

// Registers the window classes of the form and its panels (once).
void RegisterFormClasses(HINSTANCE instance);

// The one subclass of each control and panel (its reference data is the control's Item).
inline constexpr UINT_PTR kSubclassId = 0x52303846;

// One control of the description and its window.
struct FormWindow::Item {
  ui::Control control;  // without its children
  FormWindow* window = nullptr;  // the window that holds it
  HWND hwnd = nullptr;
  std::unique_ptr<ControlBehaviour> behaviour;
  std::wstring hint;  // kept for tooltip requests
  ui::Color background;
  bool change_pending = false;  // a combo box's choice moved in its open list, not yet applied
};

}  // namespace r08::win32
