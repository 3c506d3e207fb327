#include "frames/subtitle_ass_blend.h"

#include <ass/ass.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/frames/video_frame.h>

#include "decoder/subtitle_palette.h"
#include "frames/subtitle_bitmap_blend.h"

namespace {

const int kEntries = 256;

int clampByte(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v + 0.5); }

// BT.601 in studio range, the range video pictures are in.
uint32_t limitedAyuv(uint32_t a, int r, int g, int b) {
  int y = clampByte(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
  int u = clampByte(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
  int v = clampByte(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
  return a << 24 | uint32_t(y) << 16 | uint32_t(u) << 8 | uint32_t(v);
}

// libass colours are RGBT (T: transparency); a coverage index i shows the
// colour at i / 255 of its opacity.
void fillPalette(uint32_t rgbt, bool fullRange, uint32_t* palette) {
  int r = rgbt >> 24, g = (rgbt >> 16) & 0xFF, b = (rgbt >> 8) & 0xFF;
  unsigned opacity = 255 - (rgbt & 0xFF);
  uint32_t colour = fullRange ? ZeArgbToAyuv(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b))
                              : limitedAyuv(0, r, g, b);
  colour &= 0x00FFFFFFu;
  for (unsigned i = 0; i < kEntries; ++i) palette[i] = ((i * opacity + 127) / 255) << 24 | colour;
}

}  // namespace

bool ZeBlendAssImages(CZeVideoFrame* frame, const ass_image* images, uint32_t* palette) {
  ZePixFormat format = frame->GetPixFormat();
  bool fullRange = format == ZE_PIX_FMT_YUVJ420P;
  // Other layouts are brought to 4:2:0 first, as the encoders mostly want
  // it anyway, so that the text still shows.
  if (format != ZE_PIX_FMT_YUV420P && !fullRange && !frame->SetPixFormat(ZE_PIX_FMT_YUV420P))
    return false;
  ZePicture* picture = frame->GetAVPicture();
  if (!picture) return false;
  uint32_t lastColour = 0;
  bool filled = false;
  for (const ASS_Image* image = images; image; image = image->next) {
    if (image->w <= 0 || image->h <= 0 || (image->color & 0xFF) == 0xFF) continue;
    if (!filled || image->color != lastColour) fillPalette(image->color, fullRange, palette);
    lastColour = image->color;
    filled = true;
    AVSubtitleRect rect = {};
    rect.x = image->dst_x;
    rect.y = image->dst_y;
    rect.w = image->w;
    rect.h = image->h;
    rect.nb_colors = kEntries;
    rect.data[0] = image->bitmap;
    rect.linesize[0] = image->stride;
    rect.data[1] = reinterpret_cast<uint8_t*>(palette);
    ZeBlendBitmapSubtitle(picture->data, picture->linesize, rect, frame->GetFrameWidth(),
                          frame->GetFrameHeight());
  }
  return true;
}
