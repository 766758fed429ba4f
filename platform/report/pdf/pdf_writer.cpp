// The PDF is written directly over the prepared pages: each text run becomes one string of glyph
// ids in a Type0 font (Identity-H) whose widths are the built-in table's, so the viewer puts every
// glyph where the paginator measured it; fonts are subset at the end with the glyphs used.
#include "platform/report/pdf/pdf_writer.h"

#if R08_PDF_DEFLATE
#include <libdeflate.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/new_file.h"
#include "platform/report/pdf/pdf_fonts.h"
#include "platform/report/pdf/truetype.h"
#include "platform/report/text_metrics.h"

namespace r08::report {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// Fastest deflate: the page streams are long and repetitive, level 1 already shrinks them about
// seven times, and higher levels cost several times the time of writing the rest of the file.
// (libdeflate does it in about half zlib's time, in fewer bytes.)
#if R08_PDF_DEFLATE
constexpr int kDeflateLevel = 1;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Data in the zlib format that /FlateDecode reads, in a buffer kept from stream to stream.
class Deflater {
 public:
  std::string_view operator()(std::string_view data) { return Into(data, packed_); }

  // The same into `packed`, which keeps its room (at least the bound) for the next stream.
  std::string_view Into(std::string_view data, std::string& packed) {
    if (!compressor_) {
      compressor_.reset(libdeflate_alloc_compressor(kDeflateLevel));
      if (!compressor_) throw std::runtime_error("cannot compress a stream: out of memory");
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), data.size());
    if (packed.size() < bound) packed.resize(bound);
    const std::size_t size =
        libdeflate_zlib_compress(compressor_.get(), data.data(), data.size(), packed.data(), packed.size());
    if (size == 0) throw std::runtime_error("cannot compress a stream");
    return std::string_view(packed.data(), size);
  }

  // Frees the compressor and the buffer (until the next stream).
  void Release() {
    compressor_.reset();
    packed_ = std::string();
  }

 private:
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor_;
  std::string packed_;
};

// The page streams deflated on a thread of its own while the next ones are drawn (deflating
// costs about as much as drawing); they come back in the order they went in. A stream's buffer
// and the one its deflated bytes went into come back too, for the next streams: a page's room is
// then allocated (and faulted in) once, not once a page.
class BackgroundDeflate {
 public:
  ~BackgroundDeflate() { Stop(); }

  // Ends the thread once it has deflated what it was given.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    todo_ready_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // `packed` is room for the deflated bytes (a buffer given back by Next, or none).
  void Push(int id, std::string data, std::string packed) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      todo_.push_back(Job{id, std::move(data), std::move(packed), 0, nullptr});
      ++outstanding_;
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    todo_ready_.notify_one();
  }

  // The next stream deflated, if one is (with `wait`, the next one at all): its id, its deflated
  // bytes (the first `size` of `packed`) and, in `data`, the buffer it was drawn in; false when
  // there is none. Throws what deflating it threw.
  bool Next(bool wait, int& id, std::string& packed, std::size_t& size, std::string& data) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) done_ready_.wait(lock, [this] { return !done_.empty() || outstanding_ == 0; });
    if (done_.empty()) return false;
    Job job = std::move(done_.front());
    done_.pop_front();
    --outstanding_;
    lock.unlock();
    if (job.error) std::rethrow_exception(job.error);
    id = job.id;
    packed = std::move(job.packed);
    size = job.size;
    data = std::move(job.data);
    return true;
  }

 private:
  struct Job {
    int id;
    std::string data, packed;
    std::size_t size;  // of the deflated bytes in `packed`
    std::exception_ptr error;
  };

  void Run() {
    Deflater deflate;
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        todo_ready_.wait(lock, [this] { return !todo_.empty() || closed_; });
        if (todo_.empty()) return;
        job = std::move(todo_.front());
        todo_.pop_front();
      }
      try {
        job.size = deflate.Into(job.data, job.packed).size();
      } catch (...) {
        job.error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.push_back(std::move(job));
      }
      done_ready_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable todo_ready_, done_ready_;
  std::deque<Job> todo_, done_;
  std::size_t outstanding_ = 0;  // pushed and not yet taken back
  bool closed_ = false;
  std::thread thread_;
};
#endif

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A page's drawing as it is written: appends of a few bytes each, inline, into room that grows
// by doubling (std::string's appends are calls that check and measure each piece).
class Bytes {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  std::string_view view() const { return std::string_view(room_.data(), size_); }

