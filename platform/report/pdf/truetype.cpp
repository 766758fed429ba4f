// TrueType tables read and written big-endian, as the format stores them.
#include "platform/report/pdf/truetype.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace r08::report {
namespace {

// The tables this reader looks at, in the order of TrueTypeFont::tables_.
constexpr const char* kTags[] = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                 "hmtx", "loca", "maxp", "name", "prep", "OS/2"};

// Reads one byte as unsigned. U16, S16 and U32 build big-endian values from it, and S16 reads the
// 16 bits as signed, so 0xFFFF gives -1. None checks `at` against the string size, so callers must
// keep each read inside the data.
std::uint32_t U8(const std::string& d, std::size_t at) { return static_cast<unsigned char>(d[at]); }
std::uint32_t U16(const std::string& d, std::size_t at) { return U8(d, at) << 8 | U8(d, at + 1); }
std::int32_t S16(const std::string& d, std::size_t at) { return static_cast<std::int16_t>(U16(d, at)); }
std::uint32_t U32(const std::string& d, std::size_t at) { return U16(d, at) << 16 | U16(d, at + 2); }

// Appends the low 16 bits of v, high byte first. Put32 appends two such halves. Set16 and Set32
// overwrite bytes in place, so `d` must already hold them.
void Put16(std::string& d, std::uint32_t v) {
  d.push_back(static_cast<char>(v >> 8 & 0xFF));
  d.push_back(static_cast<char>(v & 0xFF));
}
void Put32(std::string& d, std::uint32_t v) {
  Put16(d, v >> 16);
  Put16(d, v & 0xFFFF);
}
void Set16(std::string& d, std::size_t at, std::uint32_t v) {
  d[at] = static_cast<char>(v >> 8 & 0xFF);
  d[at + 1] = static_cast<char>(v & 0xFF);
}
void Set32(std::string& d, std::size_t at, std::uint32_t v) {
  Set16(d, at, v >> 16);
  Set16(d, at + 2, v & 0xFFFF);
}

