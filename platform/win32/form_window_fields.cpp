// The form window's side of the window protocol: the controls whose description names a field
// read into the form's state, and the state shown in them where it differs; the state fields
// (visibility, enabled state) of controls and menu items shown the same way, never read.
#include "platform/win32/form_window.h"

#include <optional>
#include <stdexcept>
#include <type_traits>

#include "platform/win32/form_window_parts.h"
#include "platform/win32/handles.h"

namespace r08::win32 {

using ui::ControlKind;

namespace {

// A memo's lines as the user sees them (CR LF, or a lone LF, ends a line).
std::vector<std::string> LinesOf(const std::wstring& text) {
  std::vector<std::string> lines;
  std::wstring line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    if (text[i] == L'\n') {
      lines.push_back(Narrow(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(Narrow(line));
  return lines;
}

std::wstring TextOfLines(const std::vector<std::string>& lines) {
  std::wstring text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += L"\r\n";
    text += Wide(lines[i]);
  }
  return text;
}

void ShowLines(HWND memo, const std::vector<std::string>& lines) {
  if (LinesOf(WindowText(memo)) == lines) return;
  const std::wstring text = TextOfLines(lines);
  SetWindowTextW(memo, text.c_str());
  // The caret after the last line, as after typing it.
  SendMessageW(memo, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
  SendMessageW(memo, EM_SCROLLCARET, 0, 0);
}

// An auto-sized label grows or shrinks with its caption; one whose description says AutoSize
// False keeps the size it was given (a status line laid out by its window).
void ShowCaption(HWND label, const std::string& caption, bool auto_size) {
  const std::wstring text = Wide(caption);
  if (WindowText(label) == text) return;
  if (!auto_size) {
    SetWindowTextW(label, text.c_str());
    return;
  }
  RECT measure{0, 0, 0, 0};
  {
    WindowDc dc(label);
    Selection font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
  }
  RECT r;
  GetWindowRect(label, &r);
  SetWindowPos(label, nullptr, 0, 0, measure.right, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextW(label, text.c_str());
  InvalidateRect(GetParent(label), nullptr, TRUE);
}

bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

int ChosenItem(HWND list) {
  const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? -1 : static_cast<int>(at);
}

// The field bound to a described control, checked against the control's kind.
template <class Member>
Member* FieldOf(const ui::Form& form, const ui::Control& control) {
  const ui::FieldRef* ref = form.BoundField(control.field);
  if (!ref)
    throw std::logic_error("The window " + form.ClassName() + " binds no member to the field " + control.field +
                           " of " + control.name);
  Member* const* member = std::get_if<Member*>(ref);
  if (!member || !*member)
    throw std::logic_error("The field " + control.field + " of " + control.name + " is not of the kind that a " +
                           ui::ControlKindName(control.kind) + " shows");
  return *member;
}

// A numeric edit's number, through the behaviour that the layer implementing the kind registered
// (the window layer does not know the control: it asks for a number and shows one).
ControlBehaviour& NumberHolder(ControlBehaviour* behaviour, const ui::Control& c) {
  if (!behaviour)
    throw std::logic_error("The numeric edit " + c.name + " has no behaviour registered to hold its number");
  return *behaviour;
}

double ReadNumber(ControlBehaviour* behaviour, const ui::Control& c) {
  double value = 0;
  if (!NumberHolder(behaviour, c).ReadNumber(&value))
    throw std::logic_error("The behaviour of " + c.name + " holds no number");
  return value;
}

void ShowNumber(ControlBehaviour* behaviour, const ui::Control& c, double value) {
  if (ReadNumber(behaviour, c) == value) return;
  NumberHolder(behaviour, c).ShowNumber(value);
}

// A state field of a control, when its description names one.
std::optional<bool> StateOf(const ui::Form& form, const std::string& field, const std::string& owner) {
  if (field.empty()) return std::nullopt;
  return form.StateField(field, owner);
}

// A tool-bar button shown and enabled by its command, as the tool bar keeps them.
void ShowToolButtonState(HWND tool_bar, int command, std::optional<bool> visible, std::optional<bool> enabled) {
  const auto id = static_cast<WPARAM>(command);
  if (enabled && (SendMessageW(tool_bar, TB_ISBUTTONENABLED, id, 0) != 0) != *enabled)
    SendMessageW(tool_bar, TB_ENABLEBUTTON, id, MAKELPARAM(*enabled, 0));
  if (visible && (SendMessageW(tool_bar, TB_ISBUTTONHIDDEN, id, 0) != 0) == *visible)
    SendMessageW(tool_bar, TB_HIDEBUTTON, id, MAKELPARAM(!*visible, 0));
}

}  // namespace

void FormWindow::ReadFields() {
  for (const auto& item : items_) {
    const ui::Control& c = item->control;
    if (c.field.empty() || !item->hwnd) continue;
    switch (c.kind) {
      case ControlKind::Memo:
        *FieldOf<std::vector<std::string>>(*form_, c) = LinesOf(WindowText(item->hwnd));
        break;
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        *FieldOf<bool>(*form_, c) = Checked(item->hwnd);
        break;
      case ControlKind::Edit:
        *FieldOf<std::string>(*form_, c) = Narrow(WindowText(item->hwnd));
        break;
      case ControlKind::ComboBox:
        *FieldOf<int>(*form_, c) = ChosenItem(item->hwnd);
        break;
      case ControlKind::NumEdit:
        *FieldOf<double>(*form_, c) = ReadNumber(item->behaviour.get(), c);
        break;
      case ControlKind::Label:
        break;  // shown only
      default:
        throw std::logic_error(std::string("A ") + ui::ControlKindName(c.kind) + " shows no field (" + c.name + ")");
    }
  }
}

void FormWindow::ShowFields() {
  for (const auto& item : items_) {
    const ui::Control& c = item->control;
    if (c.field.empty() || !item->hwnd) continue;
    switch (c.kind) {
      case ControlKind::Memo:
        ShowLines(item->hwnd, *FieldOf<std::vector<std::string>>(*form_, c));
        break;
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        if (const bool on = *FieldOf<bool>(*form_, c); Checked(item->hwnd) != on)
          SendMessageW(item->hwnd, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case ControlKind::Edit:
        if (const std::wstring text = Wide(*FieldOf<std::string>(*form_, c)); WindowText(item->hwnd) != text)
          SetWindowTextW(item->hwnd, text.c_str());
        break;
      case ControlKind::ComboBox:
        if (const int chosen = *FieldOf<int>(*form_, c); ChosenItem(item->hwnd) != chosen)
          SendMessageW(item->hwnd, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
        break;
      case ControlKind::NumEdit:
        ShowNumber(item->behaviour.get(), c, *FieldOf<double>(*form_, c));
        break;
      case ControlKind::Label:
        ShowCaption(item->hwnd, *FieldOf<std::string>(*form_, c), c.Property("AutoSize", "True") != "False");
        break;
      default:
        throw std::logic_error(std::string("A ") + ui::ControlKindName(c.kind) + " shows no field (" + c.name + ")");
    }
  }
  ShowControlStates();
  ShowMenuStates();
}

void FormWindow::ShowControlStates() {
  for (const auto& item : items_) {
    ui::Control& c = item->control;
    const std::optional<bool> visible = StateOf(*form_, c.visible_field, c.name);
    const std::optional<bool> enabled = StateOf(*form_, c.enabled_field, c.name);
    if (!visible && !enabled) continue;
    if (visible) c.visible = *visible;
    // A speed button is a tool-bar button (of its bar, or of a bar of its own).
    bool tool_button = false;
    for (const ToolButton& b : tool_buttons_) {
      if (b.name != c.name) continue;
      ShowToolButtonState(b.tool_bar, b.command, visible, enabled);
      tool_button = true;
    }
    if (tool_button || !item->hwnd) continue;
    // A panel hides with everything in it; its window's own style says what it shows now.
    const bool shown = (GetWindowLongPtrW(item->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible && shown != *visible) ShowWindow(item->hwnd, *visible ? SW_SHOWNA : SW_HIDE);
    if (enabled && (IsWindowEnabled(item->hwnd) != 0) != *enabled) EnableWindow(item->hwnd, *enabled);
  }
}

void FormWindow::ShowMenuStates() {
  for (const ui::Menu& menu : form_->description().menus) {
    for (const ui::MenuItem& m : menu.items) {
      const std::optional<bool> enabled = StateOf(*form_, m.enabled_field, m.name);
      if (!enabled) continue;
      for (const auto& [id, name] : menu_commands_) {
        if (name != m.name) continue;
        for (const auto& [menu_name, handle] : menus_) {
          const UINT state = GetMenuState(handle.get(), static_cast<UINT>(id), MF_BYCOMMAND);
          if (state == static_cast<UINT>(-1) || ((state & (MF_GRAYED | MF_DISABLED)) == 0) == *enabled) continue;
          ::EnableMenuItem(handle.get(), static_cast<UINT>(id), MF_BYCOMMAND | (*enabled ? MF_ENABLED : MF_GRAYED));
        }
      }
    }
  }
}

}  // namespace r08::win32
