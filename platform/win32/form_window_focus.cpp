// Focus in the form window: the active control, the enter and exit steps as the focus moves,
// Tab through the tab sequence and the radio groups.
#include "platform/win32/form_window.h"

#include <algorithm>
#include <stdexcept>

#include "platform/win32/application.h"
#include "platform/win32/form_window_parts.h"

namespace r08::win32 {

using ui::ControlKind;

std::string FormWindow::ActiveControl() { return active_; }

void FormWindow::SetActiveControl(const std::string& name) {
  if (name.empty()) {
    focus_refused_ = false;
    if (hwnd_) SetFocus(hwnd_);
    if (!focus_refused_) FocusChanged(hwnd_);  // the window itself may already have had the focus
    // A control that refused to be left (a date editor holding no date) said why and kept the
    // focus: what asked for the focus to leave stops here.
    if (focus_refused_) ui::SilentAbort();
    return;
  }
  HWND h = Control(name);
  if (!h) throw std::invalid_argument("The window " + form_->ClassName() + " has no control named " + name);
  SetFocus(h);
}

bool FormWindow::CanFocus(const std::string& name) {
  HWND h = Control(name);
  if (!h) return false;
  for (HWND w = h; w; w = GetParent(w)) {
    if (!IsWindowEnabled(w)) return false;
    if (w == hwnd_) break;
    if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE)) return false;
  }
  return true;
}

void FormWindow::FocusChanged(HWND focus) {
  if (destroying_) return;
  std::string name = focus == hwnd_ ? std::string() : NameOf(focus);
  if (focus != hwnd_ && name.empty()) return;
  if (name == active_) return;
  Item* old = ItemNamed(active_);
  if (old && old->behaviour) {
    bool pass = true;
    app_.Guard([&] { pass = old->behaviour->FocusLeaving(); });
    if (!pass) {
      focus_refused_ = true;
      return;  // the focus went back to it; no exit, no enter
    }
  }
  std::string old_name = active_;
  active_ = name;
  if (!old_name.empty()) Fire(old_name, "OnExit");
  Item* now = ItemNamed(name);
  if (now && now->behaviour) app_.Guard([&] { now->behaviour->FocusArriving(); });
  if (!name.empty()) Fire(name, "OnEnter");
  if (now && now->behaviour) app_.Guard([&] { now->behaviour->FocusArrived(); });
}

// The radio buttons of `radio`'s group: the radio buttons next to it in the tab sequence that
// share its parent.
std::vector<FormWindow::Item*> FormWindow::RadioGroupOf(const Item& radio) const {
  const std::vector<std::string> sequence = ui::TabSequence(form_->description());
  const ui::Control* parent = form_->description().ParentOf(radio.control.name);
  auto member = [&](const std::string& name) {
    Item* i = ItemNamed(name);
    return i && i->control.kind == ControlKind::RadioButton && form_->description().ParentOf(name) == parent ? i
                                                                                                             : nullptr;
  };
  auto at = std::find(sequence.begin(), sequence.end(), radio.control.name);
  if (at == sequence.end()) return {};
  auto first = at, last = at;
  while (first != sequence.begin() && member(*(first - 1))) --first;
  while (last + 1 != sequence.end() && member(*(last + 1))) ++last;
  std::vector<Item*> group;
  for (auto it = first; it <= last; ++it) group.push_back(member(*it));
  return group;
}

// Tab and Shift+Tab: a group of radio buttons is one stop, its checked button (or its first).
void FormWindow::TabToNext(const std::vector<std::string>& sequence, bool forward) {
  auto stop = [&](const std::string& name) {
    if (!CanFocus(name)) return false;
    Item* item = ItemNamed(name);
    if (!item || item->control.kind != ControlKind::RadioButton) return true;
    std::vector<Item*> group = RadioGroupOf(*item);
    if (group.size() < 2) return true;
    if (SendMessageW(item->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED) return true;
    for (Item* other : group)
      if (other->hwnd && SendMessageW(other->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED && CanFocus(other->control.name))
        return false;
    return group.front() == item;  // none checked: the group's first button
  };
  std::string current = ActiveControl();
  // Leaving a group: from its last button, so that the group's other buttons are not stops.
  if (Item* item = ItemNamed(current); item && item->control.kind == ControlKind::RadioButton) {
    std::vector<Item*> group = RadioGroupOf(*item);
    if (!group.empty()) current = (forward ? group.back() : group.front())->control.name;
  }
  std::string next = ui::NextTabStop(sequence, current, forward, stop);
  if (next.empty() || next == ActiveControl()) return;
  SetActiveControl(next);
}

// An arrow key on a radio button: the next (or previous) button of its group, round, is focused
// and checked, as the dialog manager does for a group.
bool FormWindow::MoveInRadioGroup(const Item& radio, bool forward) {
  std::vector<Item*> group = RadioGroupOf(radio);
  if (group.size() < 2) return false;
  const int n = static_cast<int>(group.size());
  int at = static_cast<int>(std::find(group.begin(), group.end(), &radio) - group.begin());
  for (int step = 1; step < n; ++step) {
    Item* next = group[static_cast<std::size_t>(((at + (forward ? step : -step)) % n + n) % n)];
    if (!next->hwnd || !CanFocus(next->control.name)) continue;
    SetFocus(next->hwnd);
    if (SendMessageW(next->hwnd, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageW(next->hwnd, BM_CLICK, 0, 0);
    return true;
  }
  return true;
}

}  // namespace r08::win32