  // Inline at every call, so that a piece of known length is copied without a call.
  [[gnu::always_inline]] void append(const char* s, std::size_t n) {
    if (n > room_.size() - size_) Grow(n);
    std::memcpy(room_.data() + size_, s, n);
    size_ += n;
  }
  template <std::size_t N>
  [[gnu::always_inline]] Bytes& operator+=(const char (&s)[N]) {
    append(s, N - 1);
    return *this;
  }
  Bytes& operator+=(std::string_view s) {
    append(s.data(), s.size());
    return *this;
  }
  Bytes& operator+=(const Bytes& b) {
    append(b.room_.data(), b.size_);
    return *this;
  }
  // Another's bytes (a text run's glyphs, a few dozen bytes) in blocks of kBlock, which inline as
  // a few moves where a call of memcpy would measure the piece; `b` has room for its last block
  // (Padded).
  static constexpr std::size_t kBlock = 32;
  [[gnu::always_inline]] void AppendBlocks(const Bytes& b) {
    const std::size_t blocks = (b.size_ + kBlock - 1) / kBlock;
    char* to = Room(blocks * kBlock);
    for (std::size_t i = 0; i < blocks; ++i) std::memcpy(to + i * kBlock, b.room_.data() + i * kBlock, kBlock);
    size_ += b.size_;
  }
  // Room after the bytes for the last block AppendBlocks copies.
  void Padded() { Room(kBlock); }
  // A short piece (at most kPad bytes) of a buffer that holds kPad readable bytes from `s` on:
  // copied as one block of fixed size, a few moves where a call of memcpy would measure it.
  static constexpr std::size_t kPad = 16;
  [[gnu::always_inline]] void append_padded(const char* s, std::size_t n) {
    std::memcpy(Room(kPad), s, kPad);
    size_ += n;
  }
  // Room for `n` bytes written in place, then counted with Advance.
  [[gnu::always_inline]] char* Room(std::size_t n) {
    if (n > room_.size() - size_) Grow(n);
    return room_.data() + size_;
  }
  [[gnu::always_inline]] void Advance(std::size_t n) { size_ += n; }
  [[gnu::always_inline]] Bytes& operator+=(char c) {
    if (size_ == room_.size()) Grow(1);
    room_[size_++] = c;
    return *this;
  }
  template <std::size_t N>
  void assign(const char (&s)[N]) {
    clear();
    append(s, N - 1);
  }
  void Prepend(char c) {
    *this += c;
    std::memmove(room_.data() + 1, room_.data(), size_ - 1);
    room_[0] = c;
  }
  // The bytes as a string (no copy); this is left empty, drawing next in `spare` (a buffer
  // given back) with at least as much room as they took.
  std::string Take(std::string spare) {
    const std::size_t taken = size_;
    room_.resize(size_);
    std::string out = std::move(room_);
    room_ = std::move(spare);
    room_.resize(std::max(taken, room_.capacity()));
    size_ = 0;
    return out;
  }

 private:
  [[gnu::noinline]] void Grow(std::size_t n) { room_.resize(std::max<std::size_t>({64, room_.size() * 2, size_ + n})); }

  std::string room_;  // the bytes and the room after them
  std::size_t size_ = 0;
};

// A short piece of a local buffer with Bytes::kPad bytes readable from `s` on.
[[gnu::always_inline]] inline void AppendShort(Bytes& out, const char* s, std::size_t n) {
  if (n <= Bytes::kPad) {
    out.append_padded(s, n);
  } else {
    out.append(s, n);
  }
}
inline void AppendShort(std::string& out, const char* s, std::size_t n) { out.append(s, n); }

// Where a piece of at most Bytes::kPad bytes is written: in place in a Bytes' room (no copy, and
// no wide load of bytes just stored), or in `local` for a string, appended by Wrote.
[[gnu::always_inline]] inline char* RoomFor(Bytes& out, char*) { return out.Room(Bytes::kPad); }
inline char* RoomFor(std::string&, char* local) { return local; }
[[gnu::always_inline]] inline void Wrote(Bytes& out, const char* begin, const char* end) {
  out.Advance(static_cast<std::size_t>(end - begin));
}
inline void Wrote(std::string& out, const char* begin, const char* end) {
  out.append(begin, static_cast<std::size_t>(end - begin));
}

// A number with at most `decimals` decimals (up to 6), no exponent, no trailing zeros; written
// by hand, as the page streams are mostly numbers (digits from the right; the usual 3 and 6
// decimals with constant divisors).
template <unsigned long long kUnit, class Out>
void FixedNum(Out& out, double v, int decimals) {
  const double scaled = v * static_cast<double>(kUnit);
  const bool negative = scaled < 0;
  const auto m = static_cast<unsigned long long>(negative ? 0.5 - scaled : scaled + 0.5);  // half away from 0
  char buf[48 + Bytes::kPad];
  char* const end = buf + 48;  // the digits end here, the padding follows
  char* p = end;
  unsigned long long whole = m / kUnit;
  unsigned long long fraction = m % kUnit;
  if (fraction) {
    int digits = decimals;
    for (; fraction % 10 == 0; fraction /= 10) --digits;
    for (; digits > 0; --digits, fraction /= 10) *--p = static_cast<char>('0' + fraction % 10);
    *--p = '.';
  }
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  if (negative && m != 0) *--p = '-';
  AppendShort(out, p, static_cast<std::size_t>(end - p));
}

// The digits of 0..999, and the decimals of a fraction 0..999 in thousandths without trailing
// zeros (".5" for 500, nothing for 0): most numbers of a page are in points with 3 decimals.
struct ThreeDigits {
  char text[1000][4];
  unsigned char size[1000];
};

constexpr ThreeDigits MakeWholes() {
  ThreeDigits t{};
  for (int i = 0; i < 1000; ++i) {
    int n = 0;
    if (i >= 100) t.text[i][n++] = static_cast<char>('0' + i / 100);
    if (i >= 10) t.text[i][n++] = static_cast<char>('0' + i / 10 % 10);
    t.text[i][n++] = static_cast<char>('0' + i % 10);
    t.size[i] = static_cast<unsigned char>(n);
  }
  return t;
}

constexpr ThreeDigits MakeThousandths() {
  ThreeDigits t{};
  for (int i = 1; i < 1000; ++i) {
    const char digits[3] = {static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                            static_cast<char>('0' + i % 10)};
    int n = 3;
    while (digits[n - 1] == '0') --n;
    t.text[i][0] = '.';
    for (int k = 0; k < n; ++k) t.text[i][k + 1] = digits[k];
    t.size[i] = static_cast<unsigned char>(n + 1);
  }
  return t;
}

constexpr ThreeDigits kWholes = MakeWholes();

