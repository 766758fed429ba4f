// The Win32 view of a portable form: builds the real controls from the form's description
// (Common Controls 6 classes, scaled to the screen's dpi), forwards their messages to the form's
// handlers, and answers the form's view requests. One window procedure for the window and one
// subclass (SetWindowSubclass) for all its controls; all are noexcept, route a handler's failure
// to the standard error box and write anything else they catch to the failure log.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

#include <commctrl.h>

namespace r08::win32 {

class Application;
class FormWindow;

// A control kind implemented above the platform (the numeric edit and the date editor of the form
// framework): it adjusts the native control's style and sees the control's messages first.
class ControlBehaviour {
 public:
  virtual ~ControlBehaviour() = default;
  virtual DWORD Style(DWORD base) { return base; }
  virtual void Attached(HWND) {}
  // Before the native control: true when handled, with *result. A behaviour that handles a
  // message passes it (or another in its place) to the native control itself, with
  // CallNextProcedure (common_controls.h), at most once; one that returns false must not have.
  virtual bool Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) = 0;
  // The focus moving between the window's controls (as the platform's enter and exit steps):
  // arriving before OnEnter, arrived after it; leaving before OnExit, which it may cancel by
  // returning false (it then put the focus back itself).
  virtual void FocusArriving() {}
  virtual void FocusArrived() {}
  virtual bool FocusLeaving() { return true; }
  // A notification the control sent its parent (WM_NOTIFY): true when handled, with *result.
  virtual bool Notify(NMHDR*, LRESULT*) { return false; }
  // A key pressed in the control, before the window's keyboard handling (shortcuts, Alt
  // accelerators, Tab, the Enter rule): true when the control used it, and no character follows.
  virtual bool KeyDown(unsigned /*key*/, bool /*shift*/, bool /*ctrl*/, bool /*alt*/) { return false; }
  // The window protocol's hooks for a kind whose field is a number (the numeric edit): the
  // number the control holds, and showing another one. The form window calls them only for such
  // a kind, after checking that the member bound to the field is a double; false: this behaviour
  // holds no number.
  virtual bool ReadNumber(double* /*value*/) { return false; }
  virtual bool ShowNumber(double /*value*/) { return false; }
};
using BehaviourFactory = std::unique_ptr<ControlBehaviour> (*)(const ui::Control& control, FormWindow& window);
// The native class ("EDIT") and behaviour of a control kind; set by the layer that implements it
// (data grids exist only where a layer registered them). A lookup list stays the native
// drop-down list and takes the registered behaviour (the layer that binds its rows).
void RegisterControlBehaviour(ui::ControlKind kind, const wchar_t* native_class, BehaviourFactory factory);

class FormWindow : public ui::FormView {
 public:
  FormWindow(Application& app, std::unique_ptr<ui::Form> form);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Creates the window and its controls (hidden); raises std::runtime_error naming the control
  // that could not be made and why.
  void Build(HWND owner);

  ui::Form& form() { return *form_; }
  HWND hwnd() const { return hwnd_; }
  int dpi() const { return dpi_; }
  // The control's window, or null. Tool-bar buttons have none: see ToolButtonRect.
  HWND Control(const std::string& name) const;
  std::string NameOf(HWND control) const;  // empty when it is not one of ours
  // A tool-bar button's rectangle in the tool bar's client coordinates; false when unknown.
  bool ToolButtonRect(const std::string& name, HWND* tool_bar, RECT* rect) const;
  ControlBehaviour* Behaviour(const std::string& name) const;

  bool modal() const { return modal_; }
  void set_modal(bool on) { modal_ = on; }
  // A window shown without waiting is hidden when closed; with this set it is also released.
  void set_free_on_close(bool on) { free_on_close_ = on; }
  bool release_pending() const { return release_pending_; }
  void set_release_pending() { release_pending_ = true; }

  // Keyboard handling before the message is dispatched: the form's key preview (the Enter
  // rule), Tab, menu shortcuts (the focused control's menu first, then the window's), Alt
  // accelerators of buttons and control key-down events. True when the message was consumed.
  bool PreTranslate(MSG& msg);
  // The hook's side: a keyboard message for one of this window's controls is turned into a
  // message to the window itself, so that the handling runs inside a window procedure and not
  // inside the hook. Returns the message to put in its place.
  MSG Redirect(const MSG& original);

