// The form window's keyboard: the handling before dispatch (key preview, shortcuts, Alt
// accelerators, Tab, arrows in radio groups) and the hook's redirection of keys to the window.
#include "platform/win32/form_window.h"

#include <cctype>

#include "platform/win32/application.h"
#include "platform/win32/form_window_parts.h"

namespace r08::win32 {

using ui::ControlKind;

namespace {

bool IsModifier(unsigned vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LSHIFT || vk == VK_RSHIFT ||
         vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_LMENU || vk == VK_RMENU;
}

// The combo box whose drop-down list is open and takes the keys of `focus` (the box itself or
// its edit part), or null.
HWND OpenDropDown(HWND focus) {
  for (HWND h = focus; h; h = GetParent(h)) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (_wcsicmp(cls, L"ComboBox") == 0) return SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0) ? h : nullptr;
    if (GetWindowLongPtrW(h, GWL_STYLE) & WS_POPUP) break;
  }
  return nullptr;
}

// The keys an open drop-down list answers itself: it closes on Esc, Enter and Alt+Up (or F4)
// and moves its choice on the others; none of them is the window's.
bool IsDropDownKey(unsigned vk, bool alt) {
  switch (vk) {
    case VK_ESCAPE:
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_F4:
      return true;
    case VK_HOME:
    case VK_END:
      return !alt;
    default:
      return false;
  }
}

}  // namespace

bool FormWindow::MenuShortcut(const ui::ShortCut& key) {
  const ui::Window& d = form_->description();
  std::vector<std::string> menus;
  if (Item* focused = ItemNamed(active_); focused && !focused->control.popup_menu.empty())
    menus.push_back(focused->control.popup_menu);
  if (!d.popup_menu.empty()) menus.push_back(d.popup_menu);
  for (const std::string& m : d.shortcut_menus) menus.push_back(m);
  for (const std::string& name : menus) {
    const ui::Menu* menu = d.FindMenu(name);
    if (!menu) continue;
    for (const ui::MenuItem& item : menu->items) {
      if (item.shortcut && *item.shortcut == key) {
        Fire(item.name, "OnClick");
        return true;
      }
    }
  }
  return false;
}

bool FormWindow::Accelerator(char letter) {
  for (const auto& item : items_) {
    const ui::Control& c = item->control;
    if (ui::AcceleratorOf(c.caption) != letter || !c.visible || !c.enabled) continue;
    switch (c.kind) {
      case ControlKind::SpeedButton:
        Fire(c.name, "OnClick");
        return true;
      case ControlKind::Button:
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        if (!item->hwnd || !IsWindowEnabled(item->hwnd)) continue;
        if (c.kind != ControlKind::Button) SetFocus(item->hwnd);
        SendMessageW(item->hwnd, BM_CLICK, 0, 0);
        return true;
      default:
        break;
    }
  }
  return false;
}

MSG FormWindow::Redirect(const MSG& original) {
  // Each message carries its own number: a loop that takes messages out of the queue without
  // dispatching them (a menu's or a drop-down list's, which read the keys themselves) leaves its
  // entries behind, and these must never stand in for a later key.
  if (redirected_.size() > 64) redirected_.erase(redirected_.begin());
  const WPARAM number = ++redirect_counter_;
  redirected_.push_back({number, original});
  MSG m = original;
  m.hwnd = hwnd_;
  m.message = kRedirectedKey;
  m.wParam = number;
  m.lParam = 0;
  return m;
}

bool FormWindow::PreTranslate(MSG& msg) {
  bool handled = false;
  app_.Guard([&] {
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        auto vk = static_cast<unsigned>(msg.wParam);
        if (IsModifier(vk)) return;
        bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
        bool alt = GetKeyState(VK_MENU) < 0 || (msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29)));
        list_char_ = 0;
        if (!ctrl && IsDropDownKey(vk, alt) && OpenDropDown(msg.hwnd)) {
          // The open list's own key: it closes or moves the list and nothing else; the character
          // that Enter or Esc makes next is the list's too (not the Enter rule's).
          if (vk == VK_RETURN) list_char_ = u'\r';
          if (vk == VK_ESCAPE) list_char_ = 0x1B;
          return;
        }
        Item* item = ItemOf(msg.hwnd);
        if (item && item->behaviour && item->behaviour->KeyDown(vk, shift, ctrl, alt)) {
          handled = true;
          return;
        }
        if (item && item->control.events.count("OnKeyDown")) {
          ui::EventArgs args;
          args.key = vk;
          args.shift = shift;
          args.ctrl = ctrl;
          args.alt = alt;
          form_->Fire(item->control.name, "OnKeyDown", args);
          if (args.key == 0) {
            handled = true;
            return;
          }
        }
        if (MenuShortcut(ui::ShortCut{vk, ctrl, shift, alt})) {
          handled = true;
          return;
        }
        if (alt && !ctrl && vk < 128 && std::isalnum(static_cast<int>(vk)) && Accelerator(static_cast<char>(vk))) {
          handled = true;
          return;
        }
        if (vk == VK_TAB && !ctrl && !alt) {
          form_->SelectNext(!shift);  // a form with stops of its own (the preview's panel) decides
          handled = true;
          return;
        }
        if (!ctrl && !alt && (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT) && item &&
            item->control.kind == ControlKind::RadioButton)
          handled = MoveInRadioGroup(*item, vk == VK_DOWN || vk == VK_RIGHT);
        return;
      }
      case WM_CHAR: {
        auto c = static_cast<char16_t>(msg.wParam);
        if (c == u'\t') {
          handled = true;  // Tab moved the focus on its key-down
          return;
        }
        if (list_char_ != 0 && c == list_char_) {
          list_char_ = 0;
          handled = true;  // the key closed a drop-down list
          return;
        }
        char16_t out = form_->PreviewKeyPress(active_, c);
        if (out == 0)
          handled = true;
        else
          msg.wParam = out;
        return;
      }
      default:
        return;
    }
  });
  return handled;
}

}  // namespace r08::win32