// The bytes a string of glyph ids escapes: the string's delimiters, the backslash, and a carriage
// return (which a reader would take for a line end).
constexpr std::array<bool, 256> MakeEscaped() {
  std::array<bool, 256> t{};
  t['('] = t[')'] = t['\\'] = t['\r'] = true;
  return t;
}
constexpr std::array<bool, 256> kEscaped = MakeEscaped();
constexpr ThreeDigits kThousandths = MakeThousandths();

template <class Out>
void Num(Out& out, double v, int decimals = 3) {
  if (decimals == 3) {
    const double scaled = v * 1000;
    const bool negative = scaled < 0;
    const double magnitude = negative ? 0.5 - scaled : scaled + 0.5;  // half away from 0
    if (magnitude < 1e9) {
      const auto m = static_cast<std::uint32_t>(magnitude);
      const std::uint32_t whole = m / 1000, fraction = m % 1000;
      // At most 12 bytes: a sign, 6 digits and 4 for the decimals' copy.
      char local[Bytes::kPad];
      char* const begin = RoomFor(out, local);
      char* p = begin;
      if (negative && m != 0) *p++ = '-';
      if (whole < 1000) {
        std::memcpy(p, kWholes.text[whole], 4);
        p += kWholes.size[whole];
      } else {
        p = std::to_chars(p, begin + 12, whole).ptr;
      }
      std::memcpy(p, kThousandths.text[fraction], 4);
      p += kThousandths.size[fraction];
      Wrote(out, begin, p);
      return;
    }
  }
  switch (decimals) {
    case 3:
      return FixedNum<1000, Out>(out, v, 3);
    case 6:
      return FixedNum<1000000, Out>(out, v, 6);
    case 0:
      return FixedNum<1, Out>(out, v, 0);
    case 1:
      return FixedNum<10, Out>(out, v, 1);
    case 2:
      return FixedNum<100, Out>(out, v, 2);
    case 4:
      return FixedNum<10000, Out>(out, v, 4);
    default:
      return FixedNum<100000, Out>(out, v, 5);
  }
}

// Path coordinates sit on a grid of 1/256 point, as in cairo's paths, so lines fall on the same
// pixels as in the pages the report has always had.
double Snap(double pt) {
  // std::round (half away from zero) without its call: page coordinates are far below 2^53,
  // where the whole part and the rest are exact.
  const double x = pt * 256;
  double whole = static_cast<double>(static_cast<long long>(x));
  if (std::fabs(x - whole) >= 0.5) whole += x < 0 ? -1 : 1;
  return whole / 256;
}

template <class Out>
void Int(Out& out, long long v) {
  char buf[24 + Bytes::kPad];
  const auto r = std::to_chars(buf, buf + 24, v);
  AppendShort(out, buf, static_cast<std::size_t>(r.ptr - buf));
}

template <class Out>
void Hex4(Out& out, unsigned v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

template <class Out>
void Utf16Hex(Out& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    Hex4(out, 0xD800 + static_cast<unsigned>(cp >> 10));
    Hex4(out, 0xDC00 + static_cast<unsigned>(cp & 0x3FF));
  } else {
    Hex4(out, static_cast<unsigned>(cp));
  }
}

// The next character of a text as drawn: a malformed byte is a '?', as wide as the measuring's
// replacement for it.
char32_t NextChar(std::string_view s, std::size_t& at) {
  const std::size_t begin = at;
  const char32_t cp = DecodeUtf8(s, at);
  if (cp == 0xFFFD && !(at - begin == 3 && s.compare(begin, 3, "\xEF\xBF\xBD") == 0)) return '?';
  return cp;
}

// A PDF text string (title, outline entry) in UTF-16BE.
std::string TextString(const std::string& utf8) {
  std::string out = "<FEFF";
  for (std::size_t at = 0; at < utf8.size();) Utf16Hex(out, NextChar(utf8, at));
  return out + ">";
}

struct EmbeddedFont {
  TrueTypeFont ttf;
  bool bold = false, italic = false;
  int object = 0;            // the Type0 font
  std::string resource;      // its name in the pages' resources
  std::vector<int> advance;  // per glyph: its width in the file, in table units; -1 = unused
  std::vector<char32_t> unicode;
  // Per character below U+10000, in blocks of 256 made when one of theirs is first drawn: 0 when
  // not looked up yet, else 1 << 31 | advance << 16 | glyph. (A report draws a few blocks.)
  std::array<std::unique_ptr<std::uint32_t[]>, 256> by_char;
};

class Writer {
 public:
  explicit Writer(const PdfSink& sink) : sink_(sink) {}

  // The file's header; the pages that follow have this size.
  void Start(double page_width, double page_height) {
    page_width_ = page_width;
    page_height_pt_ = page_height * kPointsPerMm;
    out_ += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    offsets_.assign(4, 0);  // 0 free, 1 catalog, 2 page tree, 3 resources
  }

  // A page, drawn now but for its `late` items (indexes, ascending), which wait for Finish: their
  // places in the page's contents are streams of their own, written then.
  void AddPage(const Page& page, const std::vector<std::size_t>& late) {
    std::vector<int> contents;
    c_.assign("1 0 0 -1 0 ");
    Num(c_, page_height_pt_, 6);
    c_ += " cm\n";
    ResetState();
    std::size_t next_late = 0;
    for (std::size_t i = 0; i < page.items.size(); ++i) {
      if (next_late < late.size() && late[next_late] == i) {
        ++next_late;
        EndPart(contents);
        contents.push_back(NewObject());
        late_.push_back(contents.back());
        continue;
      }
      std::visit([this](const auto& p) { Draw(p); }, page.items[i]);
    }
    EndPart(contents);
    const int id = NewObject();
    Begin(id);
    out_ += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    Num(out_, page_width_ * kPointsPerMm);
    out_ += ' ';
    Num(out_, page_height_pt_);
    out_ += "] /Resources 3 0 R /Contents ";
    if (contents.size() == 1) {
      Int(out_, contents.front());
      out_ += " 0 R";
    } else {
      out_ += '[';
      for (int part : contents) {
        out_ += ' ';
        Int(out_, part);
        out_ += " 0 R";
      }
      out_ += " ]";
    }
    out_ += " >>\n";
    End();
    pages_.push_back(id);
    if (out_.size() > kFlushAt) Flush();
  }

