// Text helpers: UTF-8/UTF-16 conversion, Windows-1252, name comparison, line and item splitting,
// the integer conversion of typed text.
#include "platform/base/text.h"

#include <cstdint>
#include <stdexcept>

namespace r08 {
namespace {

// Decodes one code point; malformed bytes decode as U+FFFD one byte at a time.
char32_t NextCodePoint(std::string_view s, std::size_t* i) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  if (c < 0x80) {
    ++*i;
    return c;
  }
  // The lead byte's top bits give the number of continuation bytes: 110xxxxx one, 1110xxxx two,
  // 11110xxx three. Any other lead, or a sequence that would run past the end, yields U+FFFD and
  // consumes just that byte.
  int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || *i + extra >= s.size()) {
    ++*i;
    return 0xFFFD;
  }
  // 0x3F >> extra keeps the payload bits of the lead byte. For example, C3 A9 gives (0x03 << 6) |
  // 0x29 = 0xE9.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[*i + k]);
    // A byte that is not 10xxxxxx ends the sequence early. Only the lead byte is consumed, so the
    // next byte is decoded afresh.
    if ((d & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  *i += extra + 1;
  return cp;
}

// The range picks the byte count: one byte below 0x80, two below 0x800, three below 0x10000, four
// otherwise.
void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Upper-cases only ASCII and Latin-1 letters. à..þ drop 0x20 except ÷ (0xF7), and ÿ maps to Ÿ
// (U+0178), which lies outside Latin-1.
char32_t UpperCodePoint(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if ((cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) return cp - 32;
  if (cp == 0xFF) return 0x178;
  return cp;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = NextCodePoint(utf8, &i);
    // A code point above U+FFFF becomes a surrogate pair. For U+1F600, 0xF600 >> 10 = 0x3D gives
    // 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // A high surrogate followed by a low one is joined into one code point. Any surrogate outside
    // such a pair becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(&out, cp);
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    char32_t cp = c;
    // Only 0x80..0x9F differ from Latin-1, so every other byte is its own code point. The five
    // unassigned bytes become U+FFFD.
    if (c >= 0x80 && c < 0xA0) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD;
    AppendUtf8(&out, cp);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = NextCodePoint(utf8, &i);
    // ASCII and U+00A0..U+00FF keep their byte. Anything else is searched for in the 0x80..0x9F
    // table, so € U+20AC becomes 0x80. An absent character, the C1 controls and U+FFFD included,
    // becomes '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    char byte = '?';
    for (int k = 0; k < 32; ++k) {
      if (kCp1252High[k] != 0 && kCp1252High[k] == cp) byte = static_cast<char>(0x80 + k);
    }
    out.push_back(byte);
  }
  return out;
}

std::string UpperName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) AppendUtf8(&out, UpperCodePoint(NextCodePoint(utf8, &i)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  // Equal lengths are compared byte by byte with ASCII case folding. The first byte at or above
  // 0x80 hands the whole comparison to UpperName.
  if (a.size() == b.size()) {
    bool equal = true;
    for (std::size_t i = 0; i < a.size() && equal; ++i) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 0x80 || y >= 0x80) return UpperName(a) == UpperName(b);
      if (x >= 'a' && x <= 'z') x -= 32;
      if (y >= 'a' && y <= 'z') y -= 32;
      equal = x == y;
    }
    return equal;
  }
  // Upper-casing keeps the length of ASCII text: names of other lengths differ unless one of
  // them has other characters (most calls look a field up among names of other lengths).
  const auto ascii = [](std::string_view s) {
    for (char c : s) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  };
  if (ascii(a) && ascii(b)) return false;
  return UpperName(a) == UpperName(b);
}

char32_t UpperLetter(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return 'I';
  // In Latin Extended-A the capital is the even code point in 0x100..0x137 and 0x14A..0x177, and
  // the odd one in 0x139..0x148 and 0x179..0x17E. Dotless ı becomes I, and final ς becomes Σ.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 0 ? c - 1 : c;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  // Cyrillic ѐ..џ (U+0450..U+045F) sit 0x50 above their capitals, while а..я sit only 0x20 above.
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

char32_t LowerLetter(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  // İ lowers to plain i, the counterpart of ı upper-casing to I. 0x3A2 is skipped in the Greek
  // range because it holds no capital.
  if (c == 0x130) return 'i';
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

std::string UpperText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) AppendUtf8(&out, UpperLetter(NextCodePoint(utf8, &i)));
  return out;
}

std::string LowerText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) AppendUtf8(&out, LowerLetter(NextCodePoint(utf8, &i)));
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one ending: the LF is skipped so it does not add an empty line. "a\r\nb\n"
      // gives "a" and "b", while "a\n\nb" gives "a", "" and "b".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

std::string Abbreviated(std::string_view utf8, std::size_t max_chars) {
  if (max_chars == 0) return {};
  // Offset of each character start, up to the first one past the limit.
  std::size_t chars = 0, cut = utf8.size();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    // cut keeps where character number max_chars starts, so one character fewer plus the ellipsis
    // fits the limit. With 3, "abcdef" gives "ab…" and "abc" comes back whole.
    if (chars == max_chars - 1) cut = i;
    if (++chars > max_chars) return std::string(utf8.substr(0, cut)) + "\xE2\x80\xA6";  // …
  }
  return std::string(utf8);
}

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

std::int32_t StrToInt(const std::string& text, IntegerDigits digits) {
  auto fail = [&]() { return std::runtime_error("'" + text + "' is not a valid integer value"); };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before any hex prefix, so "-$10" reads as -16.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (digits == IntegerDigits::Decimal) {
    // no base prefix
  } else if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) throw fail();
  long long value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) throw fail();
    value = value * base + digit;
    // Checked after each digit, this bound keeps value far inside long long, so the next digit
    // cannot overflow it.
    if (value > 0x100000000LL) throw fail();
  }
  if (negative) value = -value;
  // Decimal text must fit a signed 32-bit value. Hex may use all 32 bits and is reinterpreted, so
  // "$FFFFFFFF" returns -1.
  if (base == 10 && (value < INT32_MIN || value > INT32_MAX)) throw fail();
  if (base == 16 && value > 0xFFFFFFFFLL) throw fail();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  auto space = [&](std::size_t p) { return p < text.size() && static_cast<unsigned char>(text[p]) <= ' '; };
  std::size_t p = 0;
  while (space(p)) ++p;
  while (p < text.size()) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < text.size()) {
        if (text[p] == '"') {
          // Inside quotes, a doubled quote stands for one quote and a single quote ends the item.
          // Without a closing quote, the item runs to the end.
          if (p + 1 < text.size() && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      while (p < text.size() && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') item += text[p++];
    }
    items.push_back(item);
    while (space(p)) ++p;
    if (p < text.size() && text[p] == ',') {
      // A comma that is the very last byte adds an empty final item, so "a," gives "a" and "".
      if (p + 1 == text.size()) items.emplace_back();
      do {
        ++p;
      } while (space(p));
    }
  }
  return items;
}

}  // namespace r08