  // ui::FormView
  std::string ActiveControl() override;
  void SetActiveControl(const std::string& name) override;
  bool CanFocus(const std::string& name) override;
  void Close() override;
  void ProcessMessages() override;
  void ShowPrintDialog(const std::string& component) override;
  int GridSelectedColumn(const std::string& grid) override;
  int GridFieldCount(const std::string& grid) override;
  void SetGridSelectedColumn(const std::string& grid, int column) override;

  // The window's handle for a font of its description, made at this window's DPI on first use
  // and owned by the window (valid while it exists).
  HFONT FontFor(const ui::Font& font);

  // The window procedures.
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  // The controls' and panels' subclasses: their reference data is the control's Item.
  static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) noexcept;
  static LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) noexcept;
  static LRESULT CALLBACK PanelClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

 private:
  struct Item;  // one control of the description and its window
  struct ToolButton {
    std::string name;
    HWND tool_bar;
    int command;
  };

  LRESULT HandleWindowMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleControlMessage(Item& item, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls(const std::vector<ui::Control>& controls, HWND parent, int origin_x, int origin_y,
                      const ui::Control* parent_control);
  void CreateToolBar(const ui::Control& bar, HWND parent, int x, int y, int w, int h);
  HWND CreateOneButtonToolBar(const ui::Control& button, HWND parent, int x, int y, int w, int h);
  HBRUSH BrushFor(const ui::Color& color);
  COLORREF ColorRef(const ui::Color& color) const;
  ui::Color BackgroundOf(HWND control) const;
  void PaintPanel(HWND hwnd, HDC dc);
  void OnCommand(WPARAM wp, LPARAM lp);
  LRESULT OnNotify(NMHDR* header);
  void FocusChanged(HWND focus);
  bool MenuShortcut(const ui::ShortCut& key);
  bool Accelerator(char letter);
  void ShowContextMenu(const std::string& control, int x, int y);
  std::vector<Item*> RadioGroupOf(const Item& radio) const;
  void TabToNext(const std::vector<std::string>& sequence, bool forward) override;
  void ReadFields() override;
  void ShowFields() override;
  // ShowFields' state part: the controls' and the menu items' state fields shown.
  void ShowControlStates();
  void ShowMenuStates();
  bool MoveInRadioGroup(const Item& radio, bool forward);
  void Fire(const std::string& control, const std::string& event);
  Item* ItemOf(HWND hwnd) const;
  Item* ItemNamed(const std::string& name) const;
  HWND GridListView(const std::string& grid) const;
  int Scaled(int pixels) const;  // pixels at 96 dpi on the screen's dpi

  Application& app_;
  std::unique_ptr<ui::Form> form_;
  HWND hwnd_ = nullptr;
  Window tooltip_;
  std::vector<ImageList> image_lists_;  // the tool bars' glyphs
  int dpi_ = 96;
  bool modal_ = false;
  bool release_pending_ = false;
  bool free_on_close_ = false;
  bool destroying_ = false;
  bool focus_refused_ = false;  // a control refused to be left since the last SetActiveControl("")
  std::string active_;  // the window's active control
  std::vector<std::unique_ptr<Item>> items_;
  std::map<HWND, Item*> by_hwnd_;
  std::vector<ToolButton> tool_buttons_;
  std::map<int, std::string> menu_commands_;  // command id -> menu item name
  std::map<std::string, Menu> menus_;
  std::vector<std::pair<WPARAM, MSG>> redirected_;  // keyboard messages waiting for their dispatch, numbered
  WPARAM redirect_counter_ = 0;
  char16_t list_char_ = 0;  // the character of the key that just closed a drop-down list
  std::vector<std::pair<ui::Font, Font>> fonts_;
  std::vector<std::pair<ui::Color, Brush>> brushes_;
  int next_id_ = 1000;
};

// The message that frees a window once the messages before it have been handled.
UINT ReleaseMessageId();

}  // namespace r08::win32