  // The rest of the file: the late items of the pages in order (`doc.pages[i].items` when
  // `late_in_doc`, else none), the fonts, images, page tree, outline and title.
  void Finish(const Document& doc, bool late_in_doc) {
    // The late items and the fonts first: they are drawn, subset and deflated here while the
    // last pages are still deflated in the background, whose streams are written after them.
    if (late_in_doc) {
      std::size_t next = 0;
      for (const Page& page : doc.pages) {
        for (const Primitive& item : page.items) {
          if (next == late_.size()) throw std::runtime_error("more late items than their places in the pages");
          // In a state of its own, so what the page's next part draws finds the state it left.
          c_.assign("q\n");
          ResetState();
          std::visit([this](const auto& p) { Draw(p); }, item);
          c_ += "Q\n";
          Stream(late_[next++], "", c_.view());
        }
      }
      if (next != late_.size()) throw std::runtime_error("fewer late items than their places in the pages");
    }
    WriteFonts();
    Collect(true);
#if R08_PDF_DEFLATE
    background_.Stop();  // no page comes after these
    deflate_.Release();  // nor any stream: the file may be done with before the writer is
#endif
    WriteResources();
    WritePageTree(pages_);
    const int outlines = WriteOutline(doc, pages_);
    const int info = WriteInfo(doc);
    Begin(1);
    out_ += "<< /Type /Catalog /Pages 2 0 R";
    if (outlines) {
      out_ += " /Outlines ";
      Int(out_, outlines);
      out_ += " 0 R /PageMode /UseOutlines";
    }
    out_ += " >>\n";
    End();
    const std::size_t xref = Offset();
    out_ += "xref\n0 ";
    Int(out_, static_cast<long long>(offsets_.size()));
    out_ += "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
      char entry[24];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[i]);
      out_ += entry;
    }
    out_ += "trailer\n<< /Size ";
    Int(out_, static_cast<long long>(offsets_.size()));
    out_ += " /Root 1 0 R";
    if (info) {
      out_ += " /Info ";
      Int(out_, info);
      out_ += " 0 R";
    }
    out_ += " >>\nstartxref\n";
    Int(out_, static_cast<long long>(xref));
    out_ += "\n%%EOF\n";
    Flush();
  }

  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Reads the regular and bold faces ahead of their first text; one that cannot be read is left
  // for its first text to fail on.
  void ReadFonts() {
    for (const std::size_t key : {std::size_t{0}, std::size_t{1}}) {
      if (fonts_[key] || read_[key]) continue;
      try {
        read_[key] = std::make_unique<TrueTypeFont>(LoadReportFont(key & 1, key & 2));
      } catch (const std::exception&) {
      }
    }
  }

 private:
  // ---- file and objects ------------------------------------------------------------------------
  std::size_t Offset() const { return written_ + out_.size(); }
  // The file is written in pieces of about this size: enough to make the writes few, small
  // enough that the buffer stays in memory already touched.
  static constexpr std::size_t kFlushAt = std::size_t{1} << 16;

  void Flush() {
    if (out_.empty()) return;
    sink_(out_);
    written_ += out_.size();
    out_.clear();
  }

  int NewObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size()) - 1;
  }

  void Begin(int id) {
    offsets_[static_cast<std::size_t>(id)] = Offset();
    Int(out_, id);
    out_ += " 0 obj\n";
  }

  void End() {
    out_ += "endobj\n";
    if (out_.size() > kFlushAt) Flush();
  }

  // One stream object: its dictionary (with the filter, if any, and the length) and its bytes.
  void StreamObject(int id, const std::string& dict, std::string_view filter, std::string_view bytes) {
    Begin(id);
    out_ += "<< ";
    out_ += dict;
    out_ += filter;
    out_ += " /Length ";
    Int(out_, static_cast<long long>(bytes.size()));
    out_ += " >>\nstream\n";
    out_ += bytes;
    out_ += "\nendstream\n";
    End();
  }

#if R08_PDF_DEFLATE
  void Stream(int id, const std::string& dict, std::string_view data) {
    // A few bytes (a page description's own stream) gain nothing by deflating, and each deflate
    // costs its set-up: they go as they are.
    if (data.size() < kSmallStream) {
      StreamObject(id, dict, "", data);
      return;
    }
    Deflated(id, dict, deflate_(data));
  }
  static constexpr std::size_t kSmallStream = 256;

  void Deflated(int id, const std::string& dict, std::string_view packed) {
    StreamObject(id, dict, " /Filter /FlateDecode", packed);
  }

#else
  // A stream object as it is (no deflate library in this build); `dict` holds the entries
  // besides its length.
  void Stream(int id, const std::string& dict, std::string_view data) { StreamObject(id, dict, "", data); }
