// TNumEdit's formats, parser and key filter.
#include "forms/num_edit.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace r08::forms {

// The platform's float-to-text conversion: the value's 18 significant decimal digits, rounded
// half away from zero at the wanted decimal.
std::u16string FormatFixed(long double value, int decimals, const FormatSettings& fs) {
  char buffer[64];
  // Formats the magnitude in scientific form with 18 significant digits: one before the point and
  // 17 after. The sign is added back at the end only when the rounded digits are not all zero, so
  // -0.001 with 2 decimals gives "0,00", not "-0,00".
  std::snprintf(buffer, sizeof buffer, "%.17Le", value < 0 ? -value : value);
  // buffer: d.ddddddddddddddddde[+-]x
  std::string digits;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  // For example, 1234.5 prints as "1.23450000000000000e+03", which gives the 18 digits
  // "123450000000000000" and an exponent of 3.
  int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  // Integer digits: exponent + 1 (at least one "0").
  std::string integer, fraction;
  // For 1234.5, point is 4, so integer is "1234" and fraction is the remaining 14 digits
  // "50000000000000".
  int point = exponent + 1;  // position of the decimal point within digits
  if (point <= 0) {
    integer = "0";
    // A point at or before zero needs leading zeros. For 0.05 the exponent is -2 and point is -1,
    // so fraction becomes "0" followed by the digits "5000…".
    fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    integer = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    integer = digits.substr(0, static_cast<std::size_t>(point));
    fraction = digits.substr(static_cast<std::size_t>(point));
  }
  // The fraction is padded so that the digit just after the last kept decimal always exists to
  // decide the rounding.
  if (static_cast<int>(fraction.size()) < decimals + 1) fraction.resize(static_cast<std::size_t>(decimals + 1), '0');
  // Only the first dropped digit decides, and it is taken from the magnitude, so rounding is half
  // away from zero. For 1234.5 with 0 decimals, fraction[0] is '5', so kept "1234" becomes "1235".
  bool round_up = fraction[static_cast<std::size_t>(decimals)] >= '5';
  std::string kept = integer + fraction.substr(0, static_cast<std::size_t>(decimals));
  if (round_up) {
    int i = static_cast<int>(kept.size()) - 1;
    // The carry runs leftward through trailing 9s. "999" turns into "000", and the '1' inserted
    // below gives "1000". Because int_len is worked out from kept.size(), that extra digit lands
    // in the integer part.
    for (; i >= 0; --i) {
      if (kept[static_cast<std::size_t>(i)] == '9') {
        kept[static_cast<std::size_t>(i)] = '0';
      } else {
        ++kept[static_cast<std::size_t>(i)];
        break;
      }
    }
    if (i < 0) kept.insert(kept.begin(), '1');
  }
  std::size_t int_len = kept.size() - static_cast<std::size_t>(decimals);
  std::string int_part = kept.substr(0, int_len);
  // Removes leading zeros from the integer part but keeps a single "0" when nothing else is left.
  std::size_t nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
  bool nonzero = kept.find_first_not_of('0') != std::string::npos;
  std::u16string out;
  if (value < 0 && nonzero) out += u'-';
  for (char c : int_part) out += static_cast<char16_t>(c);
  if (decimals > 0) {
    out += fs.DecimalSeparator;
    for (std::size_t i = int_len; i < kept.size(); ++i) out += static_cast<char16_t>(kept[i]);
  }
  return out;
}

std::u16string FormatNumber(long double value, int decimals, const FormatSettings& fs) {
  std::u16string fixed = FormatFixed(value, decimals, fs);
  // The sign is skipped so that separators are counted on the digits only.
  std::size_t begin = !fixed.empty() && fixed[0] == u'-' ? 1 : 0;
  std::size_t end = fixed.find(fs.DecimalSeparator);
  // With no decimals the whole text after the sign is integer digits.
  if (end == std::u16string::npos || decimals == 0) end = fixed.size();
  std::u16string out = fixed.substr(0, begin);
  std::size_t digits = end - begin;
  for (std::size_t i = 0; i < digits; ++i) {
    // A separator goes before each digit that has a multiple of three digits after it. For
    // "1234567,89" there are 7 integer digits, so separators go before i=1 and i=4, giving
    // "1.234.567,89".
    if (i > 0 && (digits - i) % 3 == 0) out += fs.ThousandSeparator;
    out += fixed[begin + i];
  }
  return out + fixed.substr(end);
}

long double TextToValue(const std::u16string& text, const FormatSettings& fs) {
  // The leading "0" lets empty text, or text such as ",5", still parse. Any character other than a
  // digit or the first decimal separator is dropped, so "1.234,5" under comma-decimal settings
  // gathers "01234.5", which is 1234.5.
  std::string acc = "0";
  bool separator = false;
  for (char16_t c : text) {
    if (c == fs.DecimalSeparator && !separator) {
      acc += '.';
      separator = true;
    } else if (c >= u'0' && c <= u'9') {
      acc += static_cast<char>(c);
    }
  }
  long double v = std::strtold(acc.c_str(), nullptr);
  // The sign is taken only from the first character. A lone "-" stays 0 rather than becoming -0.
  if (acc != "0" && !text.empty() && text[0] == u'-') v = -v;
  return v;
}