// Sums the data as big-endian 32-bit words, wrapping modulo 2^32, with a last partial word padded
// by zero bytes: the five bytes 00 00 00 01 02 sum to 1 + 0x02000000.
std::uint32_t Checksum(const std::string& d) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < d.size(); at += 4) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) word = word << 8 | (at + i < d.size() ? U8(d, at + i) : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

TrueTypeFont TrueTypeFont::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the font file '" + path + "'");
  // A regular file is read whole in one piece of its size (a font is some hundred kilobytes;
  // grown piece by piece it would be copied and touched twice over); anything else as it comes.
  std::string data;
  std::error_code error;
  // Only a regular file is asked its size. On an error, or for any other kind of file, the size
  // stays 0 and the stream is read to its end instead.
  const std::uintmax_t size = std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
  // Sizes of 1 GiB or more also take the streaming path. gcount trims the buffer when fewer bytes
  // arrive than the size said.
  if (!error && size > 0 && size < (std::uintmax_t{1} << 30)) {
    data.resize(static_cast<std::size_t>(size));
    in.read(data.data(), static_cast<std::streamsize>(size));
    data.resize(static_cast<std::size_t>(in.gcount()));
  } else {
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return Parse(std::move(data), path);
}

TrueTypeFont TrueTypeFont::Parse(std::string data, const std::string& path) {
  TrueTypeFont f;
  f.path_ = path;
  // Every Table offset, the cmap and name readers and GlyphRange index into data_, so it must not
  // change after parsing.
  f.data_ = std::move(data);
  const std::string& d = f.data_;
  auto fail = [&](const std::string& why) {
    return std::runtime_error("font file '" + path + "' cannot be embedded: " + why);
  };
  // The 12-byte header holds the version word and, at byte 4, the table count. Directory records
  // of 16 bytes follow it: tag, checksum, offset, length.
  if (d.size() < 12 || (U32(d, 0) != 0x00010000 && U32(d, 0) != 0x74727565)) throw fail("not a TrueType font");
  const std::uint32_t count = U16(d, 4);
  if (12 + 16 * static_cast<std::size_t>(count) > d.size()) throw fail("its table directory is cut short");
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
    const std::string tag = d.substr(rec, 4);
    const std::uint32_t offset = U32(d, rec + 8), length = U32(d, rec + 12);
    // Summed in 64 bits, so an offset near 2^32 plus its length cannot wrap below the file size.
    if (static_cast<std::uint64_t>(offset) + length > d.size()) throw fail("table " + tag + " lies outside the file");
    for (std::size_t t = 0; t < std::size(kTags); ++t) {
      // Tags not in kTags are skipped. A repeated tag keeps its last record.
      if (tag == kTags[t]) f.tables_[t] = Table{offset, length, true};
    }
  }
  // name, OS/2, cvt, fpgm and prep may be absent.
  for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"}) {
    if (!f.Find(tag).present) throw fail(std::string("no ") + tag + " table (no TrueType outlines)");
  }
  const Table& head = f.Find("head");
  if (head.length < 54) throw fail("head table too short");
  // Offsets within head: unitsPerEm at 18, xMin, yMin, xMax, yMax at 36 to 42, indexToLocFormat at
  // 50, where 1 means 32-bit loca entries.
  f.units_per_em_ = static_cast<int>(U16(d, head.offset + 18));
  for (int i = 0; i < 4; ++i) f.bbox_[static_cast<std::size_t>(i)] = S16(d, head.offset + 36 + 2 * i);
  f.long_offsets_ = S16(d, head.offset + 50) == 1;
  f.glyph_count_ = static_cast<int>(U16(d, f.Find("maxp").offset + 4));
  // loca has one entry per glyph plus one closing the last: 300 glyphs with short offsets need 301
  // * 2 = 602 bytes. This lets GlyphRange read entry glyph + 1 for every glyph id below
  // glyph_count_.
  const std::size_t loca_needed = static_cast<std::size_t>(f.glyph_count_ + 1) * (f.long_offsets_ ? 4 : 2);
  if (f.Find("loca").length < loca_needed) throw fail("loca table too short");
  f.ReadCmap();
  f.ReadName();
  // For "/fonts/Arial.ttf" the stem is "Arial".
  if (f.postscript_name_.empty()) f.postscript_name_ = std::filesystem::path(path).stem().string();
  return f;
}

// The tag must be one of kTags, or a logic_error is thrown. An absent table gives a record with
// present false and zero offset and length.
const TrueTypeFont::Table& TrueTypeFont::Find(const char* tag) const {
  for (std::size_t t = 0; t < std::size(kTags); ++t) {
    if (std::strcmp(tag, kTags[t]) == 0) return tables_[t];
  }
  throw std::logic_error(std::string("table not read: ") + tag);
}

std::string TrueTypeFont::TableBytes(const char* tag) const {
  const Table& t = Find(tag);
  return t.present ? data_.substr(t.offset, t.length) : std::string();
}

