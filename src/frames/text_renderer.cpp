/*
 * Draws a UTF-16 string onto a bitmap as centred, word-wrapped lines of glyphs. The text is first
 * decoded into code points, then one glyph pointer is fetched per point, then the points are cut
 * into lines, and last each line is blended glyph by glyph. The steps share one scratch object per
 * thread and must run in that order, because wrapping and drawing index the glyphs with positions
 * found in the points.
 */
#include "frames/text_renderer.h"

#include <algorithm>
#include <new>
#include <vector>

#include "frames/font_cache.h"

namespace {

// Half-open range [begin, end) of indices into both points and glyphs. The width sums the advances
// in that range, so spaces dropped at a break do not shift the centring.
struct ZeTextLine {
  size_t begin;
  size_t end;
  int width;
};

// A layout that misses the surface gives right <= left or bottom <= top; the blit loops then run
// zero times.
struct ZeClip {
  long long left, top, right, bottom;  // right and bottom exclusive
};

// Per-thread working memory, kept between calls so that drawing the same
// subtitle on frame after frame does not allocate.
struct ZeTextScratch {
  std::vector<char32_t> points;
  // Runs parallel to points, with null for a line feed. Readers test for null before using an
  // entry.
  std::vector<const ZeGlyph*> glyphs;
  std::vector<ZeTextLine> lines;
};

// Code points of the text; '\r' dropped and tabs widened to spaces.
void decodeText(const ZeWChar* text, int length, std::vector<char32_t>& points) {
  points.clear();
  for (int i = 0; i < length && text[i]; ++i) {
    char32_t unit = text[i];
    // A surrogate pair becomes one code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. The index test comes first so that a high half in the last unit does not read past
    // length.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A lone half turns into the replacement character, and the unit after it is still decoded
      // by itself.
      unit = 0xFFFD;
    }
    if (unit == '\r') continue;
    points.push_back(unit == '\t' ? U' ' : unit);
  }
}

int advanceOf(const ZeGlyph* glyph) { return glyph ? glyph->advance : 0; }

// Greedy word wrap of points[p0, p1): words move to the next line when they
// do not fit, a word wider than the whole line is cut between characters,
// and the spaces where a line breaks are dropped.
void wrapParagraph(const ZeTextScratch& text, size_t p0, size_t p1, int maxWidth,
                   std::vector<ZeTextLine>& lines) {
  const std::vector<char32_t>& points = text.points;
  size_t start = p0;
  // The body runs once even for an empty paragraph, so a blank line still takes its height.
  do {
    size_t end = start, i = start;
    int width = 0;
    while (i < p1) {
      size_t s = i, w;
      int spaceWidth = 0, wordWidth = 0;
      while (s < p1 && points[s] == U' ') spaceWidth += advanceOf(text.glyphs[s++]);
      for (w = s; w < p1 && points[w] != U' '; ++w) wordWidth += advanceOf(text.glyphs[w]);
      // Only spaces are left. Since end still marks the last word, they stay out of the line and
      // its width.
      if (s == w) break;
      if (width + spaceWidth + wordWidth <= maxWidth) {
        width += spaceWidth + wordWidth;
        end = i = w;
        continue;
      }
      // Nothing fits on this line yet, so the word is cut. The first character is taken even when
      // wider than maxWidth; otherwise start would not advance and the loop would not end.
      if (end == start) {
        width = 0;
        for (end = start; end < w && (end == start || width + advanceOf(text.glyphs[end]) <= maxWidth);
             ++end)
          width += advanceOf(text.glyphs[end]);
      }
      break;
    }
    lines.push_back({start, end, width});
    for (start = end; start < p1 && points[start] == U' ';) ++start;
  } while (start < p1);
}

void layoutLines(ZeTextScratch& text, int maxWidth) {
  text.lines.clear();
  size_t p0 = 0;
  // Runs one past the last point to flush a final paragraph that has no '\n' after it.
  for (size_t i = 0; i <= text.points.size(); ++i) {
    if (i < text.points.size() && text.points[i] != U'\n') continue;
    wrapParagraph(text, p0, i, maxWidth, text.lines);
    p0 = i + 1;
  }
}

