// PNG output of a prepared document through cairo: one drawing routine that works in
// millimetres; text glyphs are placed at the built-in Arial advances.
#include "platform/report/cairo/cairo_renderer.h"

#include <cairo.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/base/new_file.h"
#include "platform/report/text_metrics.h"

namespace r08::report {
namespace {

// cairo is loaded when a PNG is first asked for, so programs that write only PDF or text never
// load it and its dependencies. The names below stand for the library's functions in this file.
#define R08_CAIRO_FUNCTIONS(X)           \
  X(cairo_clip)                          \
  X(cairo_create)                        \
  X(cairo_destroy)                       \
  X(cairo_device_to_user_distance)       \
  X(cairo_fill)                          \
  X(cairo_font_options_create)           \
  X(cairo_font_options_destroy)          \
  X(cairo_font_options_set_antialias)    \
  X(cairo_font_options_set_hint_metrics) \
  X(cairo_get_scaled_font)               \
  X(cairo_get_source)                    \
  X(cairo_get_target)                    \
  X(cairo_glyph_free)                    \
  X(cairo_image_surface_create)          \
  X(cairo_image_surface_get_data)        \
  X(cairo_image_surface_get_stride)      \
  X(cairo_line_to)                       \
  X(cairo_move_to)                       \
  X(cairo_paint)                         \
  X(cairo_pattern_set_extend)            \
  X(cairo_pattern_set_filter)            \
  X(cairo_rectangle)                     \
  X(cairo_restore)                       \
  X(cairo_save)                          \
  X(cairo_scale)                         \
  X(cairo_scaled_font_text_to_glyphs)    \
  X(cairo_select_font_face)              \
  X(cairo_set_antialias)                 \
  X(cairo_set_font_options)              \
  X(cairo_set_font_size)                 \
  X(cairo_set_line_cap)                  \
  X(cairo_set_line_join)                 \
  X(cairo_set_line_width)                \
  X(cairo_set_source_rgb)                \
  X(cairo_set_source_rgba)               \
  X(cairo_set_source_surface)            \
  X(cairo_show_text_glyphs)              \
  X(cairo_status)                        \
  X(cairo_status_to_string)              \
  X(cairo_stroke)                        \
  X(cairo_surface_destroy)               \
  X(cairo_surface_flush)                 \
  X(cairo_surface_get_type)              \
  X(cairo_surface_mark_dirty)            \
  X(cairo_surface_status)                \
  X(cairo_surface_write_to_png_stream)   \
  X(cairo_text_cluster_free)             \
  X(cairo_translate)
// Each X-macro entry becomes a file-scope pointer with the exact type and name of cairo's own
// function, so the calls below resolve to these pointers instead of to the library's symbols. They
// stay null until LoadCairo has filled them, so every entry point must call LoadCairo first.
#define R08_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
R08_CAIRO_FUNCTIONS(R08_CAIRO_POINTER)
#undef R08_CAIRO_POINTER

// Loads cairo once; throws naming the library or the function that is missing.
void LoadCairo() {
  // The static lambda runs once, on the first call, and C++ runs it only once even when first
  // calls race. An empty result means every pointer resolved. Otherwise the message is kept, and
  // every later call rethrows it without trying to load again.
  static const std::string error = []() -> std::string {
    constexpr const char* kLibrary = "libcairo.so.2";
    // RTLD_NOW resolves all of the library's symbols now, so a missing dependency fails here
    // rather than at a later call. RTLD_LOCAL keeps cairo's symbols from resolving libraries
    // loaded later, and each function is fetched by name with dlsym.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      return std::string("cannot load ") + kLibrary + (why ? std::string(": ") + why : std::string());
    }
// The lambda stops at the first function the library lacks and names it. Pointers resolved before
// that one stay set, but the cached error makes every later LoadCairo throw, so they are never
// reached.
#define R08_CAIRO_RESOLVE(name)                                   \
  name = reinterpret_cast<decltype(name)>(dlsym(library, #name)); \
  if (!name) return std::string(kLibrary) + " has no function " #name;
    R08_CAIRO_FUNCTIONS(R08_CAIRO_RESOLVE)
#undef R08_CAIRO_RESOLVE
    return {};
  }();
  if (!error.empty()) throw std::runtime_error("cannot write PNG: " + error);
}

// Arial is not installed on Linux; Liberation Sans has the same advances and shapes close to it.
constexpr const char* kFontFace = "Liberation Sans";

// The deleters call through the loaded pointers, so these guards may only own objects made after
// LoadCairo succeeded. They release surfaces, contexts and font options when an exception unwinds
// out of drawing.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct FontOptionsDeleter {
  void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Color keeps red in bits 16–23, green in bits 8–15 and blue in bits 0–7; any top byte is ignored.
// For example, 0xFF8000 gives (1, 128/255 ≈ 0.502, 0).
void SetColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// cairo refuses malformed UTF-8; the metrics measure each bad byte as one unknown character
// (the width of '?'), so each bad byte becomes a '?' here and the widths stay the same.
std::string ValidUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t at = 0; at < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    // The lead byte gives the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and
    // 11110xxx four. A stray continuation byte (10xxxxxx) or F8–FF gets length 0, which marks it
    // bad.
    std::size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len > 0 && at + len <= s.size();
    // These are the payload bits of the lead byte. The loop below shifts six bits from each
    // continuation byte into them.
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t i = 1; ok && i < len; ++i) {
      const auto b = static_cast<unsigned char>(s[at + i]);
      ok = (b & 0xC0) == 0x80;
      cp = cp << 6 | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.append(s, at, len);
      at += len;
    } else {
      // A bad sequence costs one '?' for its first byte only, and scanning starts again at the
      // next byte.
      out.push_back('?');
      ++at;
    }
  }
  return out;
}