void TrueTypeFont::ReadCmap() {
  const std::string& d = data_;
  const Table& cmap = Find("cmap");
  const std::size_t end = static_cast<std::size_t>(cmap.offset) + cmap.length;
  std::size_t format4 = 0, format12 = 0;
  const std::uint32_t count = U16(d, cmap.offset + 2);
  // Encoding records are 8 bytes each, after the 4-byte cmap header. The loop also stops at the
  // table's end when the count claims more.
  for (std::uint32_t i = 0; i < count && cmap.offset + 4 + 8 * (i + 1) <= end; ++i) {
    const std::size_t rec = cmap.offset + 4 + 8 * i;
    const std::uint32_t platform = U16(d, rec), encoding = U16(d, rec + 2);
    const std::size_t at = cmap.offset + U32(d, rec + 4);
    if (at + 4 > end) continue;
    // Platform 0 and Windows encodings 1 and 10 count as Unicode. The first format 4 and the first
    // format 12 subtable among them are used, and 0 marks none found.
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode) continue;
    if (U16(d, at) == 4 && !format4) format4 = at;
    if (U16(d, at) == 12 && !format12) format12 = at;
  }
  // 65536 entries, all starting at glyph 0, the missing glyph.
  bmp_.assign(0x10000, 0);
  if (format4 && format4 + 14 <= end) {
    // The segment count is half the word at offset 6. From offset 14 come endCode, a 2-byte pad,
    // startCode, idDelta and idRangeOffset.
    const std::size_t segments = U16(d, format4 + 6) / 2;
    const std::size_t ends = format4 + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                      ranges = deltas + 2 * segments;
    // With 3 segments: ends at +14, starts at +22, deltas at +28, ranges at +34, and the table
    // must reach +40.
    if (ranges + 2 * segments <= end) {
      for (std::size_t s = 0; s < segments; ++s) {
        const std::uint32_t last = U16(d, ends + 2 * s), first = U16(d, starts + 2 * s);
        const std::uint32_t delta = U16(d, deltas + 2 * s), range = U16(d, ranges + 2 * s);
        // U+FFFF is never mapped.
        for (std::uint32_t c = first; c <= last && c < 0xFFFF; ++c) {
          std::uint32_t glyph = 0;
          if (range == 0) {
            // Code plus delta modulo 65536: c = 0x41 with delta 0xFFE3 gives glyph 0x24.
            glyph = (c + delta) & 0xFFFF;
          } else {
            // A nonzero idRangeOffset counts in bytes from this segment's own entry into the glyph
            // array. A nonzero glyph found there still gets the delta added.
            const std::size_t at = ranges + 2 * s + range + 2 * (c - first);
            if (at + 2 <= end) glyph = U16(d, at);
            if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
          }
          // Glyph ids the font does not have become 0.
          bmp_[c] = static_cast<std::uint16_t>(glyph < static_cast<std::uint32_t>(glyph_count_) ? glyph : 0);
        }
      }
    }
  }
  if (format12 && format12 + 16 <= end) {
    // The format 12 header is 16 bytes with the group count at 12. Each 12-byte group holds the
    // first code, the last code and the first glyph.
    const std::uint32_t n = U32(d, format12 + 12);
    for (std::uint32_t i = 0; i < n && format12 + 16 + 12 * (i + 1) <= end; ++i) {
      const std::size_t at = format12 + 16 + 12 * static_cast<std::size_t>(i);
      const Group g{U32(d, at), U32(d, at + 4), U32(d, at + 8)};
      if (g.first > g.last) continue;
      if (g.first < 0x10000) {
        // A format 4 map, when present, has these already; without one this fills the BMP.
        for (std::uint32_t c = g.first; c <= std::min<std::uint32_t>(g.last, 0xFFFF); ++c) {
          // Glyph ids run on through a group: a group from 0x20 starting at glyph 3 maps 'A'
          // (0x41) to glyph 36.
          const std::uint32_t glyph = g.glyph + (c - g.first);
          if (!bmp_[c] && glyph < static_cast<std::uint32_t>(glyph_count_)) bmp_[c] = static_cast<std::uint16_t>(glyph);
        }
      }
      // Groups that reach above U+FFFF are kept whole for GlyphId. Their part below U+10000 is
      // already in bmp_.
      if (g.last >= 0x10000) groups_.push_back(g);
    }
  }
}

