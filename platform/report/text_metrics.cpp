// Text measurement and line breaking from the built-in advance widths of Arial (regular and bold),
// so every renderer and the paginator agree on where lines and pages break.
#include "platform/report/text_metrics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace r08::report {
namespace {

struct GlyphWidths {
  char32_t code;
  std::uint16_t regular;
  std::uint16_t bold;
};

#include "platform/report/arial_widths.inc"

constexpr char32_t kReplacement = 0xFFFD;

// Direct lookup for U+0000..U+00FF (0 = not in the table); the Windows-1252 extras above it are
// found by binary search in kArialWidths.
struct Latin1Widths {
  std::array<std::uint16_t, 256> regular{};
  std::array<std::uint16_t, 256> bold{};
};

constexpr Latin1Widths MakeLatin1Widths() {
  Latin1Widths t;
  for (const GlyphWidths& g : kArialWidths) {
    if (g.code < 256) {
      t.regular[g.code] = g.regular;
      t.bold[g.code] = g.bold;
    }
  }
  return t;
}

constexpr Latin1Widths kLatin1 = MakeLatin1Widths();
constexpr int kQuestionRegular = kLatin1.regular['?'];
constexpr int kQuestionBold = kLatin1.bold['?'];
static_assert(kQuestionRegular > 0 && kQuestionBold > 0);

// Advance in font units; characters outside the table take the width of '?'.
int Advance(char32_t cp, bool bold) {
  if (cp < 256) {
    const int w = bold ? kLatin1.bold[cp] : kLatin1.regular[cp];
    if (w > 0) return w;
  } else {
    const auto* end = std::end(kArialWidths);
    const auto* it = std::lower_bound(std::begin(kArialWidths), end, cp,
                                      [](const GlyphWidths& g, char32_t c) { return g.code < c; });
    if (it != end && it->code == cp) return bold ? it->bold : it->regular;
  }
  return bold ? kQuestionBold : kQuestionRegular;
}

// Decodes the code point at `at` and moves `at` past it; a malformed sequence yields U+FFFD and
// skips one byte, so measuring never stops on bad input.
char32_t NextCodePoint(std::string_view s, std::size_t& at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) {
    ++at;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++at;
    return kReplacement;
  }
  if (at + extra >= s.size()) {  // sequence cut short
    ++at;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Millimetres per font unit.
double UnitMm(const Font& font) { return font.size_pt * 25.4 / 72.0 / kUnitsPerEm; }

bool IsBlank(char32_t cp) { return cp == ' '; }

// One character of a paragraph: its bytes in the text and its advance.
struct Glyph {
  std::size_t begin, end;
  char32_t cp;
  int advance;
};

// Greedy line filling for one paragraph (a text without line ends). Widths are compared in font
// units; blanks at the end of a line never count and are left out of the line.
class ParagraphWrapper {
 public:
  ParagraphWrapper(std::string_view text, bool bold, double max_units, std::vector<std::string>& out)
      : text_(text), max_units_(max_units), out_(out) {
    glyphs_.reserve(text.size());  // a character a byte at most
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t begin = at;
      const char32_t cp = NextCodePoint(text, at);
      glyphs_.push_back({begin, at, cp, Advance(cp, bold)});
    }
  }

  void ByCharacters() {
    for (std::size_t i = 0; i < glyphs_.size(); ++i) PlaceCharacter(i);
    Flush();
  }

  // Pieces end at blanks and, with after_commas, right after a comma.
  void ByWords(bool after_commas = false) {
    std::size_t i = 0;
    while (i < glyphs_.size()) {
      const std::size_t blanks_begin = i;
      long blanks = 0;
      while (i < glyphs_.size() && IsBlank(glyphs_[i].cp)) blanks += glyphs_[i++].advance;
      const std::size_t word_begin = i;
      long word = 0;
      while (i < glyphs_.size() && !IsBlank(glyphs_[i].cp)) {
        const bool comma = glyphs_[i].cp == ',';
        word += glyphs_[i++].advance;
        if (comma && after_commas) break;
      }
      if (word_begin == i) break;  // only blanks left: they trail the last line
      if (has_content_) {
        if (Fits(width_ + pending_ + blanks + word)) {
          Append(blanks_begin, i, blanks + word, false);
          continue;
        }
        Flush();
      } else if (Fits(blanks + word)) {
        // Only the paragraph's first word gets here: blanks before it are kept as its indent.
        Append(blanks_begin, i, blanks + word, true);
        continue;
      }
      Reset();
      if (Fits(word)) {
        Append(word_begin, i, word, true);
      } else {
        for (std::size_t k = word_begin; k < i; ++k) PlaceCharacter(k);
      }
    }
    Flush();
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  bool Fits(long units) const { return units <= max_units_; }

  // Adds glyphs [from, to) to the line; `width` is the line's new width when `replace` is set,
  // else what the blanks and word add to it.
  void Append(std::size_t from, std::size_t to, long width, bool replace) {
    if (start_ == kNone) start_ = from;
    end_ = to;
    width_ = replace ? width : width_ + pending_ + width;
    pending_ = 0;
    has_content_ = true;
  }

  void PlaceCharacter(std::size_t i) {
    const Glyph& g = glyphs_[i];
    if (IsBlank(g.cp)) {
      // A blank costs nothing until something follows it on the same line.
      if (has_content_ || out_.size() == first_line_) {
        if (start_ == kNone) start_ = i;
        end_ = i + 1;
        pending_ += g.advance;
      }
      return;
    }
    if (has_content_ && !Fits(width_ + pending_ + g.advance)) Flush();
    if (!has_content_ && !Fits(pending_ + g.advance)) Reset();  // drop an indent that leaves no room
    if (start_ == kNone) start_ = i;
    end_ = i + 1;
    width_ += pending_ + g.advance;
    pending_ = 0;
    has_content_ = true;
  }

  // Ends the current line (also an empty one), without its trailing blanks.
  void Flush() {
    std::size_t last = end_;
    if (start_ == kNone) {
      out_.emplace_back();
    } else {
      while (last > start_ && IsBlank(glyphs_[last - 1].cp)) --last;
      out_.emplace_back(
          text_.substr(glyphs_[start_].begin, last == start_ ? 0 : glyphs_[last - 1].end - glyphs_[start_].begin));
    }
    Reset();
  }

  void Reset() {
    start_ = end_ = kNone;
    width_ = pending_ = 0;
    has_content_ = false;
  }

  std::string_view text_;
  double max_units_;
  std::vector<std::string>& out_;
  std::size_t first_line_ = out_.size();  // lines before this paragraph
  std::vector<Glyph> glyphs_;
  std::size_t start_ = kNone, end_ = kNone;  // glyphs of the current line
  long width_ = 0;                           // up to its last non-blank
  long pending_ = 0;                         // blanks after that
  bool has_content_ = false;
};

}  // namespace

double TextWidth(const std::string& text, const Font& font) {
  // Most texts are plain ASCII: those bytes are looked up straight in the table, the rest decoded.
  const std::array<std::uint16_t, 256>& latin1 = font.bold ? kLatin1.bold : kLatin1.regular;
  const int question = font.bold ? kQuestionBold : kQuestionRegular;
  long units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      const int w = latin1[byte];
      units += w > 0 ? w : question;
      ++at;
    } else {
      units += Advance(NextCodePoint(text, at), font.bold);
    }
  }
  return static_cast<double>(units) * UnitMm(font);
}