class PageDrawer {
 public:
  explicit PageDrawer(cairo_t* cr) : cr_(cr) {
    // Glyph positions come from our table; unhinted outlines keep the shapes true to the font.
    std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr_, options.get());
    // raster_ is true only for an image surface; DrawItem(Image) uses it to decide on edge
    // padding.
    raster_ = cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_IMAGE;
  }

  // Draws the page in millimetres; the caller has scaled the context to them.
  void Draw(const Page& page) {
    // Primitives are painted in list order, so a later item covers an earlier one where they
    // overlap.
    for (const Primitive& item : page.items) {
      std::visit([this](const auto& p) { DrawItem(p); }, item);
    }
  }

 private:
  void DrawItem(const TextRun& t) {
    // A run with empty text or a box without area draws nothing and leaves the cached font as it
    // was.
    if (t.text.empty() || t.width <= 0 || t.height <= 0) return;
    // Alignment uses the table's width, not cairo's measure. For a 50 mm box and 20 mm of text,
    // Center starts at x + 15 and Right at x + 30.
    const double width = TextWidth(t.text, t.font);
    double x = t.x;
    if (t.align == Align::Center) x += (t.width - width) / 2;
    if (t.align == Align::Right) x += t.width - width;
    const double baseline = t.y + FontAscent(t.font);

    // The font is chosen only when it changes: choosing it is the costly part of a text run.
    const int font_key = (t.font.bold ? 1 : 0) | (t.font.italic ? 2 : 0);
    // font_key_ starts at -1, which no key (0–3) equals, so the first run always selects a font.
    // The font is set before the cairo_save below, so the cairo_restore after a clipped run keeps
    // it and the cache stays true.
    if (font_key != font_key_ || t.font.size_pt != font_size_) {
      cairo_select_font_face(cr_, kFontFace, t.font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                             t.font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      // The context is scaled to millimetres, so points become millimetres: 10 pt is 10 × 25.4 /
      // 72 ≈ 3.53 mm.
      cairo_set_font_size(cr_, t.font.size_pt * 25.4 / 72.0);
      font_key_ = font_key;
      font_size_ = t.font.size_pt;
    }
    // Clip only text that overflows its box: a clip per run makes PDF output several times
    // larger and slower, and text that fits draws the same without one.
    const double descent = LineHeight(t.font) - FontAscent(t.font);
    // The checks use 1e-6 mm of slack. Centred or right-aligned text wider than its box starts
    // left of t.x and so fails the first check. Vertically, the test amounts to LineHeight ≤
    // height.
    const bool fits = x >= t.x - 1e-6 && x + width <= t.x + t.width + 1e-6 &&
                      baseline - FontAscent(t.font) >= t.y - 1e-6 && baseline + descent <= t.y + t.height + 1e-6;
    if (!fits) {
      // This save is paired with the restore after drawing. That restore runs before the error is
      // thrown, so a failing run still leaves the context balanced.
      cairo_save(cr_);
      cairo_rectangle(cr_, t.x, t.y, t.width, t.height);
      cairo_clip(cr_);
    }
    SetColor(cr_, t.color);

    // The text is copied because a retry may replace it with repaired UTF-8, while the error
    // message keeps the original.
    std::string text = t.text;
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    cairo_glyph_t* glyphs = nullptr;
    cairo_text_cluster_t* clusters = nullptr;
    int glyph_count = 0, cluster_count = 0;
    cairo_text_cluster_flags_t flags{};
    // The lambda captures by reference, so the retry converts the repaired text. cairo allocates
    // the glyph and cluster arrays, and asking for clusters lets each glyph be mapped back to its
    // bytes.
    auto to_glyphs = [&] {
      return cairo_scaled_font_text_to_glyphs(font, x, baseline, text.data(), static_cast<int>(text.size()), &glyphs,
                                              &glyph_count, &clusters, &cluster_count, &flags);
    };
    cairo_status_t status = to_glyphs();
    // Only malformed UTF-8 gets a second try. Any other failure, or a second failure, falls
    // through to the error below.
    if (status == CAIRO_STATUS_INVALID_STRING) {
      text = ValidUtf8(text);
      status = to_glyphs();
    }
    if (status == CAIRO_STATUS_SUCCESS) {
      // Each cluster (one character for this font) starts where the table's advances put it;
      // glyphs inside a cluster keep the font's offsets from its first glyph.
      double pen = x;
      std::size_t byte = 0;
      int g = 0;
      for (int c = 0; c < cluster_count; ++c) {
        const cairo_text_cluster_t& cl = clusters[c];
        // A cluster with no glyphs moves no glyph, but its bytes still advance the pen.
        const double first = cl.num_glyphs > 0 ? glyphs[g].x : 0;
        for (int k = 0; k < cl.num_glyphs; ++k, ++g) glyphs[g].x = pen + (glyphs[g].x - first);
        pen += TextWidth(text.substr(byte, static_cast<std::size_t>(cl.num_bytes)), t.font);
        byte += static_cast<std::size_t>(cl.num_bytes);
      }
      // The text and clusters are passed along with the glyphs, so surfaces that keep text can
      // store it; an image surface draws only the glyphs.
      cairo_show_text_glyphs(cr_, text.data(), static_cast<int>(text.size()), glyphs, glyph_count, clusters,
                             cluster_count, flags);
    }
    // cairo's free functions accept null, so freeing here is right on every path, including a
    // conversion that failed before allocating.
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    if (!fits) cairo_restore(cr_);
    if (status != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot draw the text \"" + t.text + "\": " + cairo_status_to_string(status));
    }
  }

  void DrawItem(const Rect& r) {
    cairo_save(cr_);
    if (r.filled) {
      cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
      SetColor(cr_, r.fill);
      cairo_fill(cr_);
    }
    // A pen width of zero or less means no border here, unlike a Line, where zero means the
    // thinnest line.
    if (r.pen_width > 0) {
      cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
      cairo_set_line_width(cr_, r.pen_width);
      cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
      SetColor(cr_, r.pen);
      cairo_stroke(cr_);
    }
    cairo_restore(cr_);
  }

  void DrawItem(const Line& l) {
    cairo_save(cr_);
    double width = l.pen_width;
    if (width <= 0) {
      // A zero pen is the thinnest visible line, one device unit, as on a GDI device.
      double dx = 1, dy = 1;
      // This turns one device pixel into user units. At 300 dpi scaled to millimetres that is 25.4
      // / 300 ≈ 0.085 mm. Only the horizontal distance is used, and fabs keeps it positive.
      cairo_device_to_user_distance(cr_, &dx, &dy);
      width = std::fabs(dx);
    }
    cairo_move_to(cr_, l.x1, l.y1);
    cairo_line_to(cr_, l.x2, l.y2);
    cairo_set_line_width(cr_, width);
    // Butt caps end the line exactly at its end points instead of extending it by half the pen.
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    SetColor(cr_, l.pen);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }

  void DrawItem(const Image& im) {
    const Bitmap* bm = im.bitmap.get();
    if (!bm || bm->width <= 0 || bm->height <= 0 || im.width <= 0 || im.height <= 0) return;
    // Pixels are row-major, one 32-bit ARGB value each. A short buffer is an error, raised before
    // any surface is made.
    if (bm->pixels.size() < static_cast<std::size_t>(bm->width) * static_cast<std::size_t>(bm->height)) {
      throw std::runtime_error("bitmap of " + std::to_string(bm->width) + " x " + std::to_string(bm->height) +
                               " pixels holds only " + std::to_string(bm->pixels.size()));
    }
    cairo_surface_t* source = ImageSurface(*bm);
    cairo_save(cr_);
    cairo_translate(cr_, im.x, im.y);
    // One bitmap pixel becomes one user unit, so the rectangle below covers the image box. For
    // example, 200 pixels in 50 mm gives 0.25 mm per pixel.
    cairo_scale(cr_, im.width / bm->width, im.height / bm->height);
    cairo_set_source_surface(cr_, source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // On a raster the edge pixels are repeated so a scaled picture does not fade at its border.
    if (raster_) cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, bm->width, bm->height);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }

  // One cairo surface per bitmap for the whole document, so a PDF holds a repeated picture once.
  cairo_surface_t* ImageSurface(const Bitmap& bm) {
    // The cache is keyed by the bitmap's address, so items that share one Bitmap share one
    // surface. Entries live as long as this drawer.
    auto found = images_.find(&bm);
    if (found != images_.end()) return found->second.get();
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bm.width, bm.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot make a picture of " + std::to_string(bm.width) + " x " +
                               std::to_string(bm.height) +
                               " pixels: " + cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    // Direct pixel writes must sit between flush and mark_dirty, so cairo drops any cached copy of
    // the surface.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Rows are addressed by cairo's stride, which may exceed width × 4, while the source rows are
    // packed tightly.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < bm.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      const std::uint32_t* src = bm.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.width);
      for (int x = 0; x < bm.width; ++x) {
        // cairo wants premultiplied alpha.
        const std::uint32_t p = src[x];
        const std::uint32_t a = p >> 24;
        if (a == 0xFF) {
          row[x] = p;
        } else {
          // The lambda rounds c × a / 255 to the nearest integer. For c = 200 and a = 128: (25600
          // + 127) / 255 = 100.
          auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
          row[x] = a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
        }
      }
    }
    cairo_surface_mark_dirty(surface.get());
    return images_.emplace(&bm, std::move(surface)).first->second.get();
  }

  cairo_t* cr_;
  int font_key_ = -1;
  double font_size_ = 0;
  bool raster_ = false;
  std::map<const Bitmap*, SurfacePtr> images_;
};

