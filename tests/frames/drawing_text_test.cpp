// Text blocks: colour, anti-aliasing, wrapping, centring, clipping, fonts.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <duvizeziru/frames/draw_graphic.h>

#include "frames/font_cache.h"

namespace {

// Renders text into blank ARGB surfaces and judges it by the box of changed pixels, by colour, or
// by comparing whole buffers. Exact glyph shapes are not checked, since they depend on the
// installed fonts; limits and comparisons between two drawings are used instead. The font tests
// steer the lookup through the font's family name or through the process-wide font cache, which
// the tests share. The last test draws from several threads at once and expects the same bytes as
// a single-threaded drawing.
const uint32_t kYellow = 0xFFFFFF00u;

// Starts inside out, so a blank surface yields count 0 and right below left; check count before
// trusting the edges.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  int count = 0;
};

struct Surface {
  Surface(int w, int h)
      : memory(static_cast<size_t>(w) * h * 4, 0),
        bitmap(w, h, w * 4, ZE_BITMAP_FORMAT_32BPP_ARGB, memory.data()),
        graphics(&bitmap) {}
  Box Changed() const {
    Box box;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
      for (int x = 0; x < bitmap.GetWidth(); ++x) {
        // The whole value is tested, alpha included. That works because the buffer starts at zero,
        // which is fully transparent in this format.
        if (!bitmap.GetPixel(x, y)) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        ++box.count;
      }
    return box;
  }
  // Sets no font family, so the default font is used. A negative length stands for the whole text;
  // other values are passed on unchanged.
  bool Draw(const std::u16string& text, const CZeRect& rect, int size = 20,
            uint32_t colour = kYellow, int length = -1) {
    CZeFont font;
    font.SetSize(size);
    font.SetColor(colour);
    return CZeDrawGraphic::DrawTextW(&graphics, font, rect, text.c_str(),
                                     length < 0 ? static_cast<int>(text.size()) : length);
  }
  // bitmap points into memory and graphics is built on bitmap, so this order of declaration must
  // stay.
  std::vector<uint8_t> memory;
  CZeBitmap bitmap;
  CZeGraphics graphics;
};

TEST(DrawText, GlyphsAreAntiAliasedInTheFontColour) {
  Surface s(200, 40);
  ASSERT_TRUE(s.Draw(u"Hello", CZeRect(0, 0, 200, 40)));
  int solid = 0, partial = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      uint32_t p = s.bitmap.GetPixel(x, y);
      if (!p) continue;
      // On a transparent background the colour stays pure yellow at glyph edges and coverage shows
      // only in alpha; the values are not premultiplied.
      EXPECT_EQ(p & 0x00FFFFFFu, 0x00FFFF00u) << x << "," << y;
      (p >> 24 == 255 ? solid : partial)++;
    }
  EXPECT_GT(solid, 20);
  EXPECT_GT(partial, 10);
}

TEST(DrawText, LinesAreCentredAndStartAtTheTop) {
  Surface s(200, 60);
  ASSERT_TRUE(s.Draw(u"Hi", CZeRect(0, 0, 200, 60)));
  Box box = s.Changed();
  ASSERT_GT(box.count, 0);
  EXPECT_NEAR(box.left, 199 - box.right, 2);
  EXPECT_LT(box.top, 10);
  // One line at size 20 ends well above the middle of the 60 rows, so the block is not centred
  // vertically.
  EXPECT_LT(box.bottom, 25);
}

TEST(DrawText, LongTextWrapsInsideTheRectangle) {
  Surface s(200, 200);
  CZeRect rect(50, 10, 100, 180);
  ASSERT_TRUE(s.Draw(u"one two three four five six seven", rect));
  Box box = s.Changed();
  EXPECT_GE(box.left, 50);
  // The rectangle starts at 50 and is 100 wide, so 149 is its last column.
  EXPECT_LE(box.right, 149);
  EXPECT_GT(box.bottom - box.top, 60);  // several lines
  // A word wider than the rectangle is cut between characters.
  Surface narrow(60, 200);
  ASSERT_TRUE(narrow.Draw(u"WWWWWWWWWW", CZeRect(0, 0, 60, 200)));
  Box cut = narrow.Changed();
  EXPECT_LE(cut.right, 59);
  EXPECT_GT(cut.bottom - cut.top, 40);
}

TEST(DrawText, NewlineStartsANewLine) {
  Surface one(200, 100), two(200, 100);
  ASSERT_TRUE(one.Draw(u"AB", CZeRect(0, 0, 200, 100)));
  ASSERT_TRUE(two.Draw(u"A\nB", CZeRect(0, 0, 200, 100)));
  EXPECT_GT(two.Changed().bottom, one.Changed().bottom + 15);
  EXPECT_LT(two.Changed().right - two.Changed().left, one.Changed().right - one.Changed().left);
}

TEST(DrawText, NothingIsDrawnOutsideTheRectangle) {
  Surface s(100, 100);
  CZeRect rect(10, 10, 80, 12);  // shorter than one line
  ASSERT_TRUE(s.Draw(u"gjpq\nsecond line", rect));
  Box box = s.Changed();
  ASSERT_GT(box.count, 0);
  EXPECT_GE(box.top, 10);
  // Rows 10 to 21 are the 12 rows of the rectangle. A line that does not fit is cut, not left out,
  // as the count above requires.
  EXPECT_LE(box.bottom, 21);
  // Rectangles reaching past the surface are cut to it.
  Surface edge(40, 20);
  EXPECT_TRUE(edge.Draw(u"Wide text here", CZeRect(-30, -5, 200, 100)));
  EXPECT_TRUE(edge.Draw(u"x", CZeRect(500, 500, 10, 10)));
}