// Blends the glyph's coverage at pen position (x, baseline), inside clip.
void blitGlyph(CZeBitmap& bitmap, const ZeGlyph& glyph, long long x, long long baseline,
               const ZeClip& clip, uint32_t argb) {
  // glyph.top counts upwards from the baseline: baseline 50 and top 12 start the glyph at row 38.
  // With clip.top at 40, firstRow becomes 2.
  long long left = x + glyph.left, top = baseline - glyph.top;
  long long firstRow = std::max<long long>(0, clip.top - top);
  long long lastRow = std::min<long long>(glyph.rows, clip.bottom - top);
  long long firstColumn = std::max<long long>(0, clip.left - left);
  long long lastColumn = std::min<long long>(glyph.width, clip.right - left);
  for (long long row = firstRow; row < lastRow; ++row) {
    const uint8_t* coverage = glyph.coverage.data() + row * glyph.width;
    for (long long column = firstColumn; column < lastColumn; ++column)
      if (coverage[column])
        bitmap.BlendPixel(static_cast<int>(left + column), static_cast<int>(top + row), argb,
                          coverage[column]);
  }
}

ZeClip clipOf(const CZeBitmap& bitmap, const CZeRect& layout) {
  ZeClip clip;
  clip.left = std::max<long long>(layout.left, 0);
  clip.top = std::max<long long>(layout.top, 0);
  // Widened before the addition, so a large left plus width cannot overflow an int.
  clip.right = std::min<long long>(static_cast<long long>(layout.left) + layout.width,
                                   bitmap.GetWidth());
  clip.bottom = std::min<long long>(static_cast<long long>(layout.top) + layout.height,
                                    bitmap.GetHeight());
  return clip;
}

void renderLines(CZeBitmap& bitmap, ZeFontLease& font, uint32_t argb, const CZeRect& layout,
                 ZeTextScratch& text) {
  ZeClip clip = clipOf(bitmap, layout);
  long long lineHeight = font.LineHeight(), ascender = font.Ascender();
  for (size_t k = 0; k < text.lines.size(); ++k) {
    long long top = layout.top + static_cast<long long>(k) * lineHeight;
    if (top >= clip.bottom) break;
    const ZeTextLine& line = text.lines[k];
    // A 200 wide line in a 300 wide layout starts 50 in. A single character wider than the layout
    // gives a negative offset, and the clip trims the overhang.
    long long penX = layout.left + (static_cast<long long>(layout.width) - line.width) / 2;
    for (size_t i = line.begin; i < line.end; ++i) {
      if (text.glyphs[i]) blitGlyph(bitmap, *text.glyphs[i], penX, top + ascender, clip, argb);
      penX += advanceOf(text.glyphs[i]);
    }
  }
}

}  // namespace

bool ZeRenderText(CZeBitmap& bitmap, const CZeFont& font, const CZeRect& layout,
                  const ZeWChar* text, int length) {
  if (font.GetSize() < 1 || !text || length < 0) return false;
  ZeFontLease lease = CZeFontCache::Instance().Acquire(font.GetFamily(), font.GetSize());
  if (!lease) return false;
  // Tested after the font is acquired, so a font that fails to load reports false even for an
  // empty layout.
  if (layout.width <= 0 || layout.height <= 0) return true;
  try {
    static thread_local ZeTextScratch scratch;
    decodeText(text, length, scratch.points);
    scratch.glyphs.resize(scratch.points.size());
    for (size_t i = 0; i < scratch.points.size(); ++i)
      scratch.glyphs[i] = scratch.points[i] == U'\n' ? nullptr : lease.Glyph(scratch.points[i]);
    layoutLines(scratch, layout.width);
    renderLines(bitmap, lease, font.GetColor(), layout, scratch);
    return true;
  } catch (const std::bad_alloc&) {
    // The scratch vectors finish growing before renderLines starts, so running out of memory there
    // leaves the bitmap as it was.
    return false;
  }
}