// cairo records the first error of any drawing call in the context, so one check after the whole
// page catches failures from every call.
void CheckContext(cairo_t* cr, const std::string& what) {
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot draw " + what + ": " + cairo_status_to_string(cairo_status(cr)));
  }
}

// The surface as a PNG file, written beside it and renamed into place: a failure leaves the old
// file as it was and names its cause.
void SavePng(cairo_surface_t* surface, const std::string& path) {
  try {
    NewFile file(path);
    // The callback is a captureless lambda turned into a C function pointer, and an exception must
    // not unwind through cairo's C code. So the exception is stored in the sink, cairo is told of
    // a write error, and the exception is rethrown after cairo returns.
    struct Sink {
      NewFile* file;
      std::exception_ptr failure;
    } sink{&file, nullptr};
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
          Sink& to = *static_cast<Sink*>(closure);
          try {
            to.file->Write(data, length);
            return CAIRO_STATUS_SUCCESS;
          } catch (...) {
            to.failure = std::current_exception();
            return CAIRO_STATUS_WRITE_ERROR;
          }
        },
        &sink);
    // The stored exception is rethrown first, so its own message wins over cairo's generic
    // write-error status.
    if (sink.failure) std::rethrow_exception(sink.failure);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
    // Commit is reached only after cairo reported success and no write failed.
    file.Commit();
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot write PNG file " + Quoted(path) + ": " + e.what());
  }
}

}  // namespace