#endif

  // ---- pages -------------------------------------------------------------------------------------
  // The page's drawing so far as a stream of its contents (none when it drew nothing).
  void EndPart(std::vector<int>& contents) {
    if (c_.empty()) return;
    const int part = NewObject();
    contents.push_back(part);
#if R08_PDF_DEFLATE
    std::string data, packed;
    if (!spare_.empty()) {
      data = std::move(spare_.back().first);
      packed = std::move(spare_.back().second);
      spare_.pop_back();
    }
    background_.Push(part, c_.Take(std::move(data)), std::move(packed));
    Collect(false);
#else
    Stream(part, "", c_.view());
    c_.clear();
#endif
  }

  // Writes the page streams deflated meanwhile (with `wait`, all of them).
  void Collect(bool wait) {
#if R08_PDF_DEFLATE
    int id = 0;
    std::size_t size = 0;
    std::string packed, data;
    while (background_.Next(wait, id, packed, size, data)) {
      Deflated(id, "", std::string_view(packed.data(), size));
      // A few buffers in turn are enough: the deflate keeps up with the drawing.
      if (spare_.size() < 4) spare_.emplace_back(std::move(data), std::move(packed));
    }
#else
    (void)wait;
#endif
  }

  // Graphics state already set in the page's stream, so it is written only when it changes.
  void ResetState() {
    fill_ = stroke_ = -1;
    line_width_ = -1;
    font_ = nullptr;
  }

  void SetColor(Color c, std::string_view op, long long& current) {
    if (current == static_cast<long long>(c)) return;
    current = c;
    Num(c_, ((c >> 16) & 0xFF) / 255.0);
    c_ += ' ';
    Num(c_, ((c >> 8) & 0xFF) / 255.0);
    c_ += ' ';
    Num(c_, (c & 0xFF) / 255.0);
    c_ += op;
  }

  void LineWidth(double pt) {
    if (pt == line_width_) return;
    line_width_ = pt;
    Num(c_, pt, 6);
    c_ += " w\n";
  }

  // Pages are drawn in points from the top-left corner (the stream starts by turning the page
  // upside down); path coordinates are given in millimetres.
  void Point(double x, double y) {
    Num(c_, Snap(x * kPointsPerMm));
    c_ += ' ';
    Num(c_, Snap(y * kPointsPerMm));
  }

  void Rectangle(double x, double y, double w, double h) {
    Point(x, y);
    c_ += ' ';
    Num(c_, Snap(w * kPointsPerMm));
    c_ += ' ';
    Num(c_, Snap(h * kPointsPerMm));
    c_ += " re";
  }

  void Draw(const TextRun& t) {
    if (t.text.empty() || t.width <= 0 || t.height <= 0) return;
    EmbeddedFont& font = FontFor(t.font);
    // The glyphs first: their advances give the width (as TextWidth measures it) for the place.
    const long units = Glyphs(font, t.text);
    const double width = static_cast<double>(units) * UnitWidth(t.font);
    double x = t.x;
    if (t.align == Align::Center) x += (t.width - width) / 2;
    if (t.align == Align::Right) x += t.width - width;
    const double ascent = FontAscent(t.font);
    const double baseline = t.y + ascent;
    // Only text that overflows its box is clipped to it; text that fits draws the same without.
    const double descent = LineHeight(t.font) - ascent;
    const bool fits = x >= t.x - 1e-6 && x + width <= t.x + t.width + 1e-6 && baseline - ascent >= t.y - 1e-6 &&
                      baseline + descent <= t.y + t.height + 1e-6;
    if (!fits) {
      c_ += "q ";
      Rectangle(t.x, t.y, t.width, t.height);
      c_ += " W n\n";
    }
    SetColor(t.color, " rg\n", fill_);
    c_ += "BT ";
    if (&font != font_) {
      font_ = &font;
      c_ += '/';
      c_ += font.resource;
      c_ += " 1 Tf ";
    }
    // The size goes in the text matrix, upright on the upside-down page; its text is kept, as
    // most runs share a few sizes.
    if (t.font.size_pt != matrix_size_ || matrix_.empty()) {
      matrix_size_ = t.font.size_pt;
      matrix_.clear();
      Num(matrix_, t.font.size_pt, 6);
      matrix_ += " 0 0 ";
      Num(matrix_, -t.font.size_pt, 6);
      matrix_ += ' ';
      matrix_.Padded();
    }
    c_.AppendBlocks(matrix_);
    Num(c_, x * kPointsPerMm);
    c_ += ' ';
    Num(c_, baseline * kPointsPerMm);
    c_ += " Tm ";
    c_.AppendBlocks(glyphs_);
    c_ += " ET\n";
    if (!fits) {
      c_ += "Q\n";
      ResetState();
    }
  }

  // The text as glyph ids, in glyphs_; where a glyph's width in the file differs from this
  // character's advance (two characters drawn with one glyph), a position adjustment makes up the
  // difference. Returns the sum of the characters' advances as TextWidth adds them (a malformed
  // byte, drawn as '?', is measured as the replacement character).
  long Glyphs(EmbeddedFont& font, const std::string& text) {
    Bytes& g = glyphs_;
    g.clear();
    g += '(';
    bool adjusted = false;
    long units = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t begin = at;
      // ASCII, most of a report's text, is its own code point.
      const auto first = static_cast<unsigned char>(text[at]);
      const char32_t decoded = first < 0x80 ? (++at, first) : DecodeUtf8(text, at);
      char32_t cp = decoded;
      if (cp == 0xFFFD && !(at - begin == 3 && text.compare(begin, 3, "\xEF\xBF\xBD") == 0)) cp = '?';
      std::uint32_t packed = 0;
      if (cp < 0x10000) {
        std::unique_ptr<std::uint32_t[]>& block = font.by_char[cp >> 8];
        if (!block) block = std::make_unique<std::uint32_t[]>(256);  // zeros
        std::uint32_t& known = block[cp & 0xFF];
        if (!known) known = Look(font, cp);
        packed = known;
      } else {
        packed = Look(font, cp);
      }
      const std::uint32_t glyph = packed & 0xFFFF;
      const int advance = static_cast<int>((packed >> 16) & 0x7FFF);
      units += decoded == cp ? advance : AdvanceUnits(decoded, font.bold);
      if (font.advance[glyph] < 0) {
        font.advance[glyph] = advance;
        font.unicode[glyph] = cp;
      }
      const unsigned high = glyph >> 8, low = glyph & 0xFF;
      if (!kEscaped[high] && !kEscaped[low]) {
        char* to = g.Room(2);  // the usual glyph: its two bytes as they are
        to[0] = static_cast<char>(high);
        to[1] = static_cast<char>(low);
        g.Advance(2);
      } else {
        for (const unsigned b : {high, low}) {
          if (b == '(' || b == ')' || b == '\\') {
            g += '\\';
            g += static_cast<char>(b);
          } else if (b == '\r') {
            g += "\\r";
          } else {
            g += static_cast<char>(b);
          }
        }
      }
      if (font.advance[glyph] != advance) {
        adjusted = true;
        g += ") ";
        Num(g, -(advance - font.advance[glyph]) * 1000.0 / UnitsPerEm());
        g += " (";
      }
    }
    g += ')';
    if (adjusted) {
      g.Prepend('[');
      g += "] TJ";
    } else {
      g += " Tj";
    }
    g.Padded();
    return units;
  }

  static std::uint32_t Look(const EmbeddedFont& font, char32_t cp) {
    const auto advance = static_cast<std::uint32_t>(AdvanceUnits(cp, font.bold)) & 0x7FFF;
    return 1u << 31 | advance << 16 | font.ttf.GlyphId(cp);
  }

  EmbeddedFont& FontFor(const Font& f) {
    const std::size_t key = (f.bold ? 1 : 0) | (f.italic ? 2 : 0);
    std::unique_ptr<EmbeddedFont>& slot = fonts_[key];
    if (!slot) {
      auto font = std::make_unique<EmbeddedFont>();
      std::unique_ptr<TrueTypeFont>& read = read_[key];
      font->ttf = read ? std::move(*read) : LoadReportFont(f.bold, f.italic);
      read.reset();
      font->bold = f.bold;
      font->italic = f.italic;
      font->object = NewObject();
      font->resource = "F" + std::to_string(key);
      font->advance.assign(static_cast<std::size_t>(font->ttf.GlyphCount()), -1);
      font->unicode.assign(static_cast<std::size_t>(font->ttf.GlyphCount()), 0);
      slot = std::move(font);
    }
    return *slot;
  }

  void Draw(const Rect& r) {
    if (r.filled) {
      SetColor(r.fill, " rg\n", fill_);
      Rectangle(r.x, r.y, r.width, r.height);
      c_ += " f\n";
    }
    if (r.pen_width > 0) {
      SetColor(r.pen, " RG\n", stroke_);
      LineWidth(r.pen_width * kPointsPerMm);
      Rectangle(r.x, r.y, r.width, r.height);
      c_ += " S\n";
    }
  }

  void Draw(const Line& l) {
    SetColor(l.pen, " RG\n", stroke_);
    // A zero pen is the thinnest visible line: one device unit, a point on a PDF page.
    LineWidth(l.pen_width > 0 ? l.pen_width * kPointsPerMm : 1);
    Point(l.x1, l.y1);
    c_ += " m ";
    Point(l.x2, l.y2);
    c_ += " l S\n";
  }

  void Draw(const Image& im) {
    const Bitmap* bm = im.bitmap.get();
    if (!bm || bm->width <= 0 || bm->height <= 0 || im.width <= 0 || im.height <= 0) return;
    if (bm->pixels.size() < static_cast<std::size_t>(bm->width) * static_cast<std::size_t>(bm->height)) {
      throw std::runtime_error("bitmap of " + std::to_string(bm->width) + " x " + std::to_string(bm->height) +
                               " pixels holds only " + std::to_string(bm->pixels.size()));
    }
    auto found = images_.find(bm);
    if (found == images_.end()) found = images_.emplace(bm, WriteImage(*bm)).first;
    c_ += "q ";
    Num(c_, im.width * kPointsPerMm, 6);
    c_ += " 0 0 ";
    Num(c_, -im.height * kPointsPerMm, 6);
    c_ += ' ';
    Num(c_, im.x * kPointsPerMm, 6);
    c_ += ' ';
    Num(c_, (im.y + im.height) * kPointsPerMm, 6);
    c_ += " cm /Im";
    Int(c_, found->second);
    c_ += " Do Q\n";
  }

  // One image object per bitmap for the whole document, with a soft mask when it is not opaque.
  int WriteImage(const Bitmap& bm) {
    const std::size_t n = static_cast<std::size_t>(bm.width) * static_cast<std::size_t>(bm.height);
    std::string rgb, alpha;
    rgb.reserve(n * 3);
    alpha.reserve(n);
    bool opaque = true;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t p = bm.pixels[i];
      rgb += static_cast<char>((p >> 16) & 0xFF);
      rgb += static_cast<char>((p >> 8) & 0xFF);
      rgb += static_cast<char>(p & 0xFF);
      alpha += static_cast<char>(p >> 24);
      opaque = opaque && (p >> 24) == 0xFF;
    }
    std::string size = "/Width " + std::to_string(bm.width) + " /Height " + std::to_string(bm.height);
    int mask = 0;
    if (!opaque) {
      mask = NewObject();
      Stream(mask, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray /BitsPerComponent 8", alpha);
    }
    const int id = NewObject();
    std::string dict =
        "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true";
    if (mask) dict += " /SMask " + std::to_string(mask) + " 0 R";
    Stream(id, dict, rgb);
    return id;
  }

  // ---- document objects --------------------------------------------------------------------------
  void WriteFonts() {
    for (auto& slot : fonts_) {
      if (!slot) continue;
      EmbeddedFont& f = *slot;
      std::vector<bool> used(f.advance.size(), false);
      std::uint32_t hash = 2166136261u;
      for (std::size_t g = 0; g < f.advance.size(); ++g) {
        if (f.advance[g] < 0) continue;
        used[g] = true;
        hash = (hash ^ static_cast<std::uint32_t>(g)) * 16777619u;
      }
      // A subset's name starts with six capitals of its own.
      std::string name;
      for (int i = 0; i < 6; ++i, hash /= 26) name += static_cast<char>('A' + hash % 26);
      name += "+" + f.ttf.PostScriptName();

      const std::string file = f.ttf.Subset(used);
      const int font_file = NewObject();
      Stream(font_file, "/Length1 " + std::to_string(file.size()), file);

      const double scale = 1000.0 / f.ttf.UnitsPerEm();
      const int descriptor = NewObject();
      Begin(descriptor);
      out_ += "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + (f.italic ? "96" : "32") + " /FontBBox [";
      for (int v : f.ttf.BoundingBox()) {
        out_ += ' ';
        Int(out_, std::lround(v * scale));
      }
      out_ += " ] /ItalicAngle ";
      out_ += f.italic ? "-12" : "0";
      out_ += " /Ascent ";
      Num(out_, 1000.0 * FontAscent(Font{}) / FontEm());
      out_ += " /Descent ";
      Num(out_, -1000.0 * (LineHeight(Font{}) - FontAscent(Font{})) / FontEm());
      out_ += " /CapHeight 716 /StemV ";
      out_ += f.bold ? "140" : "80";
      out_ += " /FontFile2 ";
      Int(out_, font_file);
      out_ += " 0 R >>\n";
      End();

      const int cid_font = NewObject();
      Begin(cid_font);
      out_ += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
      Int(out_, descriptor);
      out_ += " 0 R /CIDToGIDMap /Identity /W [";
      for (std::size_t g = 0; g < f.advance.size();) {
        if (f.advance[g] < 0) {
          ++g;
          continue;
        }
        out_ += ' ';
        Int(out_, static_cast<long long>(g));
        out_ += " [";
        for (; g < f.advance.size() && f.advance[g] >= 0; ++g) {
          out_ += ' ';
          Num(out_, f.advance[g] * 1000.0 / UnitsPerEm());
        }
        out_ += " ]";
      }
      out_ += " ] >>\n";
      End();

      const int to_unicode = NewObject();
      Stream(to_unicode, "", UnicodeMap(f));

      Begin(f.object);
      out_ += "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [ ";
      Int(out_, cid_font);
      out_ += " 0 R ] /ToUnicode ";
      Int(out_, to_unicode);
      out_ += " 0 R >>\n";
      End();
    }
  }

  // Millimetres per em of an 8-point font, to turn the metrics' ascent and descent into 1/1000 em.
  static double FontEm() { return Font{}.size_pt * 25.4 / 72.0; }

  // Which characters the glyphs stand for, so the text can be copied and searched.
  static std::string UnicodeMap(const EmbeddedFont& f) {
    std::vector<std::size_t> glyphs;
    for (std::size_t g = 0; g < f.advance.size(); ++g) {
      if (f.advance[g] >= 0) glyphs.push_back(g);
    }
    std::string m =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (std::size_t i = 0; i < glyphs.size(); i += 100) {
      const std::size_t n = std::min<std::size_t>(100, glyphs.size() - i);
      Int(m, static_cast<long long>(n));
      m += " beginbfchar\n";
      for (std::size_t k = i; k < i + n; ++k) {
        m += '<';
        Hex4(m, static_cast<unsigned>(glyphs[k]));
        m += "> <";
        Utf16Hex(m, f.unicode[glyphs[k]]);
        m += ">\n";
      }
      m += "endbfchar\n";
    }
    m += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return m;
  }

  void WriteResources() {
    Begin(3);
    out_ += "<< /Font <<";
    for (const auto& slot : fonts_) {
      if (!slot) continue;
      out_ += " /" + slot->resource + " ";
      Int(out_, slot->object);
      out_ += " 0 R";
    }
    out_ += " >> /XObject <<";
    for (const auto& [bitmap, id] : images_) {
      out_ += " /Im";
      Int(out_, id);
      out_ += ' ';
      Int(out_, id);
      out_ += " 0 R";
    }
    out_ += " >> >>\n";
    End();
  }

  void WritePageTree(const std::vector<int>& pages) {
    Begin(2);
    out_ += "<< /Type /Pages /Kids [";
    for (int id : pages) {
      out_ += ' ';
      Int(out_, id);
      out_ += " 0 R";
    }
    out_ += " ] /Count ";
    Int(out_, static_cast<long long>(pages.size()));
    out_ += " >>\n";
    End();
  }

  int WriteOutline(const Document& doc, const std::vector<int>& pages) {
    if (doc.outline.empty()) return 0;
    const int root = NewObject();
    std::vector<int> items;
    for (std::size_t i = 0; i < doc.outline.size(); ++i) items.push_back(NewObject());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const OutlineEntry& e = doc.outline[i];
      Begin(items[i]);
      out_ += "<< /Title " + TextString(e.title) + " /Parent " + std::to_string(root) + " 0 R";
      if (i > 0) out_ += " /Prev " + std::to_string(items[i - 1]) + " 0 R";
      if (i + 1 < items.size()) out_ += " /Next " + std::to_string(items[i + 1]) + " 0 R";
      out_ += " /Dest [";
      Int(out_, pages[static_cast<std::size_t>(e.page)]);
      out_ += " 0 R /XYZ 0 ";
      Num(out_, page_height_pt_ - e.y * kPointsPerMm);
      out_ += " 0] >>\n";
      End();
    }
    Begin(root);
    out_ += "<< /Type /Outlines /First " + std::to_string(items.front()) + " 0 R /Last " +
            std::to_string(items.back()) + " 0 R /Count " + std::to_string(items.size()) + " >>\n";
    End();
    return root;
  }

  int WriteInfo(const Document& doc) {
    const std::string& title = doc.file_title.empty() ? doc.title : doc.file_title;
    const int id = NewObject();
    Begin(id);
    out_ += "<<";
    if (!title.empty()) out_ += " /Title " + TextString(title);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    localtime_s(&local, &now);
    gmtime_s(&utc, &now);
#else
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
#endif
    char date[40];
    std::strftime(date, sizeof date, "D:%Y%m%d%H%M%S", &local);
    // The offset from UTC, worked out from the two broken-down times (strftime's %z is a zone
    // name, not an offset, on Windows).
    std::tm local_fields = local;
    utc.tm_isdst = local_fields.tm_isdst;
    // (within a day either way: time zones lie between -12 and +14 hours)
    const int offset_min = static_cast<int>(std::clamp<long>(
        std::lround(std::difftime(std::mktime(&local_fields), std::mktime(&utc)) / 60), -24 * 60 + 1, 24 * 60 - 1));
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d'%02d'", offset_min < 0 ? '-' : '+', std::abs(offset_min) / 60,
                  std::abs(offset_min) % 60);
    out_ += " /CreationDate (" + std::string(date) + zone + ") >>\n";
    End();
    return id;
  }

  const PdfSink& sink_;
  double page_width_ = 0;
  std::vector<int> pages_;  // the page objects
  std::vector<int> late_;   // the streams of the pages' late items, in order
  std::string out_;         // written to the file in large pieces
  std::size_t written_ = 0;
  std::vector<std::size_t> offsets_;
  double page_height_pt_ = 0;
  Bytes c_;       // the page being drawn
  Bytes glyphs_;  // the text run being drawn, as glyphs
  Bytes matrix_;  // the text matrix's size part for matrix_size_
  double matrix_size_ = 0;
  long long fill_ = -1, stroke_ = -1;
  double line_width_ = -1;
  const EmbeddedFont* font_ = nullptr;
  std::array<std::unique_ptr<EmbeddedFont>, 4> fonts_;
  std::array<std::unique_ptr<TrueTypeFont>, 4> read_;  // faces read ahead, not embedded yet
  std::map<const Bitmap*, int> images_;
