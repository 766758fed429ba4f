// The masked date editor's mask, check, key filter and control logic.
#include "forms/date_edit.h"

#include <cmath>
#include <stdexcept>

#include "platform/base/datetime.h"
#include "platform/ui/key_codes.h"

namespace r08::forms {
namespace {


// The table is indexed by month − 1, and only after CheckDate has confirmed the month is between 1
// and 12.
const char* const kMonthNames[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                     "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSeparatorKey(char16_t c) { return c == u'/' || c == u'.' || c == u'-'; }

// There is no digit check. Callers call it only after CheckDate counted all eight digit positions
// as digits.
int Number(const std::u16string& text, int from, int count) {
  int n = 0;
  for (int i = from; i < from + count; ++i) n = n * 10 + (text[static_cast<std::size_t>(i)] - u'0');
  return n;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';  // the mask is ASCII
  return out;
}

// Blanks the digits of [from, from + count), keeping the separators.
void Blank(std::u16string& text, int from, int count) {
  // The separators at positions 2 and 5 are kept, and the range is clipped to the mask's length.
  for (int i = from; i < from + count && i < kDateLength; ++i)
    if (!IsDateSeparatorAt(i)) text[static_cast<std::size_t>(i)] = kDateBlank;
}

// Text that is not a ten-character mask with slashes at 2 and 5 is rebuilt from its digits. For
// example, "1/2" becomes "12/__/____" with the caret at 2. The selection is then clamped into
// 0..kDateLength.
EditState Masked(const EditState& state) {
  EditState s = state;
  if (s.text.size() != static_cast<std::size_t>(kDateLength) || s.text[2] != u'/' || s.text[5] != u'/') {
    // Not the mask: its digits in order, the caret after the last of them.
    s.text = DateMask(s.text);
    s.sel_start = 0;
    s.sel_length = 0;
    for (int i = 0; i < kDateLength; ++i)
      if (IsDigit(s.text[static_cast<std::size_t>(i)])) s.sel_start = i + 1;
  }
  for (char16_t& c : s.text)
    if (c != u'/' && !IsDigit(c)) c = kDateBlank;
  if (s.sel_start < 0) s.sel_start = 0;
  if (s.sel_start > kDateLength) s.sel_start = kDateLength;
  if (s.sel_length < 0) s.sel_length = 0;
  if (s.sel_start + s.sel_length > kDateLength) s.sel_length = kDateLength - s.sel_start;
  return s;
}

}  // namespace

std::u16string EmptyDateText() { return u"__/__/____"; }

bool IsDateSeparatorAt(int position) { return position == 2 || position == 5; }

std::u16string DateText(double day) {
  // !(day > 0) also catches NaN. The time of day is dropped by floor.
  if (!(day > 0)) return EmptyDateText();
  const std::string text = FormatDate(std::floor(day));
  return std::u16string(text.begin(), text.end());
}

// Digits fill the slots in order and everything else is ignored. For example, "123" gives
// "12/3_/____". Digits after the eighth are dropped.
std::u16string DateMask(const std::u16string& text) {
  std::u16string out = EmptyDateText();
  int p = 0;
  for (char16_t c : text) {
    if (!IsDigit(c)) continue;
    while (p < kDateLength && IsDateSeparatorAt(p)) ++p;
    if (p >= kDateLength) break;
    out[static_cast<std::size_t>(p++)] = c;
  }
  return out;
}

// Fewer than eight digits is Incomplete. Month, year and day are then checked in that order. Four
// digits cannot exceed 9999, so only the lower year bound is tested. For example, "31/04/…" names
// 30 as the last day of April in that year.
DateCheck CheckDate(const std::u16string& raw) {
  const std::u16string text = Masked(EditState{raw, 0, 0}).text;
  DateCheck check;
  int typed = 0;
  for (int i = 0; i < kDateLength; ++i)
    if (!IsDateSeparatorAt(i) && IsDigit(text[static_cast<std::size_t>(i)])) ++typed;
  if (typed == 0) return check;
  if (typed < 8) {
    check.status = DateCheck::Status::Incomplete;
    return check;
  }
  const int d = Number(text, 0, 2), m = Number(text, 3, 2), y = Number(text, 6, 4);
  check.status = DateCheck::Status::Impossible;
  if (m < 1 || m > 12) {
    check.reason = "o mês vai de 01 a 12";
  } else if (y < 1900) {
    check.reason = "o ano vai de 1900 a 9999";
  } else if (d < 1 || d > DaysInMonth(y, m)) {
    check.reason = "o dia vai de 01 a " + std::to_string(DaysInMonth(y, m)) + " em " + kMonthNames[m - 1] + " de " +
                   std::to_string(y);
  } else {
    check.status = DateCheck::Status::Valid;
    CivilTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    // The day is encoded at midnight, because only year, month and day are set.
    check.day = EncodeDateTime(t);
  }
  return check;
}

std::string DateRefusal(const std::string& field, const std::u16string& text) {
  const DateCheck check = CheckDate(text);
  // The message shows the normalised mask, not the raw text the user typed.
  const std::string shown = Narrow(Masked(EditState{text, 0, 0}).text);
  switch (check.status) {
    case DateCheck::Status::Empty:
    case DateCheck::Status::Valid:
      return {};
    case DateCheck::Status::Incomplete:
      return field + ": a data " + shown + " está incompleta. Informe dia, mês e ano (dd/mm/aaaa) ou apague a data.";
    case DateCheck::Status::Impossible:
      return field + ": " + shown + " não é uma data válida (" + check.reason + ").";
  }
  return {};
}

// A digit first blanks any selection, then writes at the caret, skipping a separator. The caret
// then also skips a following separator. For example, typing 2 with the caret at 1 in "1_/__/____"
// gives "12/" with the caret at 3. With no slot left, the digit beeps.
DateKeyResult DateTypeCharacter(const EditState& state, char16_t key) {
  DateKeyResult r{Masked(state), false};
  EditState& s = r.state;
  auto clear_selection = [&] {
    Blank(s.text, s.sel_start, s.sel_length);
    s.sel_length = 0;
  };
  if (IsDigit(key)) {
    clear_selection();
    int p = s.sel_start;
    while (p < kDateLength && IsDateSeparatorAt(p)) ++p;
    if (p >= kDateLength) {
      r.beep = true;
      return r;
    }
    s.text[static_cast<std::size_t>(p++)] = key;
    if (p < kDateLength && IsDateSeparatorAt(p)) ++p;
    s.sel_start = p;
    return r;
  }
  if (IsSeparatorKey(key)) {
    s.sel_length = 0;
    const int p = s.sel_start;
    // In the day (1, 2) or the month (4, 5): on to the next field, a lone digit made "0d".
    if (p == 1 || p == 2 || p == 4 || p == 5) {
      const int field = p <= 2 ? 0 : 3;
      if (IsDigit(s.text[static_cast<std::size_t>(field)]) && s.text[static_cast<std::size_t>(field + 1)] == kDateBlank) {
        s.text[static_cast<std::size_t>(field + 1)] = s.text[static_cast<std::size_t>(field)];
        s.text[static_cast<std::size_t>(field)] = u'0';
      }
      s.sel_start = field + 3;
    }
    return r;
  }
  switch (key) {
    case 8:  // Backspace
      if (s.sel_length > 0) {
        clear_selection();
      } else {
        int p = s.sel_start;
        // Backspace steps back over a separator. For example, with the caret at 3, position 1 is
        // blanked and the caret ends at 1.
        if (p > 0 && IsDateSeparatorAt(p - 1)) --p;
        if (p > 0) {
          --p;
          Blank(s.text, p, 1);
        }
        s.sel_start = p;
      }
      return r;
    case 24:  // cut: the window copied the selection first
      clear_selection();
      return r;
    case 1:  // Ctrl+A
      s.sel_start = 0;
      s.sel_length = kDateLength;
      return r;
    case 3:   // copy: the window's
    case 22:  // paste: see DatePaste
      return r;
    default:
      // Other control characters (Enter, Tab, Esc) are the window's keys: nothing here.
      if (key >= 32) r.beep = true;
      return r;
  }
}

DateKeyResult DateDeleteKey(const EditState& state) {
  DateKeyResult r{Masked(state), false};
  EditState& s = r.state;
  if (s.sel_length > 0) {
    Blank(s.text, s.sel_start, s.sel_length);
    s.sel_length = 0;
    return r;
  }
  int p = s.sel_start;
  // The caret moves forward over a separator onto the blanked position. At the end of the mask,
  // nothing changes.
  if (p < kDateLength && IsDateSeparatorAt(p)) ++p;
  if (p < kDateLength) {
    Blank(s.text, p, 1);
    s.sel_start = p;
  }
  return r;
}

DateKeyResult DatePaste(const EditState& state, const std::u16string& text) {
  DateKeyResult r{Masked(state), false};
  // Other characters are dropped without a beep. The kept ones are typed one by one, so a ninth
  // digit beeps.
  for (char16_t c : text) {
    if (!IsDigit(c) && !IsSeparatorKey(c)) continue;
    DateKeyResult step = DateTypeCharacter(r.state, c);
    r.state = step.state;
    r.beep = r.beep || step.beep;
  }
  return r;
}

bool MoveCalendarDay(unsigned key, double* day) {
  switch (key) {
    // The arrows keep any time of day in the value.
    case ui::keys::kLeft:
      *day -= 1;
      return true;
    case ui::keys::kRight:
      *day += 1;
      return true;
    case ui::keys::kUp:
      *day -= 7;
      return true;
    case ui::keys::kDown:
      *day += 7;
      return true;
    case ui::keys::kPageUp:
    case ui::keys::kPageDown: {
      // The day is clamped to the target month's length, so day 31 followed by PageDown into a
      // 30-day month gives 30. December wraps to January of the next year. The result is set to
      // midnight.
      CivilTime t = DecodeDateTime(std::floor(*day));
      int month = t.month + (key == ui::keys::kPageDown ? 1 : -1);
      if (month < 1) {
        month = 12;
        --t.year;
      } else if (month > 12) {
        month = 1;
        ++t.year;
      }
      t.month = month;
      if (t.day > DaysInMonth(t.year, t.month)) t.day = DaysInMonth(t.year, t.month);
      t.hour = t.minute = t.second = t.millisecond = 0;
      *day = EncodeDateTime(t);
      return true;
    }
    default:
      return false;
  }
}

// ---- TDateEdit ----------------------------------------------------------------------------------

TDateEdit::TDateEdit(std::string name, std::string field)
    : Today([] { return std::floor(NowLocal()); }),
      name_(std::move(name)),
      field_(std::move(field)),
      detached_text_(EmptyDateText()) {}

void TDateEdit::AttachHost(DateEditHost* host) {
  host_ = host;
  // Detaching does not copy the window's text back. Text then returns detached_text_, which holds
  // what SetDate stored while detached, or the empty mask.
  if (host_) host_->SetText(detached_text_);
}

DateEditHost& TDateEdit::Host() const {
  if (!host_) throw std::logic_error("The date editor " + name_ + " has no window");
  return *host_;
}

std::u16string TDateEdit::Text() const { return host_ ? host_->Text() : detached_text_; }

double TDateEdit::Date() const {
  const DateCheck check = CheckDate(Text());
  // Incomplete and impossible dates both read as 0, the same as an empty editor.
  return check.status == DateCheck::Status::Valid ? check.day : 0;
}

void TDateEdit::SetDate(double day) {
  const std::u16string text = DateText(day);
  if (!host_) {
    detached_text_ = text;
    return;
  }
  // The window's text is replaced only when it differs from the new text.
  if (host_->Text() != text) host_->SetText(text);
}

EditState TDateEdit::State() const {
  EditState s;
  s.text = Host().Text();
  Host().GetSelection(&s.sel_start, &s.sel_length);
  return s;
}

void TDateEdit::Apply(const DateKeyResult& r) {
  DateEditHost& h = Host();
  const EditState before = State();
  if (r.state.text != before.text) h.SetText(r.state.text);
  // The selection is set again whenever the text was replaced, so the caret lands where the
  // editing logic put it.
  if (r.state.text != before.text || r.state.sel_start != before.sel_start || r.state.sel_length != before.sel_length)
    h.SetSelection(r.state.sel_start, r.state.sel_length);
  if (r.beep) h.Beep();
}

void TDateEdit::KeyPress(char16_t key) {
  if (key == 22) return;  // paste: the window reads the clipboard and calls Paste
  Apply(DateTypeCharacter(State(), key));
}

void TDateEdit::Paste(const std::u16string& text) { Apply(DatePaste(State(), text)); }

// Reuses the cut code 24, which blanks the selection's digits.
void TDateEdit::ClearSelection() { Apply(DateTypeCharacter(State(), 24)); }

bool TDateEdit::KeyDown(unsigned key, bool shift, bool ctrl, bool alt) {
  if (key == 0x10 || key == 0x11 || key == 0x12) return false;  // Shift, Ctrl, Alt alone
  const bool plain = !shift && !ctrl && !alt;
  // The toggle is F4 with no modifier, or Alt with Up or Down. The return value tells the window
  // the key was consumed.
  const bool toggle = (key == ui::keys::kF4 && plain) || (alt && !ctrl && (key == ui::keys::kDown || key == ui::keys::kUp));
  if (calendar_open_) {
    if (toggle || (key == ui::keys::kEscape && plain)) {
      CloseCalendar();
      return true;
    }
    if (key == ui::keys::kReturn && plain) {
      CalendarPicked(calendar_day_);
      return true;
    }
    // While the calendar is open, plain arrows and page keys move its highlighted day without
    // touching the text.
    if (plain && MoveCalendarDay(key, &calendar_day_)) {
      Host().HighlightCalendarDay(calendar_day_);
      return true;
    }
    // Any other key closes the calendar and does its usual work.
    CloseCalendar();
  } else if (toggle) {
    // With the calendar closed, Alt+Up is consumed but opens nothing.
    if (key != ui::keys::kUp) OpenCalendar();
    return true;
  }
  // Delete is handled here because it arrives as a key and not as a character.
  if (key == ui::keys::kDelete && !alt) {
    Apply(DateDeleteKey(State()));
    return true;
  }
  return false;
}

void TDateEdit::OpenCalendar() {
  const double day = Date();
  // An empty or invalid date opens the calendar on today.
  calendar_day_ = day > 0 ? day : Today();
  calendar_open_ = true;
  Host().OpenCalendar(calendar_day_);
}

void TDateEdit::CloseCalendar() {
  if (!calendar_open_) return;
  calendar_open_ = false;
  if (host_) host_->CloseCalendar();
}

void TDateEdit::ButtonClicked() {
  // Focus is taken first, so the calendar opens or closes with the editor focused.
  Host().SetFocus();
  if (calendar_open_)
    CloseCalendar();
  else
    OpenCalendar();
}

void TDateEdit::CalendarPicked(double day) {
  CloseCalendar();
  // The picked day replaces the text, and the whole date is selected.
  SetDate(day);
  Host().SetFocus();
  Host().SetSelection(0, kDateLength);
}

// The selection spans the window's actual text length, which may differ from kDateLength.
void TDateEdit::FocusArrived() { Host().SetSelection(0, static_cast<int>(Host().Text().size())); }

// Returning false keeps focus in the editor. SetFocus is called again after ShowRefusal so that
// focus is back on the editor once the message has been shown.
bool TDateEdit::FocusLeaving() {
  CloseCalendar();
  DateEditHost& h = Host();
  const std::string refusal = DateRefusal(field_, h.Text());
  if (refusal.empty()) return true;
  h.SetFocus();
  h.SetSelection(0, kDateLength);
  h.ShowRefusal(refusal);
  h.SetFocus();
  return false;
}

}  // namespace r08::forms
