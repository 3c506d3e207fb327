#include "frames/subtitle_bitmap_blend.h"

#include <stddef.h>
#include <stdint.h>

#include <algorithm>

namespace {

int clampTo(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

// Where the rectangle lands in the image and where its bitmap is read.
struct ZeBlendArea {
  int x, y, w, h;
  const uint8_t* bitmap;
  int bitmapStride;
  const uint32_t* palette;
  int colours;

  uint32_t Entry(unsigned index) const {
    if (colours > 0 && index >= static_cast<unsigned>(colours)) return 0;
    return palette[index];
  }
};

// One luma row under the rectangle and the bitmap row laid on it, from the
// rectangle's left edge; both null when the row lies outside the rectangle.
struct ZeBlendRow {
  uint8_t* luma;
  const uint8_t* indexes;
};

uint8_t* planeRow(unsigned char* const planes[3], const int linesizes[3], int plane, int row) {
  return planes[plane] + static_cast<ptrdiff_t>(row) * linesizes[plane];
}

unsigned blendChroma(unsigned old, unsigned sum, unsigned alphaSum, int n) {
  unsigned a = alphaSum / 4;
  switch (n) {
    case 4:
      return (old * 4 * (255 - a) + sum * a) / 1020;
    case 2:
      return (old * 2 * (255 - a) + sum * a) / 510;
    default:
      return (old * (255 - a) + sum * a) / 255;
  }
}

// One chroma sample's 2 x 2 block: blends the luma of the rectangle's pixels
// in it, then its chroma, reading each palette entry once.
void blendBlock(const ZeBlendRow rows[2], const ZeBlendArea& area, int chromaColumn, uint8_t* u,
                uint8_t* v) {
  unsigned alphaSum = 0, uSum = 0, vSum = 0;
  int n = 0;
  int firstX = std::max(chromaColumn * 2, area.x);
  int endX = std::min(chromaColumn * 2 + 2, area.x + area.w);
  for (int dy = 0; dy < 2; ++dy) {
    if (!rows[dy].luma) continue;
    for (int imageX = firstX; imageX < endX; ++imageX) {
      uint32_t entry = area.Entry(rows[dy].indexes[imageX - area.x]);
      unsigned a = entry >> 24, y = (entry >> 16) & 0xFF;
      uint8_t& luma = rows[dy].luma[imageX];
      luma = static_cast<uint8_t>((luma * (255 - a) + y * a) / 255);
      alphaSum += a;
      uSum += (entry >> 8) & 0xFF;
      vSum += entry & 0xFF;
      ++n;
    }
  }
  u[chromaColumn] = static_cast<uint8_t>(blendChroma(u[chromaColumn], uSum, alphaSum, n));
  v[chromaColumn] = static_cast<uint8_t>(blendChroma(v[chromaColumn], vSum, alphaSum, n));
}

// The two luma rows of one chroma row, and that chroma row's blocks.
void blendChromaRow(unsigned char* const planes[3], const int linesizes[3],
                    const ZeBlendArea& area, int chromaRow) {
  ZeBlendRow rows[2];
  for (int dy = 0; dy < 2; ++dy) {
    int imageY = chromaRow * 2 + dy;
    bool inside = imageY >= area.y && imageY < area.y + area.h;
    rows[dy].luma = inside ? planeRow(planes, linesizes, 0, imageY) : nullptr;
    rows[dy].indexes =
        inside ? area.bitmap + static_cast<ptrdiff_t>(imageY - area.y) * area.bitmapStride : nullptr;
  }
  uint8_t* u = planeRow(planes, linesizes, 1, chromaRow);
  uint8_t* v = planeRow(planes, linesizes, 2, chromaRow);
  for (int column = area.x / 2; column <= (area.x + area.w - 1) / 2; ++column)
    blendBlock(rows, area, column, u, v);
}

}  // namespace

bool ZeBlendBitmapSubtitle(unsigned char* const planes[3], const int linesizes[3],
                           const AVSubtitleRect& rect, int imageWidth, int imageHeight) {
  if (!planes[0] || !planes[1] || !planes[2] || !rect.data[0] || !rect.data[1]) return false;
  ZeBlendArea area;
  area.w = clampTo(rect.w, 0, imageWidth);
  area.h = clampTo(rect.h, 0, imageHeight);
  area.x = clampTo(rect.x, 0, imageWidth - area.w);
  area.y = clampTo(rect.y, 0, imageHeight - area.h);
  area.bitmap = rect.data[0];
  area.bitmapStride = rect.linesize[0];
  area.palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
  area.colours = rect.nb_colors;
  if (area.w == 0 || area.h == 0) return true;
  // Chroma row by chroma row: two luma rows and one chroma row at a time.
  for (int row = area.y / 2; row <= (area.y + area.h - 1) / 2; ++row)
    blendChromaRow(planes, linesizes, area, row);
  return true;
}