void WritePng(const Document& doc, int page_index, double dpi, const std::string& path) {
  // LoadCairo must come first: every cairo call and every deleter goes through the loaded
  // pointers.
  LoadCairo();
  if (page_index < 0 || page_index >= static_cast<int>(doc.pages.size())) {
    throw std::runtime_error("cannot write PNG file " + Quoted(path) + ": no page of index " +
                             std::to_string(page_index) + ", the document has " + std::to_string(doc.pages.size()) +
                             " page(s)");
  }
  if (!(dpi > 0)) throw std::runtime_error("cannot write PNG file " + Quoted(path) + ": resolution must be positive");
  const double px_per_mm = dpi / 25.4;
  // For example, A4 at 96 dpi gives 210 × 96 / 25.4 ≈ 793.7, which rounds to 794 pixels, and 297
  // mm gives 1122.5, which rounds to 1123 pixels.
  const long width = std::lround(doc.page_width * px_per_mm);
  const long height = std::lround(doc.page_height * px_per_mm);
  // 32767 is the largest side cairo accepts for an image surface.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
    throw std::runtime_error("cannot write PNG file " + Quoted(path) + ": page of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  }
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write PNG file " + Quoted(path) + ": " +
                             cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  {
    // The inner scope destroys the context before the surface is flushed and saved.
    ContextPtr cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_DEFAULT);
    // The scale comes after the paint, and the paint covers the whole surface either way.
    cairo_scale(cr.get(), px_per_mm, px_per_mm);
    PageDrawer drawer(cr.get());
    drawer.Draw(doc.pages[static_cast<std::size_t>(page_index)]);
    CheckContext(cr.get(), "page " + std::to_string(page_index + 1) + " into PNG file " + Quoted(path));
  }
  cairo_surface_flush(surface.get());
  SavePng(surface.get(), path);
}

