// Device-independent bitmaps: a decoded picture (32-bit BGRA rows, top-down) read from a
// Windows bitmap stream (BMP file) with 8, 24 or 32 bits per pixel, uncompressed, and written
// back as a 24-bit stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace r08 {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row after row from the top
};

// Nothing when the bytes are no readable bitmap stream.
std::optional<Bitmap> DecodeBmp(const std::string& bytes);

// A 24-bit Windows bitmap stream of the picture: BITMAPFILEHEADER and BITMAPINFOHEADER, rows
// bottom-up padded to four bytes, no compression, 72 dpi; the alpha channel is dropped.
std::string EncodeBmp24(const Bitmap& bitmap);

}  // namespace r08
