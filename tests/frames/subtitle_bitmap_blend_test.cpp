// The bitmap subtitle blend's integer arithmetic, block walk and placement.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include "frames/subtitle_bitmap_blend.h"
#include "support/case_name.h"

namespace {

uint32_t Ayuv(unsigned a, unsigned y, unsigned u, unsigned v) {
  return a << 24 | y << 16 | u << 8 | v;
}

// A planar 4:2:0 picture whose planes are exactly their pixels (no padding),
// so that a write outside the image is caught by AddressSanitizer.
struct Picture {
  Picture(int w, int h, uint8_t luma = 16, uint8_t chroma = 128)
      : width(w), height(h), cw((w + 1) / 2), ch((h + 1) / 2),
        y(static_cast<size_t>(w) * h, luma), u(static_cast<size_t>(cw) * ch, chroma),
        v(static_cast<size_t>(cw) * ch, chroma) {}
  bool Blend(const AVSubtitleRect& rect) {
    unsigned char* planes[3] = {y.data(), u.data(), v.data()};
    int linesizes[3] = {width, cw, cw};
    return ZeBlendBitmapSubtitle(planes, linesizes, rect, width, height);
  }
  uint8_t Y(int x, int row) const { return y[row * width + x]; }
  uint8_t U(int x, int row) const { return u[row * cw + x]; }
  uint8_t V(int x, int row) const { return v[row * cw + x]; }
  int width, height, cw, ch;
  std::vector<uint8_t> y, u, v;
};

// A w x h bitmap of one palette index over a palette of one entry.
struct Bitmap {
  Bitmap(int x, int y, int w, int h, uint32_t entry, int stride = 0)
      : pixels(static_cast<size_t>(stride ? stride : w) * h, 0), palette(4, 0) {
    palette[0] = entry;
    memset(&rect, 0, sizeof(rect));
    rect.x = x;
    rect.y = y;
    rect.w = w;
    rect.h = h;
    rect.type = SUBTITLE_BITMAP;
    rect.nb_colors = 4;
    rect.linesize[0] = stride ? stride : w;
    rect.data[0] = pixels.data();
    rect.data[1] = reinterpret_cast<uint8_t*>(palette.data());
  }
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;
  AVSubtitleRect rect;
};

struct LumaCase {
  unsigned alpha, y;
  uint8_t under, want;
};

class BitmapBlendLuma : public ::testing::TestWithParam<LumaCase> {};

TEST_P(BitmapBlendLuma, MixesByThePaletteAlpha) {
  const LumaCase& c = GetParam();
  Picture picture(8, 8, c.under);
  Bitmap bitmap(2, 2, 2, 2, Ayuv(c.alpha, c.y, 128, 128));
  ASSERT_TRUE(picture.Blend(bitmap.rect));
  EXPECT_EQ(picture.Y(2, 2), c.want);
  EXPECT_EQ(picture.Y(3, 3), c.want);
  EXPECT_EQ(picture.Y(1, 2), c.under);
  EXPECT_EQ(picture.Y(4, 3), c.under);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapBlendLuma,
                         ::testing::Values(LumaCase{255, 200, 16, 200}, LumaCase{0, 200, 16, 16},
                                           // (16 x 127 + 200 x 128) / 255
                                           LumaCase{128, 200, 16, 108}),
                         [](const ::testing::TestParamInfo<LumaCase>& info) {
                           return "alpha" + std::to_string(info.param.alpha);
                         });

struct ChromaCase {
  int x, y, w, h;  // rectangle
  int cx, cy;      // chroma sample looked at
  uint8_t wantU, wantV;
};

class BitmapBlendChroma : public ::testing::TestWithParam<ChromaCase> {};

// Opaque pixels with U 90 and V 200 over chroma 128: a full block takes the
// pixels' chroma, partly covered blocks only a half or a quarter of it,
// because their alpha sum is divided by 4 whatever the pixel count.
TEST_P(BitmapBlendChroma, UsesAQuarterOfTheBlocksAlpha) {
  const ChromaCase& c = GetParam();
  Picture picture(8, 8);
  Bitmap bitmap(c.x, c.y, c.w, c.h, Ayuv(255, 235, 90, 200));
  ASSERT_TRUE(picture.Blend(bitmap.rect));
  EXPECT_EQ(picture.U(c.cx, c.cy), c.wantU);
  EXPECT_EQ(picture.V(c.cx, c.cy), c.wantV);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapBlendChroma,
    ::testing::Values(
        // n = 4: a = 1020 / 4 = 255, 360 x 255 / 1020 = 90.
        ChromaCase{2, 2, 2, 2, 1, 1, 90, 200},
        // n = 1, a lone pixel at an odd corner: (128 x 192 + 90 x 63) / 255 = 118.
        ChromaCase{3, 3, 1, 1, 1, 1, 118, 145},
        ChromaCase{3, 3, 2, 2, 1, 1, 118, 145},  // top-left block of a 2 x 2 at odd (3, 3)
        ChromaCase{3, 3, 2, 2, 2, 2, 118, 145},  // and its bottom-right block
        // n = 2, a horizontal pair in an odd first row: a = 127,
        // (128 x 2 x 128 + 180 x 127) / 510 = 109.
        ChromaCase{2, 3, 2, 1, 1, 1, 109, 163},
        // n = 2, a vertical pair at an odd left edge.
        ChromaCase{3, 2, 1, 2, 1, 1, 109, 163},
        // The single last row of an odd height is paired like an odd first row.
        ChromaCase{2, 2, 2, 3, 1, 2, 109, 163},
        // Blocks the rectangle does not reach keep their chroma.
        ChromaCase{2, 2, 2, 2, 0, 0, 128, 128}),
    [](const ::testing::TestParamInfo<ChromaCase>& info) {
      const ChromaCase& c = info.param;
      char name[64];
      snprintf(name, sizeof(name), "rect_%dx%d_at_%d_%d_chroma_%d_%d", c.w, c.h, c.x, c.y, c.cx, c.cy);
      return std::string(name);
    });

struct PlacementCase {
  int left, width;
  int wantLeft, wantWidth;
};

class BitmapBlendPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BitmapBlendPlacement, RectanglesAreMovedInsideTheImage) {
  const PlacementCase& c = GetParam();
  Picture picture(720, 8);
  Bitmap bitmap(c.left, 2, c.width, 2, Ayuv(255, 200, 128, 128));
  ASSERT_TRUE(picture.Blend(bitmap.rect));
  int first = -1, last = -1;
  for (int x = 0; x < 720; ++x)
    if (picture.Y(x, 2) == 200) {
      if (first < 0) first = x;
      last = x;
    }
  EXPECT_EQ(first, c.wantLeft);
  EXPECT_EQ(last - first + 1, c.wantWidth);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapBlendPlacement,
                         ::testing::Values(PlacementCase{-10, 100, 0, 100},
                                           PlacementCase{700, 100, 620, 100},
                                           PlacementCase{100, 100, 100, 100},
                                           // Wider than the image: cut at its right.
                                           PlacementCase{-5, 800, 0, 720}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                           return ZeCaseName("left" + std::to_string(info.param.left) + "_width" +
                                             std::to_string(info.param.width));
                         });