#if R08_PDF_DEFLATE
  Deflater deflate_;
  BackgroundDeflate background_;
  // Buffers given back by background_ for the next page streams: one drawn in, one deflated into.
  std::vector<std::pair<std::string, std::string>> spare_;
#endif
};

// What stops a document from being written: no pages, or an outline entry beyond them.
void CheckWritable(const Document& doc) {
  if (doc.pages.empty()) throw std::runtime_error("the document has no pages");
  for (const OutlineEntry& e : doc.outline) {
    if (e.page < 0 || e.page >= static_cast<int>(doc.pages.size())) {
      throw std::runtime_error("outline entry \"" + e.title + "\" points to page " + std::to_string(e.page + 1) +
                               " of " + std::to_string(doc.pages.size()));
    }
  }
}

}  // namespace

void WritePdf(const Document& doc, const PdfSink& write) {
  CheckWritable(doc);
  Writer writer(write);
  writer.Start(doc.page_width, doc.page_height);
  for (const Page& page : doc.pages) writer.AddPage(page, {});
  writer.Finish(doc, false);
}

void WritePdf(const Document& doc, const std::string& path) {
  try {
    CheckWritable(doc);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot write PDF file " + Quoted(path) + ": " + e.what());
  }
  // Written beside the file and renamed into place: a failure leaves the old file as it was.
  try {
    NewFile file(path);
    WritePdf(doc, [&file](std::string_view bytes) { file.Write(bytes); });
    file.Commit();
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot write PDF file " + Quoted(path) + ": " + e.what());
  }
}

