// The numeric edit: formats, TextToValue, the range check and the key filter as tables of
// keystrokes (text with the caret as "|" or a selection as "[...]", key in; text, beep out),
// and the control's focus and face logic over a fake window.
#include "forms/num_edit.h"

#include <gtest/gtest.h>

namespace r08 {
namespace {

using namespace forms;

const FormatSettings kBr{u',', u'.'};
const FormatSettings kUs{u'.', u','};

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string A(const std::u16string& s) { return std::string(s.begin(), s.end()); }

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
  if (start < 0) start = end = static_cast<int>(text.size());
  s.text = U(text);
  s.sel_start = start;
  s.sel_length = end - start;
  return s;
}

std::string Picture(const EditState& s) {
  std::string t = A(s.text);
  if (s.sel_length == 0) return t.substr(0, s.sel_start) + "|" + t.substr(s.sel_start);
  return t.substr(0, s.sel_start) + "[" + t.substr(s.sel_start, s.sel_length) + "]" +
         t.substr(s.sel_start + s.sel_length);
}

TEST(NumEditFormats, FixedAndNumber) {
  struct Case {
    long double value;
    int decimals;
    const char* fixed;
    const char* number;
  } cases[] = {
      {1234.5L, 2, "1234,50", "1.234,50"},
      {0, 2, "0,00", "0,00"},
      {-1234.5L, 2, "-1234,50", "-1.234,50"},
      {1000, 0, "1000", "1.000"},
      {999, 0, "999", "999"},
      {1234567.891L, 3, "1234567,891", "1.234.567,891"},
      {0.125L, 2, "0,13", "0,13"},
      {0.135, 2, "0,14", "0,14"},
      {-0.001L, 2, "0,00", "0,00"},
      {-0.005L, 2, "-0,01", "-0,01"},
      {999.995L, 2, "1000,00", "1.000,00"},
      {2.675, 2, "2,67", "2,67"},
      {12, 1, "12,0", "12,0"},
      {100000, 0, "100000", "100.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(A(FormatFixed(c.value, c.decimals, kBr)), c.fixed) << c.fixed;
    EXPECT_EQ(A(FormatNumber(c.value, c.decimals, kBr)), c.number) << c.number;
  }
  EXPECT_EQ(A(FormatNumber(1234.5L, 2, kUs)), "1,234.50");
}

TEST(NumEditFormats, TextToValue) {
  struct Case {
    const char* text;
    long double value;
  } cases[] = {
      {"1.234,56", 1234.56L}, {"-1.234", -1234}, {"12-3", 123},   {"", 0},     {"-", 0},     {",", 0},
      {",5", 0.5L},           {"1,2,3", 1.23L},  {"-0,5", -0.5L}, {"abc7", 7}, {"  42", 42}, {"-0", 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(TextToValue(U(c.text), kBr)), static_cast<double>(c.value)) << c.text;
  EXPECT_DOUBLE_EQ(static_cast<double>(TextToValue(U("1,234.5"), kUs)), 1234.5);
}

TEST(NumEditFormats, RangeCheck) {
  struct Case {
    long double min, max, value;
    bool passes;
  } cases[] = {
      {0, 0, -99999, true}, {0, 0, 12345, true}, {1, 10, 11, false}, {1, 10, 10, true}, {1, 10, 1, true},
      {1, 10, 0.5L, false}, {5, 0, 3, false},    {5, 0, 7, false},   {5, 0, 0, false},  {-5, 0, -1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValueInRange(c.value, c.min, c.max), c.passes)
        << "[" << (double)c.min << ", " << (double)c.max << "] " << (double)c.value;
}

struct KeyCase {
  const char* before;
  char16_t key;
  int decimals;
  const char* after;
  bool beep;
};

TEST(NumEditKeys, FilterSignSeparatorAndDecimals) {
  const KeyCase cases[] = {
      // The separator: a point becomes the comma; none with no decimals.
      {"12|", u'.', 2, "12,|", false},
      {"12|", u',', 2, "12,|", false},
      {"12|", u'.', 0, "12|", true},
      // A separator already there: the caret jumps behind it, nothing is typed.
      {"|12,50", u',', 2, "12,|50", false},
      {"1|2,50", u'.', 2, "12,|50", false},
      // No separator yet: the text is cut so that at most Decimals digits follow it.
      {"1|2345", u',', 2, "1,|23", false},
      {"123|45", u',', 2, "123,|45", false},
      {"12|", u',', 3, "12,|", false},
      // The whole text selected: the separator replaces it.
      {"[12,50]", u',', 2, ",|", false},
      {"[]", u',', 2, ",|", false},
      // A full decimal part.
      {"1,23|", u'4', 2, "1,23|", true},
      {"1,|23", u'9', 2, "1,9|2", false},
      {"1,2|3", u'9', 2, "1,29|", false},
      {"1,2|", u'9', 2, "1,29|", false},
      {"|1,23", u'9', 2, "9|1,23", false},
      {"1,[2]3", u'9', 2, "1,9|3", false},
      {"1,23|", 8, 2, "1,2|", false},
      {"1,2|3", 8, 2, "1,|3", false},
      // The sign.
      {"5|", u'-', 2, "-5|", false},
      {"|5", u'-', 2, "-|5", false},
      {"-5|", u'-', 2, "5|", false},
      {"-|5", u'-', 2, "|5", false},
      {"|-5", u'-', 2, "|5", false},
      {"0|", u'-', 2, "0|", false},
      {"|", u'-', 2, "-|", false},
      {"[5]", u'-', 2, "-|", false},
      {"[1.234,50]", u'-', 2, "-|", false},
      {"1[2]3", u'-', 2, "-1|23", false},
      // A negative value with the caret in front of its minus sign.
      {"|-5", u'7', 2, "|-5", true},
      {"|-5", 8, 2, "|-5", true},
      {"-|5", u'7', 2, "-7|5", false},
      {"[-5]", u'7', 2, "7|", false},
      // Refused characters.
      {"1|", u'a', 2, "1|", true},
      {"1|", u' ', 2, "1|", true},
      {"1|", u'+', 2, "1|", true},
      {"1|", u'@', 2, "1|", true},
      {"1|", 0xE9, 2, "1|", true},
      {"1|", 13, 2, "1|", true},
      {"1|", 0, 2, "1|", false},
      // The clipboard commands pass the filter; copy and paste leave the text to the platform,
      // cut deletes the selection; in a full decimal part they act like typed characters.
      {"1[2]", 3, 2, "1[2]", false},
      {"[12]", 24, 2, "|", false},
      {"1,23|", 22, 2, "1,23|", true},
      {"1,|23", 3, 2, "1,|2", false},
  };
  for (const KeyCase& c : cases) {
    KeyResult r = PressKey(Parse(c.before), c.key, c.decimals, kBr);
    EXPECT_EQ(Picture(r.state), Picture(Parse(c.after)))
        << "\"" << c.before << "\" + key " << static_cast<int>(c.key) << " with " << c.decimals << " decimals";
    EXPECT_EQ(r.beep, c.beep) << "\"" << c.before << "\" + key " << static_cast<int>(c.key);
  }
}

TEST(NumEditKeys, TypingANumberKeyByKey) {
  EditState s = Parse("[0,00]");
  bool beeped = false;
  for (char16_t k : std::u16string(u"1234.567-")) {
    KeyResult r = PressKey(s, k, 2, kBr);
    beeped = beeped || r.beep;
    s = r.state;
  }
  EXPECT_EQ(A(s.text), "-1234,56");
  EXPECT_TRUE(beeped) << "the third decimal was refused";
}

// ---- TNumEdit over a fake window ---------------------------------------------------------------

class FakeEdit : public NumEditHost {
 public:
  std::u16string Text() override { return state.text; }
  void SetText(const std::u16string& t) override {
    state.text = t;
    state.sel_start = 0;
    state.sel_length = 0;
  }
  void GetSelection(int* start, int* length) override {
    *start = state.sel_start;
    *length = state.sel_length;
  }
  void SetSelection(int start, int length) override {
    state.sel_start = start;
    state.sel_length = length;
  }
  bool Focused() override { return focused; }
  void SetFocus() override { focus_kept = true; }
  void Beep() override { ++beeps; }
  void Repaint() override { ++repaints; }
  void RecreateWindow() override { ++recreated; }
  EditState state;
  bool focused = false, focus_kept = false;
  int beeps = 0, repaints = 0, recreated = 0;
};

TEST(NumEditControl, FocusFaceAndRange) {
  FakeEdit edit;
  TNumEdit n("NumEdit1", kBr);
  n.AttachHost(&edit);
  EXPECT_DOUBLE_EQ(static_cast<double>(n.Value()), 0);
  EXPECT_EQ(A(n.FaceText()), "0,00") << "an empty text shows the formatted 0";
  n.SetValue(1234.5L);
  EXPECT_EQ(A(edit.state.text), "1234,50");
  EXPECT_EQ(A(n.FaceText()), "1.234,50");
  n.SetShowSeparator(false);
  EXPECT_EQ(A(n.FaceText()), "1234,50");
  n.SetShowSeparator(true);
  // The face text keeps what was typed; focus arriving puts the text in fixed format.
  edit.state = Parse("1.234,5");
  n.FocusArriving();
  EXPECT_EQ(A(edit.state.text), "1234,50");
  // Range: MinValue 1, MaxValue 10 with 11 typed.
  n.MinValue = 1;
  n.MaxValue = 10;
  edit.state = Parse("11");
  int out_of_range = 0;
  n.OnOutOfRange = [&](TNumEdit& sender) {
    EXPECT_EQ(&sender, &n);
    ++out_of_range;
  };
  EXPECT_FALSE(n.FocusLeaving());
  EXPECT_EQ(out_of_range, 1);
  EXPECT_TRUE(edit.focus_kept);
  EXPECT_EQ(Picture(edit.state), "[11]");
  EXPECT_EQ(A(edit.state.text), "11") << "the text is not rewritten";
  n.OnOutOfRange = nullptr;
  EXPECT_FALSE(n.FocusLeaving());
  EXPECT_EQ(edit.beeps, 1) << "no OnOutOfRange: the default beep";
  edit.state = Parse("7");
  EXPECT_TRUE(n.FocusLeaving());
  // Decimals rewrite the text.
  n.SetDecimals(0);
  EXPECT_EQ(A(edit.state.text), "7");
  EXPECT_EQ(A(n.FaceText()), "7");
  n.SetAlignment(ui::TextAlign::Right);
  EXPECT_EQ(edit.recreated, 0) << "unchanged alignment: no new window";
  n.SetAlignment(ui::TextAlign::Center);
  EXPECT_EQ(edit.recreated, 1);
  EXPECT_EQ(n.AlignmentStyle(), 1u);
}

TEST(NumEditControl, FacePosition) {
  struct Case {
    ui::TextAlign align;
    int left;
  } cases[] = {{ui::TextAlign::Left, 2}, {ui::TextAlign::Right, 100 - 30 - 2 - 1}, {ui::TextAlign::Center, 35}};
  for (const Case& c : cases) {
    TNumEdit n("n", kBr);
    n.SetAlignment(c.align);
    EXPECT_EQ(n.FaceTextLeft(0, 100, 30, 2), c.left);
  }
}

TEST(NumEditControl, KeyPressChangesTheWindowAndPassesThePendingCharacter) {
  FakeEdit edit;
  TNumEdit n("n", kBr);
  n.AttachHost(&edit);
  edit.state = Parse("1|2345");
  EXPECT_EQ(n.KeyPress(u'.'), u',');
  EXPECT_EQ(Picture(edit.state), "1|23");
  edit.state = Parse("1,23|");
  EXPECT_EQ(n.KeyPress(u'4'), 0);
  EXPECT_EQ(edit.beeps, 1);
}

}  // namespace
}  // namespace r08