TEST(BitmapBlend, ReadsTheBitmapByItsOwnLineSize) {
  Picture picture(8, 8);
  // 2 x 2 bitmap in rows of 5 bytes; the padding holds an opaque index.
  Bitmap bitmap(0, 0, 2, 2, Ayuv(0, 0, 0, 0), 5);
  bitmap.palette[1] = Ayuv(255, 200, 128, 128);
  for (int row = 0; row < 2; ++row) bitmap.pixels[row * 5 + 2] = 1;
  bitmap.pixels[5 + 1] = 1;
  ASSERT_TRUE(picture.Blend(bitmap.rect));
  EXPECT_EQ(picture.Y(0, 0), 16);
  EXPECT_EQ(picture.Y(1, 1), 200);
  EXPECT_EQ(picture.Y(2, 0), 16);
}

TEST(BitmapBlend, LargerThanTheImageAndOutOfPaletteIndexesStayInside) {
  Picture picture(9, 9);  // odd sizes: the last chroma column covers one luma column
  Bitmap bitmap(-3, -3, 20, 20, Ayuv(255, 200, 90, 90));
  for (size_t i = 0; i < bitmap.pixels.size(); i += 3) bitmap.pixels[i] = 200;  // past nb_colors
  ASSERT_TRUE(picture.Blend(bitmap.rect));
  EXPECT_EQ(picture.Y(8, 7), 200);
  EXPECT_EQ(picture.Y(7, 8), 200);
  EXPECT_EQ(picture.Y(0, 0), 16);  // index 200: transparent
}

TEST(BitmapBlend, MissingPlanesAreRefused) {
  Picture picture(8, 8);
  Bitmap bitmap(0, 0, 2, 2, Ayuv(255, 200, 90, 90));
  bitmap.rect.data[1] = nullptr;
  EXPECT_FALSE(picture.Blend(bitmap.rect));
  EXPECT_EQ(picture.Y(0, 0), 16);
}

}  // namespace