struct PdfPages::State {
  explicit State(PdfSink write) : sink(std::move(write)), writer(sink) {}
  PdfSink sink;
  Writer writer;
  bool started = false;
};

PdfPages::PdfPages(PdfSink write) : state_(std::make_unique<State>(std::move(write))) {}

PdfPages::~PdfPages() = default;

void PdfPages::Add(const Document& so_far, const Page& page, const std::vector<std::size_t>& late) {
  if (!std::is_sorted(late.begin(), late.end()) || (!late.empty() && late.back() >= page.items.size())) {
    throw std::runtime_error("late items out of order or beyond the page's items");
  }
  if (!state_->started) {
    state_->writer.Start(so_far.page_width, so_far.page_height);
    state_->started = true;
  }
  state_->writer.AddPage(page, late);
}

void PdfPages::ReadFonts() { state_->writer.ReadFonts(); }

void PdfPages::Finish(const Document& doc) {
  CheckWritable(doc);
  if (state_->writer.PageCount() != static_cast<int>(doc.pages.size())) {
    throw std::runtime_error("the document has " + std::to_string(doc.pages.size()) + " pages, " +
                             std::to_string(state_->writer.PageCount()) + " were written");
  }
  state_->writer.Finish(doc, true);
}

}  // namespace r08::report
