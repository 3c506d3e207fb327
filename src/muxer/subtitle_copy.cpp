/*
 * Rebuilds a subtitle record in vectors reused between calls: the rectangles by value, the
 * pointers to them, and a block of colours for each. A bitmap rectangle with a palette is turned
 * to its own block, converted entry by entry; other rectangles keep the source's pointers.
 */
#include "muxer/subtitle_copy.h"

#include <math.h>
#include <string.h>

#include <new>

namespace {

uint32_t clampByte(double value) {
  long v = lround(value);
  return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

const int kPaletteEntries = 256;

}  // namespace

uint32_t ZeYuvPaletteEntryToArgb(uint32_t ayuv) {
  double y = (ayuv >> 16) & 0xFF;
  double u = static_cast<double>((ayuv >> 8) & 0xFF) - 128.0;
  double v = static_cast<double>(ayuv & 0xFF) - 128.0;
  // For example 0xFF4C55FF (Y 76, U 85, V 255) gives red 254.05, green 0.1 and blue -0.2, so
  // 0xFFFE0000.
  uint32_t r = clampByte(y + 1.402 * v);
  uint32_t g = clampByte(y - 0.344136 * u - 0.714136 * v);
  uint32_t b = clampByte(y + 1.772 * u);
  return (ayuv & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

bool CZeSubtitleEncodeCopy::assign(const AVSubtitle& source) {
  m_subtitle = source;
  unsigned count = source.rects ? source.num_rects : 0;
  try {
    // All three get their full size before any address is taken, since growing later would move
    // the elements.
    m_rects.resize(count);
    m_rectPointers.resize(count);
    m_palettes.assign(static_cast<size_t>(count) * kPaletteEntries, 0);
  } catch (const std::bad_alloc&) {
    // Drops the source's rectangles, copied in with the record above.
    m_subtitle.num_rects = 0;
    m_subtitle.rects = nullptr;
    return false;
  }
  for (unsigned i = 0; i < count; ++i) {
    AVSubtitleRect& rect = m_rects[i];
    rect = *source.rects[i];
    m_rectPointers[i] = &rect;
    if (rect.type != SUBTITLE_BITMAP || !rect.data[1]) continue;
    uint32_t* palette = &m_palettes[static_cast<size_t>(i) * kPaletteEntries];
    const uint32_t* yuv = reinterpret_cast<const uint32_t*>(source.rects[i]->data[1]);
    int colours = rect.nb_colors < 0 ? 0 : rect.nb_colors > kPaletteEntries ? kPaletteEntries : rect.nb_colors;
    for (int c = 0; c < colours; ++c) palette[c] = ZeYuvPaletteEntryToArgb(yuv[c]);
    rect.data[1] = reinterpret_cast<uint8_t*>(palette);
  }
  m_subtitle.num_rects = count;
  m_subtitle.rects = count ? m_rectPointers.data() : nullptr;
  return true;
}