TEST(DrawText, LengthLimitsTheText) {
  Surface all(200, 40), first(200, 40);
  ASSERT_TRUE(all.Draw(u"abc", CZeRect(0, 0, 200, 40)));
  ASSERT_TRUE(first.Draw(u"abc", CZeRect(0, 0, 200, 40), 20, kYellow, 1));
  EXPECT_LT(first.Changed().count, all.Changed().count);
  // A length that counts the terminator stops at it.
  Surface terminated(200, 40);
  // Three characters plus the terminator make 4. The buffer must match the plain drawing byte for
  // byte, so no glyph is drawn for the terminator and the centring does not shift.
  ASSERT_TRUE(terminated.Draw(u"abc", CZeRect(0, 0, 200, 40), 20, kYellow, 4));
  EXPECT_EQ(terminated.memory, all.memory);
}

TEST(DrawText, RefusedInputsGiveFalse) {
  Surface s(50, 50);
  CZeFont font;
  font.SetSize(20);
  EXPECT_FALSE(CZeDrawGraphic::DrawTextW(nullptr, font, CZeRect(0, 0, 50, 50), u"a", 1));
  EXPECT_FALSE(CZeDrawGraphic::DrawTextW(&s.graphics, font, CZeRect(0, 0, 50, 50), nullptr, 1));
  // Size 0 is refused and, like the null arguments, leaves the surface blank.
  EXPECT_FALSE(s.Draw(u"a", CZeRect(0, 0, 50, 50), 0));
  EXPECT_EQ(s.Changed().count, 0);
}

TEST(DrawTextFonts, UnknownFamilyFallsBackToAFontFontconfigFinds) {
  Surface s(100, 40);
  CZeFont font;
  font.SetSize(20);
  font.SetFamily("No Such Family Anywhere");
  ASSERT_TRUE(CZeDrawGraphic::DrawTextW(&s.graphics, font, CZeRect(0, 0, 100, 40), u"ok", 2));
  EXPECT_GT(s.Changed().count, 0);
}

TEST(DrawTextFonts, NoFamilyMeansDejaVuSans) {
  Surface unset(120, 40), dejavu(120, 40), mono(120, 40);
  CZeFont font;
  font.SetSize(20);
  ASSERT_TRUE(CZeDrawGraphic::DrawTextW(&unset.graphics, font, CZeRect(0, 0, 120, 40), u"Wg", 2));
  font.SetFamily("DejaVu Sans");
  ASSERT_TRUE(CZeDrawGraphic::DrawTextW(&dejavu.graphics, font, CZeRect(0, 0, 120, 40), u"Wg", 2));
  font.SetFamily("DejaVu Sans Mono");
  ASSERT_TRUE(CZeDrawGraphic::DrawTextW(&mono.graphics, font, CZeRect(0, 0, 120, 40), u"Wg", 2));
  EXPECT_EQ(unset.memory, dejavu.memory);
  // Without this check the equality above would also pass if the family name were ignored.
  EXPECT_NE(mono.memory, dejavu.memory);  // the family is really honoured
}

TEST(DrawTextFonts, WithoutAnyFontDrawingFails) {
  FcConfig* empty = FcConfigCreate();
  ASSERT_NE(empty, nullptr);
  // The cache is shared by the whole process, so the normal configuration must be back before this
  // one is destroyed. The check in between is an EXPECT because a failed ASSERT would return early
  // and skip the restoring.
  CZeFontCache::Instance().UseConfigForTesting(empty);
  Surface s(100, 40);
  EXPECT_FALSE(s.Draw(u"ok", CZeRect(0, 0, 100, 40), 23));
  CZeFontCache::Instance().UseConfigForTesting(nullptr);
  FcConfigDestroy(empty);
  EXPECT_EQ(s.Changed().count, 0);
  // Same text and size as the refused drawing: the earlier failure must not be remembered once
  // fonts are available again. Size 23 is used by no other test here.
  EXPECT_TRUE(s.Draw(u"ok", CZeRect(0, 0, 100, 40), 23));
}

TEST(DrawTextThreaded, ThreadsShareTheFontCache) {
  Surface reference(160, 40);
  ASSERT_TRUE(reference.Draw(u"Threads", CZeRect(0, 0, 160, 40), 18));
  // Held by pointer because a Surface contains pointers to its own members and must not move when
  // the vector grows.
  std::vector<Surface*> surfaces;
  for (int i = 0; i < 4; ++i) surfaces.push_back(new Surface(160, 40));
  std::vector<std::thread> threads;
  // Plain ints, since vector<bool> packs neighbours into one byte and writes from different
  // threads would collide.
  std::vector<int> results(surfaces.size(), 0);
  for (size_t i = 0; i < surfaces.size(); ++i)
    threads.emplace_back([&, i] {
      bool ok = true;
      for (int round = 0; round < 10; ++round) {
        // Cleared before each round, as blending over the previous drawing would darken or
        // strengthen the glyph edges and break the comparison.
        std::fill(surfaces[i]->memory.begin(), surfaces[i]->memory.end(), 0);
        ok = ok && surfaces[i]->Draw(u"Threads", CZeRect(0, 0, 160, 40), 18);
      }
      results[i] = ok;
    });
  // Joining comes first: results and surfaces belong to the threads until they have finished.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < surfaces.size(); ++i) {
    EXPECT_TRUE(results[i]);
    EXPECT_EQ(surfaces[i]->memory, reference.memory);
    delete surfaces[i];
  }
}

}  // namespace
