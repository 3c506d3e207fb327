// Subtitles as FFmpeg's subtitle encoders want them. Decoded bitmap
// subtitles carry their palettes as YUV (for blending); the encoders read
// ARGB. The encoder gets a copy of the record whose rectangles share the
// bitmaps but own ARGB palettes, so the caller's frame keeps its YUV ones.
#pragma once

#include <stdint.h>

#include <vector>

#include <duvizeziru/core/object.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

// One palette entry, alpha and Y, U, V from the top byte down, back to
// alpha, red, green, blue (the inverse of the decoder's full-range
// conversion, rounded and clamped).
uint32_t ZeYuvPaletteEntryToArgb(uint32_t ayuv);

class CZeSubtitleEncodeCopy : public CZeObject {
public:
  CZeSubtitleEncodeCopy() = default;
  CZeSubtitleEncodeCopy(const CZeSubtitleEncodeCopy&) = delete;
  CZeSubtitleEncodeCopy& operator=(const CZeSubtitleEncodeCopy&) = delete;

  // Rebuilds the copy from source; the copy points into source's bitmaps
  // and texts and is valid while source is. False when memory runs out.
  bool assign(const AVSubtitle& source);
  AVSubtitle* get() { return &m_subtitle; }

private:
  AVSubtitle m_subtitle = {};
  std::vector<AVSubtitleRect> m_rects;
  std::vector<AVSubtitleRect*> m_rectPointers;
  std::vector<uint32_t> m_palettes;  // 256 entries per rectangle
};
