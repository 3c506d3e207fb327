// Rectangle outlines: where the pen goes, its patterns, and clipping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <duvizeziru/frames/draw_graphic.h>

namespace {

// Draws rectangle outlines on small in-memory surfaces and compares the pixels with rows written
// out as text. Each test builds a blank surface, draws through its graphics object and reads back
// through its bitmap, all three sharing one pixel buffer. The cases cover edge placement, line
// patterns, blending, clipping with very large coordinates, and refused arguments.
const uint32_t kRed = 0xFFFF0000u;

// A surface whose memory is exactly its pixels, so that any write past it is
// caught by AddressSanitizer.
struct Surface {
  Surface(int w, int h, ZeBitmapFormat format = ZE_BITMAP_FORMAT_32BPP_ARGB)
      : memory(static_cast<size_t>(w) * h * CZeBitmap::BytesPerPixel(format), 0),
        bitmap(w, h, w * CZeBitmap::BytesPerPixel(format), format, memory.data()),
        graphics(&bitmap) {}
  // One character per pixel of row y: '#' drawn, '.' untouched.
  std::string Row(int y) const {
    std::string row;
    // Alpha is masked out because formats without an alpha channel report 0xFF for it, which would
    // make blank pixels look drawn. Black ink would therefore go unnoticed.
    for (int x = 0; x < bitmap.GetWidth(); ++x) row += (bitmap.GetPixel(x, y) & 0xFFFFFFu) ? '#' : '.';
    return row;
  }
  int Changed() const {
    int n = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
      for (int x = 0; x < bitmap.GetWidth(); ++x) n += (bitmap.GetPixel(x, y) & 0xFFFFFFu) != 0;
    return n;
  }
  // Declaration order matters: members are built in this order, bitmap takes the address of
  // memory's bytes and graphics that of bitmap.
  std::vector<uint8_t> memory;
  CZeBitmap bitmap;
  CZeGraphics graphics;
};

TEST(DrawRect, SolidOutlineTracesTheEdges) {
  Surface s(8, 6);
  // The right and bottom edges lie at x + width and y + height, inclusive: columns 1 to 5 and rows
  // 1 to 4, one more pixel each way than the size.
  ASSERT_TRUE(CZeDrawGraphic::DrawRect(&s.graphics, 1, 1, 4, 3, kRed, ZE_LINE_STYLE_SOLID));
  EXPECT_EQ(s.Row(0), "........");
  EXPECT_EQ(s.Row(1), ".#####..");
  EXPECT_EQ(s.Row(2), ".#...#..");
  EXPECT_EQ(s.Row(3), ".#...#..");
  EXPECT_EQ(s.Row(4), ".#####..");
  EXPECT_EQ(s.Row(5), "........");
  EXPECT_EQ(s.bitmap.GetPixel(1, 1), kRed);
}

TEST(DrawRect, PatternsRunAroundTheOutline) {
  // The expected rows give the patterns in pixels from the top left corner: dash repeats every 4,
  // dot every 2, dash-dot every 6 and dash-dot-dot every 8.
  struct Case {
    ZeLineStyle style;
    const char* topRow;
  } cases[] = {
      {ZE_LINE_STYLE_DASH, "###.###.###."},
      {ZE_LINE_STYLE_DOT, "#.#.#.#.#.#."},
      {ZE_LINE_STYLE_DASH_DOT, "###.#.###.#."},
      {ZE_LINE_STYLE_DASH_DOT_DOT, "###.#.#.###."},
  };
  for (const Case& c : cases) {
    Surface s(12, 4);
    ASSERT_TRUE(CZeDrawGraphic::DrawRect(&s.graphics, CZeRect(0, 0, 11, 3), kRed, c.style));
    EXPECT_EQ(s.Row(0), c.topRow) << c.style;
    // A broken line draws fewer pixels than the 28 of the solid outline.
    EXPECT_LT(s.Changed(), 28) << c.style;
    EXPECT_GT(s.Changed(), 0) << c.style;
  }
}

TEST(DrawRect, AlphaBlendsTheColour) {
  Surface s(4, 4, ZE_BITMAP_FORMAT_24BPP_RGB);
  ASSERT_TRUE(CZeDrawGraphic::DrawRect(&s.graphics, 0, 0, 3, 3, 0x80FFFFFFu, ZE_LINE_STYLE_SOLID));
  // White at alpha 0x80 over black gives 255 * 128 / 255 = 128, or 0x80 per channel.
  EXPECT_EQ(s.bitmap.GetPixel(0, 0), 0xFF808080u);
}

TEST(DrawRect, OutsideTheSurfaceIsCutOff) {
  for (ZeBitmapFormat format : {ZE_BITMAP_FORMAT_24BPP_RGB, ZE_BITMAP_FORMAT_32BPP_ARGB,
                                ZE_BITMAP_FORMAT_16BPP_RGB565, ZE_BITMAP_FORMAT_16BPP_RGB555}) {
    Surface s(5, 5, format);
    EXPECT_TRUE(CZeDrawGraphic::DrawRect(&s.graphics, -3, -3, 20, 20, kRed, ZE_LINE_STYLE_SOLID));
    // The edges fall at -3 and 17, both outside 0 to 4, and the interior is not filled.
    EXPECT_EQ(s.Changed(), 0);
    EXPECT_TRUE(CZeDrawGraphic::DrawRect(&s.graphics, 2, 2, 1000, 1000, kRed, ZE_LINE_STYLE_SOLID));
    EXPECT_EQ(s.Row(2), "..###");
    EXPECT_TRUE(CZeDrawGraphic::DrawRect(&s.graphics, 100, 100, 3, 3, kRed, ZE_LINE_STYLE_SOLID));
  }
  // A huge rectangle costs no more than the surface it is cut to.
  Surface s(5, 5);
  // The outline is 8000000000 pixels long, beyond 32 bits. Dots sit at even distances from the
  // corner: (1,1), (3,1) and, two steps before the end going clockwise, (1,3).
  EXPECT_TRUE(CZeDrawGraphic::DrawRect(&s.graphics, 1, 1, 2000000000, 2000000000, kRed,
                                       ZE_LINE_STYLE_DOT));
  EXPECT_EQ(s.Row(1), ".#.#.");
  EXPECT_EQ(s.Row(2), ".....");
  EXPECT_EQ(s.Row(3), ".#...");  // the left edge, where the pattern is down
  EXPECT_EQ(s.Changed(), 3);
  // -2000000000 + 2000000003 = 3, so only the right edge in column 3 and the bottom edge in row 3
  // are visible.
  EXPECT_TRUE(CZeDrawGraphic::DrawRect(&s.graphics, -2000000000, -2000000000, 2000000003,
                                       2000000003, kRed, ZE_LINE_STYLE_SOLID));
  EXPECT_EQ(s.Row(0), "...#.");
  EXPECT_EQ(s.Row(3), "####.");
  EXPECT_EQ(s.Row(4), ".....");
}

TEST(DrawRect, RefusedInputsGiveFalse) {
  Surface s(5, 5);
  EXPECT_FALSE(CZeDrawGraphic::DrawRect(nullptr, 0, 0, 2, 2, kRed, ZE_LINE_STYLE_SOLID));
  EXPECT_FALSE(CZeDrawGraphic::DrawRect(&s.graphics, 0, 0, -1, 2, kRed, ZE_LINE_STYLE_SOLID));
  EXPECT_FALSE(CZeDrawGraphic::DrawRect(&s.graphics, 0, 0, 2, 2, kRed, static_cast<ZeLineStyle>(9)));
  CZeBitmap empty(0, 0, 0, ZE_BITMAP_FORMAT_32BPP_ARGB, nullptr);
  // A context on an empty bitmap can be constructed but is invalid, and drawing on it must be
  // refused.
  CZeGraphics refused(&empty);
  EXPECT_FALSE(refused.IsValid());
  EXPECT_FALSE(CZeDrawGraphic::DrawRect(&refused, 0, 0, 2, 2, kRed, ZE_LINE_STYLE_SOLID));
  EXPECT_EQ(s.Changed(), 0);
}

}  // namespace
