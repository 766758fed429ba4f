// Windows bitmap streams: what EncodeBmp24 writes reads back through DecodeBmp, row padding and
// header fields included.
#include "platform/base/bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace r08 {
namespace {

// Each test builds a bitmap, encodes it with EncodeBmp24 and checks header fields at fixed byte
// offsets through U32At, which joins four bytes lowest first into one 32-bit value. It then
// decodes the stream with DecodeBmp and expects the same width, height and pixels back. Pattern
// derives every pixel from x and y, so a swapped row, column or channel changes the result, and it
// makes each pixel opaque because the encoder keeps no alpha.
std::uint32_t U32At(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

Bitmap Pattern(int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The red term is not masked. At x = 159 it is above 255, but its higher bits land on alpha
      // bits that are already set, so only its low byte shows as red.
      b.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 37 + y) << 16 |
                         static_cast<std::uint32_t>(y * 53 + 1) % 256 << 8 | static_cast<std::uint32_t>(x ^ y) % 256);
    }
  }
  return b;
}

struct Size {
  int width, height, stride;
};

TEST(EncodeBmp24, ReadsBackWithPaddedRowsForEveryWidth) {
  // The stride is width times three, rounded up to a multiple of four bytes: width 5 gives 15,
  // padded to 16, and width 160 gives exactly 480.
  for (const Size& s :
       {Size{1, 1, 4}, Size{2, 3, 8}, Size{3, 2, 12}, Size{4, 5, 12}, Size{5, 1, 16}, Size{160, 60, 480}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    const Bitmap in = Pattern(s.width, s.height);
    const std::string bytes = EncodeBmp24(in);
    ASSERT_EQ(bytes.size(), 54u + static_cast<std::size_t>(s.stride) * s.height);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(U32At(bytes, 2), bytes.size());
    EXPECT_EQ(U32At(bytes, 10), 54u);                                   // pixels right after the two headers
    EXPECT_EQ(U32At(bytes, 22), static_cast<std::uint32_t>(s.height));  // positive: bottom-up rows
    EXPECT_EQ(U32At(bytes, 34), static_cast<std::uint32_t>(s.stride * s.height));
    EXPECT_EQ(U32At(bytes, 38), 2835u);  // 72 dpi
    const std::optional<Bitmap> out = DecodeBmp(bytes);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->width, in.width);
    EXPECT_EQ(out->height, in.height);
    EXPECT_EQ(out->pixels, in.pixels);
  }
}

TEST(EncodeBmp24, TheBottomRowComesFirstAndAlphaIsDropped) {
  Bitmap b;
  b.width = 1;
  b.height = 2;
  b.pixels = {0x11223344u, 0x80AABBCCu};  // top, bottom
  const std::string bytes = EncodeBmp24(b);
  EXPECT_EQ(bytes.substr(54, 3), "\xCC\xBB\xAA");  // the bottom row, blue first
  // With width 1 each row takes four bytes, three of colour and one of padding, so the top row
  // starts at offset 58.
  EXPECT_EQ(bytes.substr(58, 3), "\x44\x33\x22");
  EXPECT_EQ(DecodeBmp(bytes)->pixels, (std::vector<std::uint32_t>{0xFF223344u, 0xFFAABBCCu}));
}

}  // namespace
}  // namespace r08