bool ValueInRange(long double value, long double min_value, long double max_value) {
  // When both bounds are zero there is no limit at all, so a range of exactly [0, 0] cannot be
  // set.
  if (max_value == 0 && min_value == 0) return true;
  return min_value <= value && value <= max_value;
}

KeyStep FilterKeyPress(const EditState& state, char16_t key, int decimals, const FormatSettings& fs) {
  // The stages below work in turn on a copy. A stage either refuses (a beep and pending 0) and
  // returns at once, or handles the key itself by editing the text and setting pending to 0, which
  // the later stages then skip.
  KeyStep step{state, key, false};
  EditState& s = step.state;
  char16_t& k = step.pending;
  auto refuse = [&] {
    step.beep = true;
    k = 0;
  };
  const int length = static_cast<int>(s.text.size());
  auto whole_selected = [&] { return s.sel_length == static_cast<int>(s.text.size()); };
  if (k == 0) return step;

  // FilterKey.
  if (k == u',' || k == u'.') k = fs.DecimalSeparator;
  // Besides digits, minus and the separators, only the control codes for copy (3), backspace (8),
  // paste (22) and cut (24) get through. A ',' or '.' has already been turned into the locale's
  // decimal separator.
  bool allowed = k == 3 || k == 8 || k == 22 || k == 24 || k == u',' || k == u'-' || k == u'.' ||
                 (k >= u'0' && k <= u'9') || k == fs.DecimalSeparator;
  if (k > 63 && k != fs.DecimalSeparator) allowed = false;
  if (!allowed) {
    refuse();
    return step;
  }
  // While the value is negative and the caret sits before the sign with nothing selected, every
  // key except '-' is refused, so nothing can be typed in front of the sign.
  if (TextToValue(s.text, fs) < 0 && s.sel_start == 0 && s.sel_length == 0 && k != u'-') {
    refuse();
    return step;
  }
  if (k == fs.DecimalSeparator && decimals == 0) {
    refuse();
    return step;
  }

  // ToggleSign.
  if (k == u'-') {
    // When the whole text is selected, '-' is passed on and replaces it. Otherwise the sign flips
    // in place and the caret moves with the text. For example, "12,50" with the caret at 2 becomes
    // "-12,50" with the caret at 3. A zero value is left as it is.
    if (!whole_selected()) {
      int caret = s.sel_start;
      long double v = TextToValue(s.text, fs);
      if (v > 0)
        s.text.insert(s.text.begin(), u'-');
      else if (v < 0)
        s.text.erase(0, 1);
      caret += static_cast<int>(s.text.size()) - length;
      if (caret < 0) caret = 0;
      s.sel_start = caret;
      s.sel_length = 0;
      k = 0;
    }
  }

  // HandleDecimalSeparator.
  if (k == fs.DecimalSeparator) {
    std::size_t at = s.text.find(fs.DecimalSeparator);
    // When a separator is already there, typing it again only moves the caret to just after it.
    if (at != std::u16string::npos && !whole_selected()) {
      s.sel_start = static_cast<int>(at) + 1;
      s.sel_length = 0;
      k = 0;
    } else if (!whole_selected()) {
      int caret = s.sel_start;
      // When there is no separator yet, the text is cut so that at most `decimals` characters
      // follow the caret, and the native control then types the separator. For example, "12345"
      // with the caret at 2 and 2 decimals becomes "1234", then "12,34".
      if (caret + decimals < static_cast<int>(s.text.size())) {
        s.text.resize(static_cast<std::size_t>(caret + decimals));
        s.sel_start = caret;
        s.sel_length = 0;
      }
    }
  }

  // LimitDecimals.
  if (k != 0 && k != 8) {
    std::size_t at = s.text.find(fs.DecimalSeparator);
    if (at != std::u16string::npos) {
      int p = static_cast<int>(at) + 1;
      int n = static_cast<int>(s.text.size());
      // Once the decimal part is full, a key typed inside it overwrites: the last character is
      // dropped so the new one fits. For example, "1,23" with the caret at 2 and the key 9 gives
      // "1,2", which is then typed into as "1,92". At the end of the text the key is refused.
      if (s.sel_start >= p && n - p >= decimals && s.sel_length == 0) {
        if (s.sel_start != n) {
          int caret = s.sel_start;
          s.text.pop_back();
          s.sel_start = caret;
        } else {
          refuse();
        }
      }
    }
  }
  return step;
}

