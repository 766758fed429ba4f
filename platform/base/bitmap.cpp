// Decoding and encoding of Windows bitmap streams.
#include "platform/base/bitmap.h"

namespace r08 {
namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
  // Little-endian read; the top byte is widened to 32 bits before the shift by 24, so the result
  // never passes through a signed int.
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

}  // namespace

std::optional<Bitmap> DecodeBmp(const std::string& b) {
  // 54 bytes is the 14-byte file header plus the smallest accepted info header of 40 bytes, and
  // the stream must start with the "BM" signature.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const std::uint32_t data_offset = U32(b, 10);
  const std::uint32_t header_size = U32(b, 14);
  // The fields below are read at fixed offsets of the 40-byte layout, so the info header must be
  // at least that long and lie inside the stream.
  if (header_size < 40 || 14 + header_size > b.size()) return std::nullopt;
  const std::int32_t width = static_cast<std::int32_t>(U32(b, 18));
  const std::int32_t raw_height = static_cast<std::int32_t>(U32(b, 22));
  const std::uint16_t planes = U16(b, 26), bpp = U16(b, 28);
  const std::uint32_t compression = U32(b, 30);
  std::uint32_t colors_used = U32(b, 46);
  if (planes != 1 || (bpp != 8 && bpp != 24 && bpp != 32)) return std::nullopt;
  // Compression 3 (bit fields) is accepted only at 32 bits, and its masks are not read: each pixel
  // is taken as blue, green and red in its low three bytes.
  if (compression != 0 && !(compression == 3 && bpp == 32)) return std::nullopt;
  // A negative height marks top-down rows; a size over 20000 in either direction is refused.
  if (width <= 0 || raw_height == 0 || width > 20000 || raw_height > 20000 || raw_height < -20000) return std::nullopt;
  const bool top_down = raw_height < 0;
  const int height = top_down ? -raw_height : raw_height;
  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits fill 9 bytes and take a
  // stride of ((72 + 31) / 32) * 4 = 12.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  // The check is written as a subtraction so that it cannot overflow itself; every row must lie
  // between the data offset and the end of the stream.
  if (data_offset > b.size() || stride * height > b.size() - data_offset) return std::nullopt;

  std::vector<std::uint32_t> palette;
  if (bpp == 8) {
    // A count of 0 or above 256 means a full 256-entry palette, which must then fit between the
    // info header and the pixel data.
    if (colors_used == 0 || colors_used > 256) colors_used = 256;
    std::size_t at = 14 + header_size;
    if (at + colors_used * 4 > data_offset) return std::nullopt;
    // Palette entries are blue, green, red and a reserved byte; the reserved byte is replaced by
    // full opacity.
    for (std::uint32_t i = 0; i < colors_used; ++i) palette.push_back(0xFF000000u | (U32(b, at + i * 4) & 0xFFFFFF));
  }
  Bitmap out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Unless the picture is top-down, the file stores the bottom row first, so output row y reads
    // file row height - 1 - y.
    const std::size_t row = data_offset + stride * static_cast<std::size_t>(top_down ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel;
      if (bpp == 8) {
        std::uint8_t index = static_cast<std::uint8_t>(b[row + x]);
        // A palette with fewer than 256 entries leaves higher indexes without a colour, and such a
        // picture is refused as a whole.
        if (index >= palette.size()) return std::nullopt;
        pixel = palette[index];
      } else if (bpp == 24) {
        std::size_t at = row + static_cast<std::size_t>(x) * 3;
        pixel = 0xFF000000u | static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
                static_cast<std::uint8_t>(b[at + 2]) << 16;
      } else {
        // The fourth byte of a 32-bit pixel is dropped and the pixel made opaque.
        pixel = 0xFF000000u | (U32(b, row + static_cast<std::size_t>(x) * 4) & 0xFFFFFF);
      }
      out.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
    }
  }
  return out;
}

std::string EncodeBmp24(const Bitmap& bitmap) {
  const std::uint32_t width = static_cast<std::uint32_t>(bitmap.width);
  const std::uint32_t height = static_cast<std::uint32_t>(bitmap.height);
  // Same four-byte padding as in decoding: a 3-pixel row fills 9 bytes and is padded to 12.
  const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t data_size = stride * height;
  std::string out;
  out.reserve(14 + 40 + data_size);
  auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  u32(14 + 40 + data_size);
  u16(0);
  u16(0);
  // Pixel data starts right after the two headers, at byte 54, because a 24-bit picture has no
  // palette.
  u32(14 + 40);
  // BITMAPINFOHEADER: bottom-up rows, 24 bits, no compression, 2835 pixels a metre (72 dpi).
  u32(40);
  u32(width);
  u32(height);
  u16(1);
  u16(24);
  u32(0);
  u32(data_size);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  // Counts y down from height - 1 to 0, so the bottom row is written first, as the positive height
  // in the header declares.
  for (std::uint32_t y = height; y-- > 0;) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = bitmap.pixels[static_cast<std::size_t>(y) * width + x];
      // Bytes go out as blue, green and red from the low end of 0xAARRGGBB; alpha is not written.
      out.push_back(static_cast<char>(pixel & 0xFF));
      out.push_back(static_cast<char>(pixel >> 8 & 0xFF));
      out.push_back(static_cast<char>(pixel >> 16 & 0xFF));
    }
    for (std::uint32_t pad = width * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace r08
