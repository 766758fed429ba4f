// The masked date editor without its window: the "dd/mm/yyyy" mask, the check of a typed date
// (empty, a date, incomplete or impossible, never corrected), the key filter as a pure state
// machine (text, caret, selection and a key in; text, caret, selection and a beep out), and the
// control's logic over a small host interface: the drop-down calendar's keys, the refusal of a
// date that does not exist when the focus leaves. date_edit_win32.cpp is its subclass of "EDIT".
#pragma once

#include <functional>
#include <string>

#include "forms/num_edit.h"

namespace r08::forms {

// The mask: day, month and year, '/' between them; kDateBlank where no digit was typed.
inline constexpr char16_t kDateBlank = u'_';
inline constexpr int kDateLength = 10;
std::u16string EmptyDateText();       // "__/__/____"
std::u16string DateText(double day);  // "14/12/2026"; the empty mask for a day <= 0
bool IsDateSeparatorAt(int position);  // positions 2 and 5

// What a text of the editor holds.
struct DateCheck {
  enum class Status { Empty, Valid, Incomplete, Impossible };
  Status status = Status::Empty;
  double day = 0;      // Valid: days since 30 December 1899
  std::string reason;  // Impossible: why, in the users' words ("fevereiro de 2026 tem 28 dias")
};
DateCheck CheckDate(const std::u16string& text);
// The message that refuses the text of the editor named `field`; empty when the text is empty or
// a date.
std::string DateRefusal(const std::string& field, const std::u16string& text);

// The key filter. Digits fill day, month and year in turn over the separators; a separator
// typed in the day or month moves to the next field (a single digit becomes "0d"); Backspace
// (8), Delete and cut (24) blank digits and keep the mask; a digit over a selection blanks it
// first. Anything else is refused with a beep. A text that is not the mask is made the mask
// first (its digits kept in order).
struct DateKeyResult {
  EditState state;
  bool beep = false;
};
DateKeyResult DateTypeCharacter(const EditState& state, char16_t key);
DateKeyResult DateDeleteKey(const EditState& state);
// Pasted text: its digits and separators typed in turn, anything else skipped.
DateKeyResult DatePaste(const EditState& state, const std::u16string& text);
std::u16string DateMask(const std::u16string& text);

// The drop-down calendar's keys (Windows virtual-key codes), moving the highlighted day: left and
// right a day, up and down a week, page up and down a month (the day kept within the month).
// Returns false for any other key.
bool MoveCalendarDay(unsigned key, double* day);

// Where the editor's logic reaches its window.
class DateEditHost {
 public:
  virtual ~DateEditHost() = default;
  virtual std::u16string Text() = 0;
  virtual void SetText(const std::u16string& text) = 0;
  virtual void GetSelection(int* start, int* length) = 0;
  virtual void SetSelection(int start, int length) = 0;
  virtual void SetFocus() = 0;
  virtual void Beep() = 0;
  virtual void ShowRefusal(const std::string& message) = 0;  // the standard error box
  virtual void OpenCalendar(double day) = 0;                 // shown below the editor, the day highlighted
  virtual void HighlightCalendarDay(double day) = 0;
  virtual void CloseCalendar() = 0;
};

class TDateEdit {
 public:
  // `field` names the editor in messages ("Data do Abate").
  TDateEdit(std::string name, std::string field);

  void AttachHost(DateEditHost* host);
  const std::string& Name() const { return name_; }
  const std::string& Field() const { return field_; }
  // The machine's date, for the calendar of an empty editor (the tests set their own).
  std::function<double()> Today;

  // The date (days since 30 December 1899, no time); 0 when empty or not a date.
  double Date() const;
  void SetDate(double day);
  std::u16string Text() const;

  // A character typed (WM_CHAR).
  void KeyPress(char16_t key);
  // A key pressed (Windows virtual-key code): F4 and Alt+Down open the calendar; while it is
  // open the arrows and page keys move its day, Enter takes it, Esc, F4, Alt+Up and Alt+Down
  // close it; Delete blanks. True when the key was used (no character follows it).
  bool KeyDown(unsigned key, bool shift, bool ctrl, bool alt);
  void Paste(const std::u16string& text);
  void ClearSelection();  // cut and clear

  bool CalendarOpen() const { return calendar_open_; }
  double CalendarDay() const { return calendar_day_; }
  void ButtonClicked();              // the drop-down button: opens or closes
  void CalendarPicked(double day);   // a day clicked in the calendar
  void CloseCalendar();

  // Focus arriving: the whole text selected, so that typing replaces it.
  void FocusArrived();
  // Focus leaving: false when the text is no date and not empty; the refusal was shown, the
  // text selected and the focus put back.
  bool FocusLeaving();

 private:
  DateEditHost& Host() const;
  EditState State() const;
  void Apply(const DateKeyResult& r);
  void OpenCalendar();

  std::string name_, field_;
  DateEditHost* host_ = nullptr;
  std::u16string detached_text_;
  bool calendar_open_ = false;
  double calendar_day_ = 0;
};

}  // namespace r08::forms
