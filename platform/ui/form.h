// The portable half of a window: its description, its published handlers by name, the event
// bindings made from the description, and the small view interface through which it reaches
// its real controls (a Win32 view in the module, a recording view in the native tests).
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ui/description.h"

namespace r08::ui {

// The object that raised an event: the name of a control, or the window's class name.
using Sender = std::string;

// Arguments of an event; key events read and may change them.
struct EventArgs {
  char16_t key_char = 0;  // OnKeyPress: the character typed; 0 passes nothing on
  unsigned key = 0;       // OnKeyDown: the virtual-key code; 0 passes nothing on
  bool shift = false, ctrl = false, alt = false;
};

using Handler = std::function<void(const Sender&, EventArgs&)>;

// The platform's silent abort: an exception that the message loop drops without a word.
class Abort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void SilentAbort();

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// A member of the form's state that a control shows, by the control's kind: a memo's lines, a
// check box's mark, an edit's text, a label's caption (shown only: a label is never read), a
// drop-down list's chosen item (its index, -1 for none), a numeric edit's number.
using FieldRef = std::variant<std::vector<std::string>*, bool*, std::string*, int*, double*>;

// What the portable window needs of its real controls.
class FormView {
 public:
  virtual ~FormView() = default;
  virtual std::string ActiveControl() = 0;  // empty: none
  // Moves the focus; an empty name leaves the window with no focused control, so the control
  // being edited runs its exit handling first.
  virtual void SetActiveControl(const std::string& name) = 0;
  virtual bool CanFocus(const std::string& name) = 0;  // shown and enabled up to the window
  virtual void Close() = 0;                            // the platform's ordinary close
  virtual void ProcessMessages() = 0;                  // handles every message waiting
  virtual void ShowPrintDialog(const std::string& component) = 0;
  virtual int GridSelectedColumn(const std::string& grid) = 0;
  virtual int GridFieldCount(const std::string& grid) = 0;
  virtual void SetGridSelectedColumn(const std::string& grid, int column) = 0;
  // Tab and Shift+Tab: the next stop of the window's tab sequence. A view whose controls group
  // several stops into one (radio buttons) replaces it.
  virtual void TabToNext(const std::vector<std::string>& sequence, bool forward);
  // The window protocol's two steps (Form::RunWithState): every control whose description names
  // a field is read into the field bound to that name; every such field is shown in its control
  // where the two differ, and so are the state fields (a control's visible_field and
  // enabled_field, a menu item's enabled_field), which are never read back. A view without real
  // controls has nothing to do.
  virtual void ReadFields() {}
  virtual void ShowFields() {}
};

class Form {
 public:
  explicit Form(Window description) : description_(std::move(description)) {}
  virtual ~Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const Window& description() const { return description_; }
  Window& description() { return description_; }
  const std::string& ClassName() const { return description_.class_name; }

  // The published handlers by name; a descendant publishing a name replaces the ancestor's.
  void Publish(const std::string& name, Handler handler) { methods_[name] = std::move(handler); }
  void Publish(const std::string& name, void (*)(const Sender&)) = delete;
  bool IsPublished(const std::string& name) const { return methods_.count(name) != 0; }
  std::vector<std::string> PublishedNames() const;

  // Binds each event of the description to the published handler of that name. Raises
  // std::invalid_argument naming the event and the handler when a name is not published.
  void BindEvents();
  // The handler bound to an event of a control (or of the window, control = ""), or null.
  const Handler* Binding(const std::string& control, const std::string& event) const;
  void SetBinding(const std::string& control, const std::string& event, Handler handler);

  // The window protocol: a handler published with PublishWithState runs between reading the
  // controls into the form's state and showing the state in the controls again (also when it
  // failed). The controls and their fields are declared in the description (Control::field);
  // the form binds each field name to a member. A run inside another one (a memo's exit while a
  // command moves the focus) works on the state already read.
  void BindField(const std::string& field, FieldRef member) { fields_[field] = member; }
  const FieldRef* BoundField(const std::string& field) const;
  // The value of a state field (Control::visible_field, enabled_field, MenuItem::enabled_field)
  // of `owner`, the control or menu item that shows it. Raises std::logic_error naming both when
  // no member is bound to the field or the member is not a bool.
  bool StateField(const std::string& field, const std::string& owner) const;
  void PublishWithState(const std::string& name, Handler handler);
  template <class Fn>
  void RunWithState(Fn&& fn);
  // A message loop inside a run (a layout that handles the window's input between its pages):
  // the state is shown first, the handlers the loop calls run as outer runs (they read and show
  // the state themselves), and the controls are read again once it returns, so the run goes on
  // with what the user changed meanwhile. Outside a run: just `loop`.
  template <class Fn>
  void HandleMessagesInRun(Fn&& loop);

  // Runs the handler bound to the event, if any, with the control as Sender.
  void Fire(const std::string& control, const std::string& event, EventArgs& args);
  void Fire(const std::string& control, const std::string& event) {
    EventArgs args;
    Fire(control, event, args);
  }
  // Performs a click of the control: its click handler runs with Sender = the control.
  void Click(const std::string& control) { Fire(control, "OnClick"); }

  // Window events.
  void Created();  // OnCreate, once the view exists and the events are bound
  // A character typed anywhere in the window, before the focused control sees it (with key
  // preview on). Returns the character to pass on (0: nothing).
  char16_t PreviewKeyPress(const std::string& focused, char16_t key);

  // Focus moves as the Tab key does: to the next (or previous) tab stop in tab order that can
  // take the focus, wrapping around; with no active control, to the first one. A form whose
  // window holds focusable parts of its own (outside its description) puts them in the round.
  virtual void SelectNext(bool forward = true);

  void AttachView(FormView* view) { view_ = view; }
  FormView* view() const { return view_; }
  FormView& View() const;

  ModalResult modal_result = mrNone;
  void Close();

 protected:
  // A window's special controls (those no field describes: a lookup list over a data set, a
  // date editor's text) read after the described ones and shown before them.
  virtual void ReadSpecialControls() {}
  virtual void ShowSpecialControls() {}

 private:
  void ReadControls();
  void ShowState();

  Window description_;
  std::map<std::string, FieldRef> fields_;
  int state_depth_ = 0;  // runs of RunWithState in progress
  std::map<std::string, Handler> methods_;
  std::map<std::pair<std::string, std::string>, Handler> bindings_;
  FormView* view_ = nullptr;
};

template <class Fn>
void Form::RunWithState(Fn&& fn) {
  const bool outer = state_depth_ == 0;
  ++state_depth_;
  try {
    if (outer) ReadControls();
    fn();
  } catch (...) {
    --state_depth_;
    if (outer) ShowState();
    throw;
  }
  --state_depth_;
  if (outer) ShowState();
}

template <class Fn>
void Form::HandleMessagesInRun(Fn&& loop) {
  const int depth = state_depth_;
  if (depth == 0) {
    loop();
    return;
  }
  ShowState();
  state_depth_ = 0;
  try {
    loop();
  } catch (...) {
    state_depth_ = depth;
    ReadControls();
    throw;
  }
  state_depth_ = depth;
  ReadControls();
}

// The tab stop after `current` in `sequence` among those `can_focus` accepts, wrapping to the
// start (or before it, going backwards); the first accepted when `current` is empty or not in
// the sequence; empty when none is accepted.
std::string NextTabStop(const std::vector<std::string>& sequence, const std::string& current, bool forward,
                        const std::function<bool(const std::string&)>& can_focus);

}  // namespace r08::ui
