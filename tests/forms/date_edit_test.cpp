// The masked date editor: the key filter as tables of keystrokes (text with the caret as "|" or a
// selection as "[...]", keys in; text, beep out), the check of a typed date, the calendar's keys,
// and the control's drop-down and focus logic over a recording window.
#include "forms/date_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/datetime.h"

namespace r08 {
namespace {

using namespace forms;

// U widens each char into a char16_t and A narrows each one back by truncation, so a text survives
// the round trip only if it is ASCII, as every picture, key string and mask in these tables is.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string A(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}

// "12|3" is caret 2; "1[23]" selects "23"; no marker: caret at the end.
EditState Parse(const std::string& picture) {
  EditState s;
  std::string text;
  int start = -1, end = -1;
  for (char c : picture) {
    if (c == '|')
      start = end = static_cast<int>(text.size());
    else if (c == '[')
      start = static_cast<int>(text.size());
    else if (c == ']')
      end = static_cast<int>(text.size());
    else
      text += c;
  }
  // Neither '|' nor '[' was seen, so the caret goes after the last character with nothing
  // selected.
  if (start < 0) start = end = static_cast<int>(text.size());
  s.text = U(text);
  s.sel_start = start;
  s.sel_length = end - start;
  return s;
}

// Parse in reverse, so that results compare as plain strings: a zero length draws "|" at
// sel_start, otherwise brackets go around the selected span; text "20/11/2026" with sel_start 10
// and length 0 gives "20/11/2026|".
std::string Picture(const EditState& s) {
  std::string t = A(s.text);
  if (s.sel_length == 0) return t.substr(0, s.sel_start) + "|" + t.substr(s.sel_start);
  return t.substr(0, s.sel_start) + "[" + t.substr(s.sel_start, s.sel_length) + "]" +
         t.substr(s.sel_start + s.sel_length);
}

// Only day, month and year are set before encoding, so the tables can name days without writing
// out their serial numbers.
double Day(int d, int m, int y) {
  CivilTime t;
  t.day = d;
  t.month = m;
  t.year = y;
  return EncodeDateTime(t);
}

// Keys: characters typed as they are; "<" is Backspace, ">" the Delete key, "^X" cut.
DateKeyResult Press(EditState s, const std::string& keys) {
  // Each key is applied to the state the previous key left. The beep is sticky: one refused key
  // makes the whole run report a beep.
  DateKeyResult r{s, false};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    DateKeyResult step;
    // Backspace reaches the filter as character 8 and cut as character 24. The Delete key is not a
    // character, so it goes through DateDeleteKey instead.
    if (keys[i] == '<') {
      step = DateTypeCharacter(r.state, 8);
    } else if (keys[i] == '>') {
      step = DateDeleteKey(r.state);
    } else if (keys[i] == '^' && i + 1 < keys.size() && keys[i + 1] == 'X') {
      step = DateTypeCharacter(r.state, 24);
      ++i;
    } else {
      step = DateTypeCharacter(r.state, static_cast<char16_t>(keys[i]));
    }
    r.state = step.state;
    r.beep = r.beep || step.beep;
  }
  return r;
}

TEST(DateEditKeys, DigitsFillDayMonthAndYearOverTheSeparators) {
  struct Case {
    const char* before;
    const char* keys;
    const char* after;
    bool beep;
  } cases[] = {
      // After Tab the whole text is selected: the digits replace it, field after field.
      {"[__/__/____]", "20112026", "20/11/2026|", false},
      {"[14/12/2026]", "20112026", "20/11/2026|", false},
      {"[14/12/2026]", "20", "20/|__/____", false},
      {"|__/__/____", "2011", "20/11/|____", false},
      // The caret before a separator: the digit goes after it.
      {"20|/11/2026", "3", "20/3|1/2026", false},
      {"20/11/|____", "2026", "20/11/2026|", false},
      // A separator ends the day or month; a lone digit becomes "0d".
      {"|__/__/____", "5/3/2026", "05/03/2026|", false},
      {"|__/__/____", "05/03/2026", "05/03/2026|", false},
      {"|__/__/____", "5.3-2026", "05/03/2026|", false},
      // Backspace and Delete blank digits and keep the mask.
      {"20/11/2026|", "<", "20/11/202|_", false},
      {"20/11/|2026", "<", "20/1|_/2026", false},
      {"20/11/2026|", "<<<<<<", "20/|__/____", false},
      {"20/|11/2026", ">", "20/|_1/2026", false},
      {"20|/11/2026", ">", "20/|_1/2026", false},
      {"2[0/11]/2026", "<", "2|_/__/2026", false},
      {"2[0/11]/2026", ">", "2|_/__/2026", false},
      {"2[0/11]/2026", "^X", "2|_/__/2026", false},
      {"[14/12/2026]", ">", "|__/__/____", false},
      {"[14/12/2026]", "<", "|__/__/____", false},
      {"|__/__/____", "<", "|__/__/____", false},
      // Refused: no room after the year, letters, blanks.
      {"20/11/2026|", "1", "20/11/2026|", true},
      {"|__/__/____", "a", "|__/__/____", true},
      {"14|/12/2026", " ", "14|/12/2026", true},
      // Enter, Tab and Esc are the window's: no beep, nothing changed.
      {"14|/12/2026", "\r\t\x1b", "14|/12/2026", false},
      // A text that is not the mask is made the mask, its digits kept.
      {"|", "1", "1|_/__/____", false},
      {"14122026", "<", "14/12/202|_", false},
  };
  // Each message names the starting picture and the keys, so a failing row can be found in the
  // table.
  for (const Case& c : cases) {
    DateKeyResult r = Press(Parse(c.before), c.keys);
    EXPECT_EQ(Picture(r.state), c.after) << c.before << " + " << c.keys;
    EXPECT_EQ(r.beep, c.beep) << c.before << " + " << c.keys;
  }
}

// A pasted text acts as its digits and separators typed in turn. Dots count as separators, blanks
// around the date are dropped, and a text with no digits leaves the editor as it was.
TEST(DateEditKeys, PasteTypesTheDigitsAndSeparators) {
  struct Case {
    const char* before;
    const char* pasted;
    const char* after;
  } cases[] = {
      {"[14/12/2026]", "31.02.2026", "31/02/2026|"},
      {"[14/12/2026]", " 1/2/2027 ", "01/02/2027|"},
      {"|__/__/____", "20112026", "20/11/2026|"},
      {"|__/__/____", "abc", "|__/__/____"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Picture(DatePaste(Parse(c.before), U(c.pasted)).state), c.after) << c.pasted;
}

// A day is returned only for Valid; every other status gives 0. The month length depends on the
// year: 29/02 passes in 2024 and is refused in 2026. A bad month is reported before the day, so
// "00/13/2026" names the month. Only Impossible carries a reason.
TEST(DateEditCheck, EmptyDateIncompleteOrImpossibleNeverCorrected) {
  using S = DateCheck::Status;
  struct Case {
    const char* text;
    S status;
    double day;
    const char* reason;
  } cases[] = {
      {"__/__/____", S::Empty, 0, ""},
      {"14/12/2026", S::Valid, 46370, ""},
      {"29/02/2024", S::Valid, Day(29, 2, 2024), ""},
      {"31/12/9999", S::Valid, Day(31, 12, 9999), ""},
      {"01/01/1900", S::Valid, 2, ""},
      {"2_/11/2026", S::Incomplete, 0, ""},
      {"20/11/26__", S::Incomplete, 0, ""},
      {"31/02/2026", S::Impossible, 0, "o dia vai de 01 a 28 em fevereiro de 2026"},
      {"29/02/2026", S::Impossible, 0, "o dia vai de 01 a 28 em fevereiro de 2026"},
      {"31/04/2026", S::Impossible, 0, "o dia vai de 01 a 30 em abril de 2026"},
      {"00/01/2026", S::Impossible, 0, "o dia vai de 01 a 31 em janeiro de 2026"},
      {"00/13/2026", S::Impossible, 0, "o mês vai de 01 a 12"},
      {"15/00/2026", S::Impossible, 0, "o mês vai de 01 a 12"},
      {"01/01/1899", S::Impossible, 0, "o ano vai de 1900 a 9999"},
  };
  // The day is a double compared with EXPECT_EQ, so the encoded serial must match exactly.
  for (const Case& c : cases) {
    const DateCheck check = CheckDate(U(c.text));
    EXPECT_EQ(check.status, c.status) << c.text;
    EXPECT_EQ(check.day, c.day) << c.text;
    EXPECT_EQ(check.reason, c.reason) << c.text;
  }
}

// An impossible date puts the reason from CheckDate in parentheses, and an incomplete one gets its
// own sentence with the expected format. Empty and valid texts give an empty string, which the
// leaving test relies on to stay silent.
TEST(DateEditCheck, RefusalNamesTheFieldAndTheText) {
  EXPECT_EQ(DateRefusal("Data do Abate", u"31/02/2026"),
            "Data do Abate: 31/02/2026 não é uma data válida (o dia vai de 01 a 28 em fevereiro de 2026).");
  EXPECT_EQ(DateRefusal("Data do Abate", u"00/13/2026"),
            "Data do Abate: 00/13/2026 não é uma data válida (o mês vai de 01 a 12).");
  EXPECT_EQ(DateRefusal("Data do Abate", u"2_/11/____"),
            "Data do Abate: a data 2_/11/____ está incompleta. Informe dia, mês e ano (dd/mm/aaaa) ou apague a data.");
  EXPECT_EQ(DateRefusal("Data do Abate", u"__/__/____"), "");
  EXPECT_EQ(DateRefusal("Data do Abate", u"14/12/2026"), "");
}

// The fractional part, the time of day, is ignored: 46370.75 shows the same day as 46370. A zero
// day shows the blank mask.
TEST(DateEditCheck, DateTextOfADayAndOfNone) {
  EXPECT_EQ(DateText(46370), u"14/12/2026");
  EXPECT_EQ(DateText(46370.75), u"14/12/2026");
  EXPECT_EQ(DateText(0), u"__/__/____");
  // DateMask drops the separators and pours the digits 1,2,2,0,2,6 into the slots in order. So
  // "1/2/2026" becomes "12/20/26__", not a padded 01/02.
  EXPECT_EQ(DateMask(u"1/2/2026"), u"12/20/26__");  // digits only, in order
}

// Left and Right move one day, and Up and Down move one week. Down from 28/12/2026 crosses into
// the next year at 04/01/2027. Page Up and Page Down move a month and clamp to that month's last
// day: 31/01/2026 becomes 28/02/2026, and 31/03/2024 becomes the leap day 29/02/2024.
TEST(DateEditCalendar, KeysMoveTheHighlightedDay) {
  struct Case {
    double from;
    unsigned key;
    double to;
  } cases[] = {
      {Day(14, 12, 2026), 0x25, Day(13, 12, 2026)},  // Left
      {Day(14, 12, 2026), 0x27, Day(15, 12, 2026)},  // Right
      {Day(14, 12, 2026), 0x26, Day(7, 12, 2026)},   // Up
      {Day(28, 12, 2026), 0x28, Day(4, 1, 2027)},    // Down
      {Day(14, 12, 2026), 0x22, Day(14, 1, 2027)},   // Page Down
      {Day(31, 1, 2026), 0x22, Day(28, 2, 2026)},
      {Day(31, 3, 2024), 0x21, Day(29, 2, 2024)},    // Page Up
      {Day(15, 1, 2026), 0x21, Day(15, 12, 2025)},
  };
  for (const Case& c : cases) {
    double day = c.from;
    EXPECT_TRUE(MoveCalendarDay(c.key, &day)) << c.key;
    EXPECT_EQ(day, c.to) << FormatDate(c.from) << " key " << c.key;
  }
  // A key the calendar does not handle, such as Enter, returns false and leaves the day untouched.
  double day = Day(1, 1, 2026);
  EXPECT_FALSE(MoveCalendarDay(0x0D, &day));
  EXPECT_EQ(day, Day(1, 1, 2026));
}

// The editor's window as the logic sees it: text, selection, focus, the calendar, messages.
class FakeDateWindow : public DateEditHost {
 public:
  std::u16string text;
  int start = 0, length = 0;
  bool calendar = false;
  double calendar_day = 0;
  // Focus, beep, refusal, opening and closing are recorded in call order. Highlighting is not
  // recorded, only held in calendar_day.
  std::vector<std::string> log;

  std::u16string Text() override { return text; }
  // Like an edit control, this fake puts the caret after the new text with nothing selected. So
  // any selection a test checks later was set by the editor itself.
  void SetText(const std::u16string& t) override {
    text = t;
    start = static_cast<int>(t.size());
    length = 0;
  }
  void GetSelection(int* s, int* l) override {
    *s = start;
    *l = length;
  }
  void SetSelection(int s, int l) override {
    start = s;
    length = l;
  }
  void SetFocus() override { log.push_back("focus"); }
  void Beep() override { log.push_back("beep"); }
  void ShowRefusal(const std::string& message) override { log.push_back("refused: " + message); }
  void OpenCalendar(double day) override {
    calendar = true;
    calendar_day = day;
    log.push_back("open " + FormatDate(day));
  }
  void HighlightCalendarDay(double day) override { calendar_day = day; }
  void CloseCalendar() override {
    calendar = false;
    log.push_back("close");
  }
};

// Windows virtual-key codes, the same values the calendar test uses.
constexpr unsigned kF4 = 0x73, kDown = 0x28, kUp = 0x26, kRight = 0x27, kReturn = 0x0D, kEscape = 0x1B, kTab = 0x09,
                   kDelete = 0x2E;

struct DateEditFixture : ::testing::Test {
  FakeDateWindow window;
  // The second argument is the caption that DateRefusal puts at the head of each message.
  TDateEdit edit{"cxDateEditDataAbate", "Data do Abate"};
  void SetUp() override {
    // Today is pinned to 17/12/2026, so calendars that open on today are predictable. Alt+Down
    // followed by Down lands on 24/12/2026.
    edit.Today = [] { return Day(17, 12, 2026); };
    edit.AttachHost(&window);
  }
};

// Attaching the host already writes the blank mask. SetText leaves the caret at the end, where
// typing would beep, so the digits can only fill the mask because FocusArrived moved the
// selection. Date stays 0 through seven digits and becomes the day with the eighth.
TEST_F(DateEditFixture, StartsEmptyAndGivesNoDateUntilAWholeOne) {
  EXPECT_EQ(window.text, u"__/__/____");
  EXPECT_EQ(edit.Date(), 0);
  edit.FocusArrived();
  for (char16_t c : std::u16string(u"2011202")) edit.KeyPress(c);
  EXPECT_EQ(edit.Date(), 0);
  edit.KeyPress(u'6');
  EXPECT_EQ(window.text, u"20/11/2026");
  EXPECT_EQ(edit.Date(), Day(20, 11, 2026));
  edit.SetDate(0);
  EXPECT_EQ(window.text, u"__/__/____");
}

TEST_F(DateEditFixture, CalendarOpensOnF4AndAltDownMovesAndTakesTheDay) {
  struct Case {
    const char* text;
    std::vector<std::pair<unsigned, bool>> keys;  // key, Alt held
    const char* after;
    bool open;
  } cases[] = {
      // F4 on a date: the calendar on that day; Right twice and Enter take 16/12.
      {"14/12/2026", {{kF4, false}, {kRight, false}, {kRight, false}, {kReturn, false}}, "16/12/2026", false},
      // Alt+Down on an empty editor: today; Down a week, Enter.
      {"__/__/____", {{kDown, true}, {kDown, false}, {kReturn, false}}, "24/12/2026", false},
      // Esc, F4 and Alt+Up close without taking the day.
      {"14/12/2026", {{kF4, false}, {kRight, false}, {0x1B, false}}, "14/12/2026", false},
      {"14/12/2026", {{kDown, true}, {kRight, false}, {kF4, false}}, "14/12/2026", false},
      {"14/12/2026", {{kF4, false}, {kRight, false}, {kUp, true}}, "14/12/2026", false},
      // An impossible text opens on today and stays as typed until a day is taken.
      {"31/02/2026", {{kF4, false}}, "31/02/2026", true},
      // Alt+Up on a closed calendar does nothing.
      {"14/12/2026", {{kUp, true}}, "14/12/2026", false},
  };
  // Each row writes the text straight into the window and closes any calendar first, so no row
  // inherits state from the one before. Every key in these rows must be reported as handled.
  for (const Case& c : cases) {
    window.text = U(c.text);
    edit.CloseCalendar();
    for (auto [key, alt] : c.keys) EXPECT_TRUE(edit.KeyDown(key, false, false, alt)) << c.text << " key " << key;
    EXPECT_EQ(A(window.text), c.after) << c.text;
    EXPECT_EQ(edit.CalendarOpen(), c.open) << c.text;
    EXPECT_EQ(window.calendar, c.open) << c.text;
  }
  // An impossible text gives the calendar no day of its own, so it opens on the pinned today.
  window.text = u"31/02/2026";
  edit.CloseCalendar();
  edit.KeyDown(kF4, false, false, false);
  EXPECT_EQ(window.calendar_day, Day(17, 12, 2026));
}

TEST_F(DateEditFixture, TabAndTypingCloseTheCalendarAndDoTheirUsualWork) {
  window.text = u"14/12/2026";
  edit.KeyDown(kF4, false, false, false);
  // KeyDown returns false for keys it leaves to the window's normal handling. Shift alone does
  // that and keeps the calendar open, while Tab and a typed digit do it and close the calendar.
  EXPECT_FALSE(edit.KeyDown(0x10, true, false, false));  // Shift alone keeps it open
  EXPECT_TRUE(edit.CalendarOpen());
  EXPECT_FALSE(edit.KeyDown(kTab, false, false, false));
  EXPECT_FALSE(edit.CalendarOpen());
  edit.KeyDown(kF4, false, false, false);
  EXPECT_FALSE(edit.KeyDown('1', false, false, false));
  EXPECT_FALSE(edit.CalendarOpen());
}

TEST_F(DateEditFixture, ButtonTogglesAndAPickedDayIsTakenWhole) {
  window.text = u"14/12/2026";
  // The button opens the calendar on the day already typed.
  edit.ButtonClicked();
  EXPECT_TRUE(window.calendar);
  EXPECT_EQ(window.calendar_day, Day(14, 12, 2026));
  edit.CalendarPicked(Day(3, 1, 2027));
  EXPECT_FALSE(window.calendar);
  EXPECT_EQ(window.text, u"03/01/2027");
  // A picked day replaces the whole text and selects all 10 characters, so the next digits
  // overwrite it.
  EXPECT_EQ(window.length, 10);  // selected, as after Tab
  // The button toggles: the first click opens the calendar and the second closes it.
  edit.ButtonClicked();
  edit.ButtonClicked();
  EXPECT_FALSE(window.calendar);
}

TEST_F(DateEditFixture, DeleteKeyBlanksAndKeepsTheMask) {
  window.text = u"14/12/2026";
  window.start = 0;
  window.length = 10;
  // With the whole text selected, Delete blanks every digit but keeps the separators, and the date
  // goes back to 0.
  EXPECT_TRUE(edit.KeyDown(kDelete, false, false, false));
  EXPECT_EQ(window.text, u"__/__/____");
  EXPECT_EQ(edit.Date(), 0);
}

TEST_F(DateEditFixture, LeavingRefusesAnImpossibleOrIncompleteDateAndKeepsIt) {
  struct Case {
    const char* text;
    bool leaves;
  } cases[] = {{"14/12/2026", true}, {"__/__/____", true}, {"31/02/2026", false}, {"00/13/2026", false},
               {"2_/11/____", false}};
  for (const Case& c : cases) {
    window.text = U(c.text);
    // The caret starts at 3, so a refused leave shows its own selection of 0 and 10 rather than
    // the one set here.
    window.start = 3;
    window.length = 0;
    window.log.clear();
    // F4 opens the calendar first, so closing it on leave can be seen in the log, which is then
    // cleared to hold only what leaving does.
    edit.KeyDown(kF4, false, false, false);
    window.log.clear();
    EXPECT_EQ(edit.FocusLeaving(), c.leaves) << c.text;
    EXPECT_FALSE(window.calendar) << c.text;
    EXPECT_EQ(A(window.text), c.text);  // never corrected
    if (c.leaves) {
      EXPECT_EQ(window.log, (std::vector<std::string>{"close"})) << c.text;
    } else {
      // A refused leave closes the calendar, takes the focus back, shows the refusal and takes the
      // focus again, in that order. The text is left exactly as typed and fully selected.
      ASSERT_EQ(window.log.size(), 4u) << c.text;
      EXPECT_EQ(window.log[0], "close");
      EXPECT_EQ(window.log[1], "focus");
      EXPECT_EQ(window.log[2], "refused: " + DateRefusal("Data do Abate", U(c.text)));
      EXPECT_EQ(window.log[3], "focus");
      EXPECT_EQ(window.start, 0);
      EXPECT_EQ(window.length, 10);
    }
  }
}

}  // namespace
}  // namespace r08
