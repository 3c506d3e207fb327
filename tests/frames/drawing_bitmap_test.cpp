// Pixel meaning of the four surface layouts and source-over blending.
#include <gtest/gtest.h>

#include <stdio.h>

#include <vector>

#include <duvizeziru/frames/bitmap.h>

#include "frames/bitmap_layout_name.h"

namespace {

// One colour and the exact bytes it must become. The bytes are listed in memory order, low byte
// first: the 16-bit word 0xF800 is {0x00, 0xF8}.
struct LayoutCase {
  ZeBitmapFormat format;
  ZeBitmapChannelOrder order;
  int bytes;
  // Alpha is in the top byte, then red, green and blue, whatever the surface layout.
  uint32_t colour;          // written
  std::vector<uint8_t> memory;  // bytes of that pixel in memory
};

class BitmapLayout : public ::testing::TestWithParam<LayoutCase> {};

// Writes the last pixel of a 2x2 surface without row padding, then checks its bytes, its value
// when read back, and that the other three pixels stayed zero.
TEST_P(BitmapLayout, PixelBytesHaveTheLayoutsMeaning) {
  const LayoutCase& c = GetParam();
  std::vector<uint8_t> buffer(static_cast<size_t>(c.bytes) * 2 * 2, 0);
  CZeBitmap bitmap(2, 2, 2 * c.bytes, c.format, buffer.data(), c.order);
  ASSERT_TRUE(bitmap.IsValid());
  bitmap.SetPixel(1, 1, c.colour);
  // Pixel (1, 1) starts one row of 2 * bytes plus one pixel in, at 3 * bytes: for 24 bits that is
  // byte 9 of 12.
  std::vector<uint8_t> pixel(buffer.begin() + 3 * c.bytes, buffer.end());
  EXPECT_EQ(pixel, c.memory);
  // Only the 32-bit layout stores alpha, so 0x80 comes back as written there; the others read back
  // as fully opaque.
  EXPECT_EQ(bitmap.GetPixel(1, 1), c.format == ZE_BITMAP_FORMAT_32BPP_ARGB
                                        ? c.colour
                                        : (c.colour | 0xFF000000u));
  // Nothing else changed.
  for (int i = 0; i < 3 * c.bytes; ++i) EXPECT_EQ(buffer[i], 0) << i;
}

// Full-scale channels survive every layout exactly.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BitmapLayout,
    ::testing::Values(
        LayoutCase{ZE_BITMAP_FORMAT_24BPP_RGB, ZE_BITMAP_RED_HIGH, 3, 0xFFFF0000u, {0, 0, 255}},
        LayoutCase{ZE_BITMAP_FORMAT_32BPP_ARGB, ZE_BITMAP_RED_HIGH, 4, 0x80FFFF00u,
                   {0, 255, 255, 0x80}},
        // Red in bits 11-15.
        LayoutCase{ZE_BITMAP_FORMAT_16BPP_RGB565, ZE_BITMAP_RED_HIGH, 2, 0xFFFF0000u, {0x00, 0xF8}},
        LayoutCase{ZE_BITMAP_FORMAT_16BPP_RGB565, ZE_BITMAP_RED_HIGH, 2, 0xFF00FF00u, {0xE0, 0x07}},
        // Red in bits 10-14, bit 15 unused.
        LayoutCase{ZE_BITMAP_FORMAT_16BPP_RGB555, ZE_BITMAP_RED_HIGH, 2, 0xFFFF0000u, {0x00, 0x7C}},
        LayoutCase{ZE_BITMAP_FORMAT_16BPP_RGB555, ZE_BITMAP_RED_HIGH, 2, 0xFF0000FFu, {0x1F, 0x00}},
        // Blue-high words keep red in the low bits.
        LayoutCase{ZE_BITMAP_FORMAT_16BPP_RGB565, ZE_BITMAP_BLUE_HIGH, 2, 0xFFFF0000u, {0x1F, 0x00}},
        LayoutCase{ZE_BITMAP_FORMAT_16BPP_RGB555, ZE_BITMAP_BLUE_HIGH, 2, 0xFF0000FFu,
                   {0x00, 0x7C}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      // Several cases share a layout, so the colour is added to keep the names unique, as in
      // rgb565_red_high_FFFF0000. The suffix takes 9 characters and a terminator, which fits in
      // 16.
      const LayoutCase& c = info.param;
      char colour[16];
      snprintf(colour, sizeof(colour), "_%08X", static_cast<unsigned>(c.colour));
      return ZeBitmapLayoutName(c.format, c.order) + colour;
    });

// Coverage runs from 0 to 255. White at 128 over opaque black gives 255 * 128 / 255 = 128, or
// 0x80, in each colour channel, while the alpha stays full.
TEST(BitmapBlend, SourceOverOnOpaqueAndTransparentPixels) {
  std::vector<uint8_t> buffer(4 * 2, 0);
  CZeBitmap bitmap(2, 1, 8, ZE_BITMAP_FORMAT_32BPP_ARGB, buffer.data());
  bitmap.SetPixel(0, 0, 0xFF000000u);  // opaque black
  // pixel 1 stays transparent black
  bitmap.BlendPixel(0, 0, 0xFFFFFFFFu, 128);
  bitmap.BlendPixel(1, 0, 0xFFFFFFFFu, 128);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF808080u);
  // Over nothing the colour keeps its value and only the alpha is partial.
  EXPECT_EQ(bitmap.GetPixel(1, 0), 0x80FFFFFFu);
  // The colour's own alpha scales the coverage.
  bitmap.SetPixel(0, 0, 0xFF000000u);
  // Alpha 0x80 at full coverage has the same effect as an opaque colour at coverage 128, hence the
  // same grey. The pixel was set back to black first, since blending over the earlier grey would
  // give a lighter one.
  bitmap.BlendPixel(0, 0, 0x80FFFFFFu, 255);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF808080u);
}

