// Text measurement with one source of truth: the advance widths of Arial (Liberation Sans has
// the same), regular and bold, so line and page breaks are identical on every output.
#pragma once

#include <string>
#include <vector>

#include "platform/report/prepared.h"

namespace r08::report {

// Width in millimetres of a UTF-8 text in the font (kerning is not applied).
double TextWidth(const std::string& text, const Font& font);
// Ascent and line height in millimetres (Arial: ascent 0.905 em, descent 0.212 em).
double FontAscent(const Font& font);
double LineHeight(const Font& font);

// Breaks a text into lines that fit the width: at blanks (a word longer than the width is cut
// at any character), or at any character when by_words is false. Line ends in the text
// always break.
std::vector<std::string> WrapText(const std::string& text, const Font& font, double width, bool by_words);

}  // namespace r08::report
