// A TrueType font file read for embedding in a PDF: glyph ids by character, and a subset that
// keeps only the glyphs used, under their own ids, so text can name glyphs by id directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace r08::report {

class TrueTypeFont {
 public:
  // Reads the file. Throws std::runtime_error naming it when it cannot be read or holds no
  // TrueType outlines.
  static TrueTypeFont Load(const std::string& path);
  // Reads a font file already in memory; `path` only names it in errors.
  static TrueTypeFont Parse(std::string data, const std::string& path);

  // The glyph the font's Unicode map gives the character; 0 (the missing glyph) when none.
  std::uint16_t GlyphId(char32_t cp) const;
  int GlyphCount() const { return glyph_count_; }
  int UnitsPerEm() const { return units_per_em_; }
  // xMin, yMin, xMax, yMax of all glyphs, in font units.
  const std::array<int, 4>& BoundingBox() const { return bbox_; }
  // The PostScript name (name 6), or the file name's stem when the font has none.
  const std::string& PostScriptName() const { return postscript_name_; }

  // A font file with the outlines of the glyphs marked in `used` (and of the glyphs they are
  // made of), every other glyph empty; glyph ids, advances and hinting stay as they are.
  std::string Subset(const std::vector<bool>& used) const;

 private:
  struct Table {
    std::uint32_t offset = 0, length = 0;
    bool present = false;
  };
  struct Group {
    std::uint32_t first, last, glyph;
  };
  const Table& Find(const char* tag) const;
  std::string TableBytes(const char* tag) const;
  // Bytes of one glyph's outline (empty for a glyph without one).
  std::pair<std::uint32_t, std::uint32_t> GlyphRange(std::uint32_t glyph) const;
  void ReadCmap();
  void ReadName();

  std::string path_;
  std::string data_;
  std::array<Table, 12> tables_{};
  int glyph_count_ = 0;
  int units_per_em_ = 2048;
  bool long_offsets_ = false;
  std::array<int, 4> bbox_{};
  std::string postscript_name_;
  std::vector<std::uint16_t> bmp_;  // glyph per code point below U+10000
  std::vector<Group> groups_;       // characters above U+FFFF
};

}  // namespace r08::report