void WriteScreenPng(const Document& doc, int page_index, int width, int height, Color background,
                    const int (&page_box)[4], const std::vector<ScreenBox>& boxes, const std::string& path) {
  LoadCairo();
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
    throw std::runtime_error("cannot write PNG file " + Quoted(path) + ": screen of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  }
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write PNG file " + Quoted(path) + ": " +
                             cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  {
    ContextPtr cr(cairo_create(surface.get()));
    SetColor(cr.get(), background);
    cairo_paint(cr.get());
    // When the page index is invalid or the page width is not positive, the picture holds only the
    // background. The width check also guards the division in the scale below.
    if (page_index >= 0 && page_index < static_cast<int>(doc.pages.size()) && doc.page_width > 0) {
      cairo_rectangle(cr.get(), page_box[0], page_box[1], page_box[2], page_box[3]);
      cairo_set_source_rgb(cr.get(), 1, 1, 1);
      cairo_fill(cr.get());
      cairo_save(cr.get());
      cairo_rectangle(cr.get(), page_box[0], page_box[1], page_box[2], page_box[3]);
      // The clip keeps overflowing items and the boxes inside page_box. Drawing that falls off the
      // surface is simply cut off.
      cairo_clip(cr.get());
      cairo_translate(cr.get(), page_box[0], page_box[1]);
      // Millimetres map to pixels per axis. For example, a 420-pixel box for a 210 mm page gives 2
      // pixels per millimetre.
      cairo_scale(cr.get(), page_box[2] / doc.page_width, page_box[3] / doc.page_height);
      PageDrawer drawer(cr.get());
      drawer.Draw(doc.pages[static_cast<std::size_t>(page_index)]);
      // The boxes use the page's millimetre coordinates and are painted after the page at alpha
      // 0.45, so the text beneath shows through.
      for (const ScreenBox& b : boxes) {
        cairo_rectangle(cr.get(), b.x, b.y, b.width, b.height);
        cairo_set_source_rgba(cr.get(), ((b.color >> 16) & 0xFF) / 255.0, ((b.color >> 8) & 0xFF) / 255.0,
                              (b.color & 0xFF) / 255.0, 0.45);
        cairo_fill(cr.get());
      }
      // The restore drops the clip and transform before the final status check.
      cairo_restore(cr.get());
    }
    CheckContext(cr.get(), "screen into PNG file " + Quoted(path));
  }
  cairo_surface_flush(surface.get());
  SavePng(surface.get(), path);
}

}  // namespace r08::report
