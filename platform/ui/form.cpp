// The portable form: published handlers, bindings from the description, the tab order walk.
#include "platform/ui/form.h"

#include <algorithm>
#include <stdexcept>

namespace r08::ui {

// Abort is the exception the message loop drops without a word.
void SilentAbort() { throw Abort(); }

// The names come back in the map's alphabetical order, not in publishing order.
std::vector<std::string> Form::PublishedNames() const {
  std::vector<std::string> names;
  for (const auto& [name, handler] : methods_) names.push_back(name);
  return names;
}

namespace {

// Walks every control and its children, mapping each (control, event) to a copy of the published
// handler. The first unpublished name throws.
void BindTree(const std::vector<Control>& controls, const std::map<std::string, Handler>& methods,
              const std::string& form, std::map<std::pair<std::string, std::string>, Handler>& out) {
  for (const Control& c : controls) {
    for (const auto& [event, name] : c.events) {
      auto it = methods.find(name);
      if (it == methods.end())
        throw std::invalid_argument("The window " + form + " binds " + c.name + "." + event + " to '" + name +
                                    "', which it does not publish");
      // The handler is copied, so publishing again later changes nothing until BindEvents runs
      // again. With repeated control names, the later control's binding wins.
      out[{c.name, event}] = it->second;
    }
    BindTree(c.children, methods, form, out);
  }
}

}  // namespace

// The bindings are built in a local map and assigned only at the end, so a throw leaves the
// previous bindings in place. Window events go under the control name "", and each menu item with
// a handler goes under its item name and "OnClick".
void Form::BindEvents() {
  std::map<std::pair<std::string, std::string>, Handler> bindings;
  for (const auto& [event, name] : description_.events) {
    auto it = methods_.find(name);
    if (it == methods_.end())
      throw std::invalid_argument("The window " + ClassName() + " binds " + event + " to '" + name +
                                  "', which it does not publish");
    bindings[{"", event}] = it->second;
  }
  BindTree(description_.controls, methods_, ClassName(), bindings);
  for (const Menu& menu : description_.menus) {
    for (const MenuItem& item : menu.items) {
      if (item.on_click.empty()) continue;
      auto it = methods_.find(item.on_click);
      if (it == methods_.end())
        throw std::invalid_argument("The window " + ClassName() + " binds " + item.name + ".OnClick to '" +
                                    item.on_click + "', which it does not publish");
      bindings[{item.name, "OnClick"}] = it->second;
    }
  }
  bindings_ = std::move(bindings);
}

const Handler* Form::Binding(const std::string& control, const std::string& event) const {
  auto it = bindings_.find({control, event});
  // An empty std::function counts as unbound too, so SetBinding with an empty handler turns the
  // event off.
  return it == bindings_.end() || !it->second ? nullptr : &it->second;
}

void Form::SetBinding(const std::string& control, const std::string& event, Handler handler) {
  bindings_[{control, event}] = std::move(handler);
}

void Form::Fire(const std::string& control, const std::string& event, EventArgs& args) {
  const Handler* h = Binding(control, event);
  if (!h) return;
  Handler copy = *h;  // the handler may rebind its own event
  // Window events (control "") pass the class name as Sender.
  copy(control.empty() ? ClassName() : control, args);
}

const FieldRef* Form::BoundField(const std::string& field) const {
  auto it = fields_.find(field);
  return it == fields_.end() ? nullptr : &it->second;
}

bool Form::StateField(const std::string& field, const std::string& owner) const {
  const FieldRef* ref = BoundField(field);
  if (!ref)
    throw std::logic_error("The window " + ClassName() + " binds no member to the field " + field + " of " + owner);
  bool* const* member = std::get_if<bool*>(ref);
  // A bool member bound as a null pointer is rejected like a member of another kind.
  if (!member || !*member)
    throw std::logic_error("The field " + field + " of " + owner + " is not a bool, the kind a state shows");
  return **member;
}

void Form::PublishWithState(const std::string& name, Handler handler) {
  // The wrapper captures this, so the form must outlive every call of the published handler.
  Publish(name, [this, handler = std::move(handler)](const Sender& sender, EventArgs& args) {
    RunWithState([&] { handler(sender, args); });
  });
}

void Form::ReadControls() {
  // The described fields are read first and the special controls after them; ShowState shows in
  // the reverse order.
  if (view_) view_->ReadFields();
  ReadSpecialControls();
}

void Form::ShowState() {
  ShowSpecialControls();
  if (view_) view_->ShowFields();
}

void Form::Created() { Fire("", "OnCreate"); }

char16_t Form::PreviewKeyPress(const std::string& focused, char16_t key) {
  // With key preview off or no OnKeyPress bound, the key passes unchanged. Otherwise the handler
  // may change key_char, and 0 passes nothing on.
  if (!description_.key_preview) return key;
  EventArgs args;
  args.key_char = key;
  const Handler* h = Binding("", "OnKeyPress");
  if (!h) return key;
  Handler copy = *h;
  copy(focused.empty() ? ClassName() : focused, args);
  return args.key_char;
}

FormView& Form::View() const {
  if (!view_) throw std::logic_error("The window " + description_.class_name + " has no view");
  return *view_;
}

void FormView::TabToNext(const std::vector<std::string>& sequence, bool forward) {
  std::string next =
      NextTabStop(sequence, ActiveControl(), forward, [&](const std::string& name) { return CanFocus(name); });
  // When nothing can take the focus, the focus stays where it is.
  if (!next.empty()) SetActiveControl(next);
}

// The sequence is rebuilt from the description on each call, so changes to tab orders take effect
// at once.
void Form::SelectNext(bool forward) { View().TabToNext(TabSequence(description_), forward); }

void Form::Close() { View().Close(); }

std::string NextTabStop(const std::vector<std::string>& sequence, const std::string& current, bool forward,
                        const std::function<bool(const std::string&)>& can_focus) {
  const int n = static_cast<int>(sequence.size());
  if (n == 0) return {};
  auto at = std::find(sequence.begin(), sequence.end(), current);
  int start;
  if (current.empty() || at == sequence.end()) {
    // The start sits one place before the first entry (or after the last), so step 1 lands on
    // index 0 or n - 1.
    start = forward ? -1 : n;  // the search begins at the first (or last) entry
  } else {
    start = static_cast<int>(at - sequence.begin());
  }
  // There are at most n steps, so each entry is tried at most once.
  for (int step = 1; step <= n; ++step) {
    int i = forward ? start + step : start - step;
    // This wraps both ways: with n = 4, going backwards from index 0 gives -1, which becomes 3.
    i = ((i % n) + n) % n;
    // The current stop is never returned, so when it is the only focusable entry the result is
    // empty.
    if (sequence[i] == current) continue;
    if (can_focus(sequence[i])) return sequence[i];
  }
  return {};
}

}  // namespace r08::ui