void TrueTypeFont::ReadName() {
  const Table& name = Find("name");
  // Leaves postscript_name_ empty, so Parse falls back to the file name's stem.
  if (!name.present || name.length < 6) return;
  const std::string& d = data_;
  const std::size_t end = static_cast<std::size_t>(name.offset) + name.length;
  const std::uint32_t count = U16(d, name.offset + 2);
  const std::size_t strings = name.offset + U16(d, name.offset + 4);
  // 12-byte records follow the 6-byte header. The name id is at +6, the length at +8, and the
  // offset at +10, counted from the string storage.
  for (std::uint32_t i = 0; i < count && name.offset + 6 + 12 * (i + 1) <= end; ++i) {
    const std::size_t rec = name.offset + 6 + 12 * static_cast<std::size_t>(i);
    const std::uint32_t platform = U16(d, rec), id = U16(d, rec + 6), length = U16(d, rec + 8);
    const std::size_t at = strings + U16(d, rec + 10);
    if (id != 6 || at + length > end) continue;
    std::string value;
    if (platform == 3 || platform == 0) {
      // Platforms 0 and 3 store UTF-16BE. Each code unit keeps only its low 7 bits. Other
      // platforms' bytes are taken as they are.
      for (std::size_t k = 0; k + 1 < length; k += 2) value.push_back(static_cast<char>(U16(d, at + k) & 0x7F));
    } else {
      value = d.substr(at, length);
    }
    // A PostScript name is printable ASCII without delimiters.
    std::string clean;
    for (char c : value) {
      if (c > 32 && c < 127 && std::strchr("[](){}<>/%#", c) == nullptr) clean.push_back(c);
    }
    // The first name 6 record that stays nonempty after cleaning wins. One that cleans to nothing
    // is passed over.
    if (!clean.empty()) {
      postscript_name_ = clean;
      return;
    }
  }
}

std::uint16_t TrueTypeFont::GlyphId(char32_t cp) const {
  // Relies on ReadCmap having filled all 65536 entries. Above that, the first group holding the
  // character wins.
  if (cp < 0x10000) return bmp_[cp];
  for (const Group& g : groups_) {
    if (cp >= g.first && cp <= g.last) {
      const std::uint32_t glyph = g.glyph + (cp - g.first);
      return glyph < static_cast<std::uint32_t>(glyph_count_) ? static_cast<std::uint16_t>(glyph) : 0;
    }
  }
  return 0;
}

std::pair<std::uint32_t, std::uint32_t> TrueTypeFont::GlyphRange(std::uint32_t glyph) const {
  const Table& loca = Find("loca");
  const Table& glyf = Find("glyf");
  std::uint32_t from, to;
  if (long_offsets_) {
    from = U32(data_, loca.offset + 4 * glyph);
    to = U32(data_, loca.offset + 4 * glyph + 4);
  } else {
    // Short loca entries store half the byte offset, so they are doubled. Equal from and to mean a
    // glyph without an outline.
    from = 2 * U16(data_, loca.offset + 2 * glyph);
    to = 2 * U16(data_, loca.offset + 2 * glyph + 2);
  }
  // A decreasing entry, or one past glyf's end, is treated as no outline. The returned pair is
  // absolute positions in data_.
  if (to < from || to > glyf.length) return {0, 0};
  return {glyf.offset + from, glyf.offset + to};
}