int AdvanceUnits(char32_t cp, bool bold) { return Advance(cp, bold); }

int UnitsPerEm() { return kUnitsPerEm; }

double UnitWidth(const Font& font) { return UnitMm(font); }

char32_t DecodeUtf8(std::string_view s, std::size_t& at) { return NextCodePoint(s, at); }

double FontAscent(const Font& font) { return kAscentUnits * UnitMm(font); }

double LineHeight(const Font& font) { return (kAscentUnits + kDescentUnits) * UnitMm(font); }

// A line end at the very end of the text adds no empty line (as SplitLines in platform/base).
std::vector<std::string> WrapText(const std::string& text, const Font& font, double width, bool by_words) {
  return WrapText(text, font, width, by_words ? WrapMode::Words : WrapMode::AnyCharacter);
}

// A text over its box by less than this (a rounding in the design) prints whole.
constexpr double kFitSlack = 0.05;

void FitTextInPlace(std::string& text, const Font& font, double width) {
  if (TextWidth(text, font) <= width + kFitSlack) return;
  text = FitText(text, font, width);
}

std::string FitText(const std::string& text, const Font& font, double width) {
  constexpr double slack = kFitSlack;
  if (TextWidth(text, font) <= width + slack) return text;
  static const std::string kEllipsis = "\u2026";
  const double room = width - TextWidth(kEllipsis, font) + slack;
  if (room < 0) return {};
  std::size_t keep = 0;
  double used = 0;
  for (std::size_t at = 0; at < text.size();) {
    const double w = static_cast<double>(Advance(NextCodePoint(text, at), font.bold)) * UnitMm(font);
    if (used + w > room) break;
    used += w;
    keep = at;
  }
  // No blank left dangling before the ellipsis.
  while (keep > 0 && text[keep - 1] == ' ') --keep;
  return text.substr(0, keep) + kEllipsis;
}

std::vector<std::string> WrapText(const std::string& text, const Font& font, double width, WrapMode wrap) {
  std::vector<std::string> lines;
  const double unit = UnitMm(font);
  // A little slack so a text measured to exactly the width still fits after rounding.
  const double max_units = unit > 0 ? width / unit + 1e-6 : 0;
  const std::string_view all(text);
  std::size_t at = 0;
  do {
    std::size_t stop = all.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) stop = all.size();
    ParagraphWrapper wrapper(all.substr(at, stop - at), font.bold, max_units, lines);
    if (wrap == WrapMode::AnyCharacter) {
      wrapper.ByCharacters();
    } else {
      wrapper.ByWords(wrap == WrapMode::AfterCommas);
    }
    if (stop == all.size()) break;
    at = stop + (all[stop] == '\r' && stop + 1 < all.size() && all[stop + 1] == '\n' ? 2 : 1);
  } while (at < all.size());
  return lines;
}

}  // namespace r08::report