EditState TypeCharacter(const EditState& state, char16_t key) {
  EditState s = state;
  auto erase_selection = [&] {
    // Cut removes the selection here, even though the clipboard copy is left to the platform.
    s.text.erase(static_cast<std::size_t>(s.sel_start), static_cast<std::size_t>(s.sel_length));
    s.sel_length = 0;
  };
  switch (key) {
    case 0:
    case 3:
    case 22:
      return s;
    case 24:
      erase_selection();
      return s;
    case 8:
      if (s.sel_length > 0) {
        erase_selection();
      } else if (s.sel_start > 0) {
        s.text.erase(static_cast<std::size_t>(s.sel_start - 1), 1);
        --s.sel_start;
      }
      return s;
    default:
      erase_selection();
      s.text.insert(s.text.begin() + s.sel_start, key);
      ++s.sel_start;
      return s;
  }
}

KeyResult PressKey(const EditState& state, char16_t key, int decimals, const FormatSettings& fs) {
  KeyStep step = FilterKeyPress(state, key, decimals, fs);
  return {TypeCharacter(step.state, step.pending), step.beep};
}

// ---- TNumEdit ----------------------------------------------------------------------------------

NumEditHost& TNumEdit::Host() const {
  // Only the window-bound operations go through Host(). Value and SetValue fall back to
  // detached_text_ when no window is attached.
  if (!host_) throw std::logic_error("The numeric edit " + name_ + " has no window");
  return *host_;
}

void TNumEdit::SelectAllIfFocused() {
  if (host_ && host_->Focused()) host_->SetSelection(0, static_cast<int>(host_->Text().size()));
}

long double TNumEdit::Value() const { return TextToValue(host_ ? host_->Text() : detached_text_, fs_); }

void TNumEdit::SetValue(long double v) {
  std::u16string text = FormatFixed(v, decimals_, fs_);
  if (!host_) {
    detached_text_ = text;
    return;
  }
  host_->SetText(text);
  SelectAllIfFocused();
  host_->Repaint();
}

void TNumEdit::SetDecimals(int d) {
  // The value is read under the old decimals and then written back under the new ones, so "1,25"
  // changed to 1 decimal becomes "1,3".
  long double v = Value();
  decimals_ = static_cast<unsigned char>(d);
  SetValue(v);
}

void TNumEdit::SetAlignment(ui::TextAlign a) {
  if (a == alignment_) return;
  alignment_ = a;
  if (!host_) return;
  // RecreateWindow is used so that the new alignment style takes effect in the running window.
  host_->RecreateWindow();
  SelectAllIfFocused();
}

void TNumEdit::SetShowSeparator(bool on) {
  if (on == show_separator_) return;
  show_separator_ = on;
  if (host_) host_->Repaint();
}

char16_t TNumEdit::KeyPress(char16_t key) {
  NumEditHost& h = Host();
  EditState before;
  before.text = h.Text();
  h.GetSelection(&before.sel_start, &before.sel_length);
  KeyStep step = FilterKeyPress(before, key, decimals_, fs_);
  // Only what the filter changed is written back. The returned character is typed afterwards by
  // the native control.
  if (step.state.text != before.text) h.SetText(step.state.text);
  if (step.state.text != before.text || step.state.sel_start != before.sel_start ||
      step.state.sel_length != before.sel_length)
    h.SetSelection(step.state.sel_start, step.state.sel_length);
  if (step.beep) h.Beep();
  return step.pending;
}

void TNumEdit::FocusArriving() {
  NumEditHost& h = Host();
  std::u16string text = FormatFixed(Value(), decimals_, fs_);
  if (text != h.Text()) h.SetText(text);
}

bool TNumEdit::FocusLeaving() {
  NumEditHost& h = Host();
  // When the value is out of range, the OnOutOfRange handler runs, or a beep sounds if there is
  // none. The whole text is then selected and the focus is put back.
  if (ValueInRange(Value(), MinValue, MaxValue)) {
    h.Repaint();
    return true;
  }
  if (OnOutOfRange)
    OnOutOfRange(*this);
  else
    h.Beep();
  h.SetSelection(0, static_cast<int>(h.Text().size()));
  h.SetFocus();
  return false;
}

std::u16string TNumEdit::FaceText() const {
  return show_separator_ ? FormatNumber(Value(), decimals_, fs_) : FormatFixed(Value(), decimals_, fs_);
}

int TNumEdit::FaceTextLeft(int rect_left, int rect_right, int text_width, int left_margin) const {
  switch (alignment_) {
    case ui::TextAlign::Left:
      return left_margin;
    case ui::TextAlign::Right:
      // The right edge mirrors the left margin and keeps one pixel more. Centring ignores the
      // margin.
      return rect_right - text_width - left_margin - 1;
    case ui::TextAlign::Center:
      return (rect_left + rect_right - text_width) / 2;
  }
  return left_margin;
}

unsigned TNumEdit::AlignmentStyle() const {
  switch (alignment_) {
    case ui::TextAlign::Left:
      return 0;
    case ui::TextAlign::Center:
      return 1;
    case ui::TextAlign::Right:
      return 2;
  }
  return 0;
}

}  // namespace r08::forms