std::string TrueTypeFont::Subset(const std::vector<bool>& used) const {
  std::vector<bool> keep(static_cast<std::size_t>(glyph_count_), false);
  std::vector<std::uint32_t> todo;
  todo.push_back(0);  // the missing glyph is always kept
  // `used` is indexed by glyph id. Entries at or past glyph_count_ are ignored.
  for (std::size_t g = 0; g < used.size() && g < keep.size(); ++g) {
    if (used[g]) todo.push_back(static_cast<std::uint32_t>(g));
  }
  // The glyphs a composite glyph is made of are kept with it.
  while (!todo.empty()) {
    const std::uint32_t g = todo.back();
    todo.pop_back();
    // Ids outside the font and glyphs already kept are skipped, which also ends composites that
    // refer to each other.
    if (g >= keep.size() || keep[g]) continue;
    keep[g] = true;
    const auto [from, to] = GlyphRange(g);
    // A glyph header is 10 bytes. A negative contour count marks a composite; simple and empty
    // glyphs have no components.
    if (to - from < 10 || S16(data_, from) >= 0) continue;
    std::size_t at = from + 10;
    for (;;) {
      if (at + 4 > to) break;
      const std::uint32_t flags = U16(data_, at), component = U16(data_, at + 2);
      todo.push_back(component);
      // Each component is flags, glyph index, then arguments: words when bit 0 is set (4 bytes),
      // else bytes (2). A scale follows: one value under bit 3 (2 bytes), x and y under bit 6 (4),
      // a 2x2 matrix under bit 7 (8).
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008)
        at += 2;
      else if (flags & 0x0040)
        at += 4;
      else if (flags & 0x0080)
        at += 8;
      // Bit 5 clear means this was the last component.
      if (!(flags & 0x0020)) break;
    }
  }

  std::string glyf, loca;
  // Every glyph keeps its loca entry, so ids stay as they were. A dropped glyph gets the same
  // offset as the next one, that is, an empty outline.
  for (std::size_t g = 0; g < keep.size(); ++g) {
    Put32(loca, static_cast<std::uint32_t>(glyf.size()));
    if (!keep[g]) continue;
    const auto [from, to] = GlyphRange(static_cast<std::uint32_t>(g));
    glyf.append(data_, from, to - from);
    // Each outline is padded to 4 bytes, so every offset stays a multiple of 4.
    glyf.resize((glyf.size() + 3) & ~std::size_t{3}, '\0');
  }
  // This closing entry ends the last glyph. loca is always written with 32-bit entries, which is
  // why head's format is set to 1.
  Put32(loca, static_cast<std::uint32_t>(glyf.size()));
  std::string head = TableBytes("head");
  Set32(head, 8, 0);   // checkSumAdjustment, set below
  Set16(head, 50, 1);  // long loca offsets

  struct Out {
    const char* tag;
    std::string data;
  };
  // Sorted by tag, as the table directory must be.
  std::vector<Out> tables;
  // cmap, name and OS/2 are not written. Optional tables the font lacks are dropped.
  for (const char* tag : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
    std::string data = std::strcmp(tag, "glyf") == 0   ? std::move(glyf)
                       : std::strcmp(tag, "loca") == 0 ? std::move(loca)
                       : std::strcmp(tag, "head") == 0 ? std::move(head)
                                                       : TableBytes(tag);
    if (Find(tag).present) tables.push_back({tag, std::move(data)});
  }
  const auto n = static_cast<std::uint32_t>(tables.size());
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  std::string out;
  Put32(out, 0x00010000);
  Put16(out, n);
  Put16(out, power * 16);
  Put16(out, log2);
  Put16(out, n * 16 - power * 16);
  // Table data starts after the directory. Offsets advance by padded lengths to match the padding
  // the second loop adds.
  std::size_t offset = 12 + 16 * static_cast<std::size_t>(n);
  std::size_t head_at = 0;
  for (const Out& t : tables) {
    out.append(t.tag, 4);
    // The zero padding adds nothing to a checksum. head's checksum is taken with its adjustment
    // still 0.
    Put32(out, Checksum(t.data));
    Put32(out, static_cast<std::uint32_t>(offset));
    Put32(out, static_cast<std::uint32_t>(t.data.size()));
    if (std::strcmp(t.tag, "head") == 0) head_at = offset;
    offset += (t.data.size() + 3) & ~std::size_t{3};
  }
  for (const Out& t : tables) {
    out += t.data;
    out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
  }
  // The whole-file sum is subtracted from the format's fixed constant and stored at head + 8, a
  // 4-byte-aligned word, so the finished file sums to that constant.
  Set32(out, head_at + 8, 0xB1B0AFBA - Checksum(out));
  return out;
}

}  // namespace r08::report
