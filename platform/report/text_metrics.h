// Text measurement with one source of truth: the advance widths of Arial (Liberation Sans has
// the same), regular and bold, so line and page breaks are identical on every output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/report/prepared.h"

namespace r08::report {

// Width in millimetres of a UTF-8 text in the font (kerning is not applied).
double TextWidth(const std::string& text, const Font& font);
// Advance of one character in font units (UnitsPerEm() to the em); characters outside the table
// take the width of '?'.
int AdvanceUnits(char32_t cp, bool bold);
int UnitsPerEm();
// Millimetres per font unit in the font: TextWidth is the sum of the advances times this.
double UnitWidth(const Font& font);
// Decodes the code point at `at` and moves `at` past it; a malformed sequence yields U+FFFD and
// skips one byte (as the measuring does).
char32_t DecodeUtf8(std::string_view s, std::size_t& at);
// Ascent and line height in millimetres (Arial: ascent 0.905 em, descent 0.212 em).
double FontAscent(const Font& font);
double LineHeight(const Font& font);

// Where a text may break into lines. Words: at blanks. AnyCharacter: anywhere. AfterCommas: at
// blanks and after commas (lists of codes such as "103,104,1234" break between codes, never
// inside one). A piece longer than the width is cut at any character in every mode.
enum class WrapMode { Words, AnyCharacter, AfterCommas };

// Breaks a text into lines that fit the width. Line ends in the text always break.
std::vector<std::string> WrapText(const std::string& text, const Font& font, double width, WrapMode wrap);
std::vector<std::string> WrapText(const std::string& text, const Font& font, double width, bool by_words);

// The text as one line within the width: whole when it fits, else cut at its end with "…"
// (only "…", or nothing, when not even that fits).
std::string FitText(const std::string& text, const Font& font, double width);
// The same in place: a text that fits is left as it is (not copied).
void FitTextInPlace(std::string& text, const Font& font, double width);

}  // namespace r08::report
