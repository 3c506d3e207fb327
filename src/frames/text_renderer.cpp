#include "frames/text_renderer.h"

#include <algorithm>
#include <new>
#include <vector>

#include "frames/font_cache.h"

namespace {

struct ZeTextLine {
  size_t begin;
  size_t end;
  int width;
};

struct ZeClip {
  long long left, top, right, bottom;  // right and bottom exclusive
  bool Contains(long long x, long long y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
};

// Code points of the text; '\r' dropped and tabs widened to spaces.
std::vector<char32_t> decodeText(const ZeWChar* text, int length) {
  std::vector<char32_t> points;
  points.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length && text[i]; ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    if (unit == '\r') continue;
    points.push_back(unit == '\t' ? U' ' : unit);
  }
  return points;
}

int advanceOf(FT_Face face, char32_t point) {
  if (point == '\n' || FT_Load_Char(face, point, FT_LOAD_DEFAULT) != 0) return 0;
  return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

// Greedy word wrap of points[p0, p1): words move to the next line when they
// do not fit, a word wider than the whole line is cut between characters,
// and the spaces where a line breaks are dropped.
void wrapParagraph(const std::vector<char32_t>& points, const std::vector<int>& advances,
                   size_t p0, size_t p1, int maxWidth, std::vector<ZeTextLine>& lines) {
  size_t start = p0;
  do {
    size_t end = start, i = start;
    int width = 0;
    while (i < p1) {
      size_t s = i, w;
      int spaceWidth = 0, wordWidth = 0;
      while (s < p1 && points[s] == U' ') spaceWidth += advances[s++];
      for (w = s; w < p1 && points[w] != U' '; ++w) wordWidth += advances[w];
      if (s == w) break;
      if (width + spaceWidth + wordWidth <= maxWidth) {
        width += spaceWidth + wordWidth;
        end = i = w;
        continue;
      }
      if (end == start) {
        width = 0;
        for (end = start; end < w && (end == start || width + advances[end] <= maxWidth); ++end)
          width += advances[end];
      }
      break;
    }
    lines.push_back({start, end, width});
    for (start = end; start < p1 && points[start] == U' ';) ++start;
  } while (start < p1);
}

std::vector<ZeTextLine> layoutLines(const std::vector<char32_t>& points,
                                    const std::vector<int>& advances, int maxWidth) {
  std::vector<ZeTextLine> lines;
  size_t p0 = 0;
  for (size_t i = 0; i <= points.size(); ++i) {
    if (i < points.size() && points[i] != U'\n') continue;
    wrapParagraph(points, advances, p0, i, maxWidth, lines);
    p0 = i + 1;
  }
  return lines;
}

void blitGlyph(CZeBitmap& bitmap, const FT_GlyphSlot glyph, long long originX, long long baseline,
               const ZeClip& clip, uint32_t argb) {
  const FT_Bitmap& source = glyph->bitmap;
  if (source.pitch < 0 || !source.buffer) return;
  bool mono = source.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!mono && source.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  long long left = originX + glyph->bitmap_left, top = baseline - glyph->bitmap_top;
  for (unsigned row = 0; row < source.rows; ++row) {
    const unsigned char* line = source.buffer + static_cast<size_t>(row) * source.pitch;
    for (unsigned column = 0; column < source.width; ++column) {
      long long x = left + column, y = top + row;
      if (!clip.Contains(x, y)) continue;
      unsigned coverage = mono ? ((line[column >> 3] >> (7 - (column & 7))) & 1) * 255
                               : line[column];
      if (coverage) bitmap.BlendPixel(static_cast<int>(x), static_cast<int>(y), argb, coverage);
    }
  }
}

ZeClip clipOf(const CZeBitmap& bitmap, const CZeRect& layout) {
  ZeClip clip;
  clip.left = std::max<long long>(layout.left, 0);
  clip.top = std::max<long long>(layout.top, 0);
  clip.right = std::min<long long>(static_cast<long long>(layout.left) + layout.width,
                                   bitmap.GetWidth());
  clip.bottom = std::min<long long>(static_cast<long long>(layout.top) + layout.height,
                                    bitmap.GetHeight());
  return clip;
}

bool renderLines(CZeBitmap& bitmap, FT_Face face, const CZeFont& font, const CZeRect& layout,
                 const ZeWChar* text, int length) {
  std::vector<char32_t> points = decodeText(text, length);
  std::vector<int> advances(points.size());
  for (size_t i = 0; i < points.size(); ++i) advances[i] = advanceOf(face, points[i]);
  std::vector<ZeTextLine> lines = layoutLines(points, advances, layout.width);
  long long lineHeight = (face->size->metrics.height + 63) >> 6;
  long long ascender = (face->size->metrics.ascender + 63) >> 6;
  long long bottom = static_cast<long long>(layout.top) + layout.height;
  ZeClip clip = clipOf(bitmap, layout);
  for (size_t k = 0; k < lines.size(); ++k) {
    long long top = layout.top + static_cast<long long>(k) * lineHeight;
    if (top >= bottom || top >= clip.bottom) break;
    long long penX = layout.left + (static_cast<long long>(layout.width) - lines[k].width) / 2;
    for (size_t i = lines[k].begin; i < lines[k].end; ++i) {
      if (FT_Load_Char(face, points[i], FT_LOAD_RENDER) == 0)
        blitGlyph(bitmap, face->glyph, penX, top + ascender, clip, font.GetColor());
      penX += advances[i];
    }
  }
  return true;
}

}  // namespace

bool ZeRenderText(CZeBitmap& bitmap, const CZeFont& font, const CZeRect& layout,
                  const ZeWChar* text, int length) {
  if (font.GetSize() < 1 || !text || length < 0) return false;
  ZeFontLease lease = CZeFontCache::Instance().Acquire(font.GetFamily(), font.GetSize());
  if (!lease) return false;
  if (layout.width <= 0 || layout.height <= 0) return true;
  try {
    return renderLines(bitmap, lease.Face(), font, layout, text, length);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
