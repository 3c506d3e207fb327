#include "frames/subtitle_bitmap_blend.h"

#include <stdint.h>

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

  uint32_t Entry(int column, int row) const {
    unsigned index = bitmap[static_cast<ptrdiff_t>(row) * bitmapStride + column];
    if (colours > 0 && index >= static_cast<unsigned>(colours)) return 0;
    return palette[index];
  }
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
void blendBlock(unsigned char* const planes[3], const int linesizes[3], const ZeBlendArea& area,
                int chromaColumn, int chromaRow) {
  unsigned alphaSum = 0, uSum = 0, vSum = 0;
  int n = 0;
  for (int dy = 0; dy < 2; ++dy) {
    int imageY = chromaRow * 2 + dy;
    if (imageY < area.y || imageY >= area.y + area.h) continue;
    uint8_t* luma = planeRow(planes, linesizes, 0, imageY);
    for (int dx = 0; dx < 2; ++dx) {
      int imageX = chromaColumn * 2 + dx;
      if (imageX < area.x || imageX >= area.x + area.w) continue;
      uint32_t entry = area.Entry(imageX - area.x, imageY - area.y);
      unsigned a = entry >> 24, y = (entry >> 16) & 0xFF;
      luma[imageX] = static_cast<uint8_t>((luma[imageX] * (255 - a) + y * a) / 255);
      alphaSum += a;
      uSum += (entry >> 8) & 0xFF;
      vSum += entry & 0xFF;
      ++n;
    }
  }
  uint8_t* u = planeRow(planes, linesizes, 1, chromaRow) + chromaColumn;
  uint8_t* v = planeRow(planes, linesizes, 2, chromaRow) + chromaColumn;
  *u = static_cast<uint8_t>(blendChroma(*u, uSum, alphaSum, n));
  *v = static_cast<uint8_t>(blendChroma(*v, vSum, alphaSum, n));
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
    for (int column = area.x / 2; column <= (area.x + area.w - 1) / 2; ++column)
      blendBlock(planes, linesizes, area, column, row);
  return true;
}
