// Text helpers shared by every layer: UTF-8 <-> UTF-16, case folding for names, splitting, the
// integer conversion of typed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace r08 {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Windows-1252 (the usual ANSI code page of the host) to UTF-8 and back; characters that
// Windows-1252 lacks become '?'.
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view utf8);

// Upper case for ASCII and the Latin-1 letters, as names in settings are compared.
std::string UpperName(std::string_view utf8);
bool SameName(std::string_view a, std::string_view b);

// Letter case as the database server's UPPER and LOWER change it: ASCII, Latin-1 (ã, ç, é...),
// Latin Extended-A, Greek and Cyrillic; every other character stays as it is.
char32_t UpperLetter(char32_t c);
char32_t LowerLetter(char32_t c);
std::string UpperText(std::string_view utf8);
std::string LowerText(std::string_view utf8);

// Splits at CR LF, lone CR or lone LF. A final line ending does not add an empty line.
std::vector<std::string> SplitLines(std::string_view text);

bool Contains(std::string_view text, std::string_view part);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// A value echoed into a message: at most max_chars characters, a longer text cut at a
// character boundary and ended with "…" (so a 1 MB value never makes a 1 MB message).
std::string Abbreviated(std::string_view utf8, std::size_t max_chars = 120);

// True when every byte is a blank or a control character (the empty text included).
bool IsBlank(std::string_view text);

// The platform's integer conversion: optional leading blanks, sign, decimal digits (or, with
// DecimalOrHex, "$" or "0x" and hex digits); anything else, a trailing blank included, raises
// std::runtime_error "'<text>' is not a valid integer value".
enum class IntegerDigits { DecimalOrHex, Decimal };
std::int32_t StrToInt(const std::string& text, IntegerDigits digits = IntegerDigits::DecimalOrHex);

// Splits a comma-separated text into items as a delimited-text reader does: blanks and control
// characters around an item are dropped, a blank inside ends it, "quoted" items keep commas.
std::vector<std::string> SplitItems(const std::string& text);

}  // namespace r08
