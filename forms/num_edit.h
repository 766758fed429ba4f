// TNumEdit without its window: the number formats, TextToValue, the range check and the key
// filter as a pure state machine (text, caret, selection and a typed character in; text, caret,
// selection, the character passed on and a beep out), plus the control's logic over a small host
// interface that the Win32 subclass of "EDIT" implements (num_edit_win32.cpp).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/description.h"

namespace r08::forms {

// The separators of the module-wide format settings (pt-BR: comma and point).
struct FormatSettings {
  char16_t DecimalSeparator = u',';
  char16_t ThousandSeparator = u'.';
};

// Fixed format: exactly `decimals` digits after the decimal separator, no thousands separators.
std::u16string FormatFixed(long double value, int decimals, const FormatSettings& fs);
// Number format: the fixed format with thousands separators.
std::u16string FormatNumber(long double value, int decimals, const FormatSettings& fs);
// "0", then every digit and the first decimal separator of the text; negated when the text
// starts with "-" and something besides "0" was gathered.
long double TextToValue(const std::u16string& text, const FormatSettings& fs);
// No range when both bounds are 0; otherwise MinValue <= value <= MaxValue.
bool ValueInRange(long double value, long double min_value, long double max_value);

// The edit box as the key filter sees it. The caret is at sel_start; sel_length characters
// from there are selected.
struct EditState {
  std::u16string text;
  int sel_start = 0;
  int sel_length = 0;
  bool operator==(const EditState&) const = default;
};

struct KeyStep {
  EditState state;       // the box before the native control types the pending character
  char16_t pending = 0;  // what the native control receives (0: nothing)
  bool beep = false;     // a refusal sounded the default beep
};

// The key filter (FilterKey, ToggleSign, HandleDecimalSeparator, LimitDecimals) for a character
// that the platform's own key handling has already passed on.
KeyStep FilterKeyPress(const EditState& state, char16_t key, int decimals, const FormatSettings& fs);

// What the native edit control does with a character: backspace deletes the selection or the
// character in front of the caret, cut (24) deletes the selection, copy (3) and paste (22)
// change nothing here (the clipboard is the platform's), any other character replaces the
// selection. Used by the native tests to see the whole keystroke.
EditState TypeCharacter(const EditState& state, char16_t key);

// FilterKeyPress followed by TypeCharacter.
struct KeyResult {
  EditState state;
  bool beep = false;
};
KeyResult PressKey(const EditState& state, char16_t key, int decimals, const FormatSettings& fs);

// Where TNumEdit's logic reaches its window.
class NumEditHost {
 public:
  virtual ~NumEditHost() = default;
  virtual std::u16string Text() = 0;
  virtual void SetText(const std::u16string& text) = 0;
  virtual void GetSelection(int* start, int* length) = 0;
  virtual void SetSelection(int start, int length) = 0;
  virtual bool Focused() = 0;
  virtual void SetFocus() = 0;
  virtual void Beep() = 0;
  virtual void Repaint() = 0;
  virtual void RecreateWindow() = 0;  // so that a new alignment style applies
};

class TNumEdit {
 public:
  TNumEdit(std::string name, FormatSettings fs) : name_(std::move(name)), fs_(fs) {}

  void AttachHost(NumEditHost* host) { host_ = host; }
  const std::string& Name() const { return name_; }
  const FormatSettings& Format() const { return fs_; }

  ui::TextAlign Alignment() const { return alignment_; }
  void SetAlignment(ui::TextAlign a);
  int Decimals() const { return decimals_; }
  void SetDecimals(int d);
  bool ShowSeparator() const { return show_separator_; }
  void SetShowSeparator(bool on);
  long double MinValue = 0;
  long double MaxValue = 0;
  std::function<void(TNumEdit& sender)> OnOutOfRange;

  long double Value() const;
  void SetValue(long double v);

  // The key filter on the host's text; returns the character the native control receives.
  char16_t KeyPress(char16_t key);
  // Focus arriving: the text becomes the fixed format of the value. The caller then runs the
  // platform's focus handling (OnEnter) and selects all the text.
  void FocusArriving();
  // Focus leaving: the range check. True: repaint and run the platform's exit handling
  // (OnExit); false: the focus was put back and OnExit must not fire.
  bool FocusLeaving();
  // The text of the painted face while unfocused.
  std::u16string FaceText() const;
  // The left edge of the face's text in a client rectangle [left, right).
  int FaceTextLeft(int rect_left, int rect_right, int text_width, int left_margin) const;
  // The window style bit of the alignment (left 0, centred 1, right 2).
  unsigned AlignmentStyle() const;

 private:
  NumEditHost& Host() const;
  void SelectAllIfFocused();

  std::string name_;
  FormatSettings fs_;
  NumEditHost* host_ = nullptr;
  ui::TextAlign alignment_ = ui::TextAlign::Right;
  int decimals_ = 2;
  bool show_separator_ = true;
  std::u16string detached_text_;  // the text while no host is attached
};

}  // namespace r08::forms