// The two ends of the range are exact: coverage 255 replaces the old colour entirely and coverage
// 0 leaves it untouched, with no rounding drift.
TEST(BitmapBlend, OpaqueLayoutsMixTheirColours) {
  std::vector<uint8_t> buffer(3, 0);
  CZeBitmap bitmap(1, 1, 3, ZE_BITMAP_FORMAT_24BPP_RGB, buffer.data());
  bitmap.BlendPixel(0, 0, 0xFF00C800u, 255);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF00C800u);
  bitmap.BlendPixel(0, 0, 0xFFC80000u, 0);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF00C800u);
}

// A surface is invalid without memory, with no width, with no format, or with rows too short for
// its width: two 32-bit pixels need 8 bytes, not 4.
TEST(BitmapBounds, InvalidSurfacesAndOutsidePixelsAreIgnored) {
  std::vector<uint8_t> buffer(4, 0);
  EXPECT_FALSE(CZeBitmap(1, 1, 4, ZE_BITMAP_FORMAT_32BPP_ARGB, nullptr).IsValid());
  EXPECT_FALSE(CZeBitmap(0, 1, 4, ZE_BITMAP_FORMAT_32BPP_ARGB, buffer.data()).IsValid());
  EXPECT_FALSE(CZeBitmap(2, 1, 4, ZE_BITMAP_FORMAT_32BPP_ARGB, buffer.data()).IsValid());
  EXPECT_FALSE(CZeBitmap(1, 1, 4, ZE_BITMAP_FORMAT_NONE, buffer.data()).IsValid());
  CZeBitmap bitmap(1, 1, 4, ZE_BITMAP_FORMAT_32BPP_ARGB, buffer.data());
  // The buffer holds exactly one pixel, so these writes would land outside it if they were not
  // dropped. Reads outside the surface return 0.
  bitmap.SetPixel(1, 0, 0xFFFFFFFFu);
  bitmap.SetPixel(0, -1, 0xFFFFFFFFu);
  bitmap.BlendPixel(-1, 0, 0xFFFFFFFFu, 255);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 0u);
  EXPECT_EQ(bitmap.GetPixel(5, 5), 0u);
}

}  // namespace
