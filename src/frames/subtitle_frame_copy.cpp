// Copying one subtitle record into another, reusing the target's memory.
#include <duvizeziru/frames/subtitle_frame.h>

#include <string.h>

#include <algorithm>

#include "frames/subtitle_rect.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace {

// Puts size bytes of source into *target, which holds have bytes: kept when
// they are enough, else replaced by a buffer of room bytes (at least one, so
// that a buffer the source has stays one in the copy).
bool copyBuffer(uint8_t** target, size_t have, const uint8_t* source, size_t size, size_t room) {
  if (!source) {
    av_freep(target);
    return true;
  }
  if (!*target || have < size) {
    av_freep(target);
    have = std::max<size_t>({room, size, 1});
    *target = static_cast<uint8_t*>(av_malloc(have));
    if (!*target) return false;
  }
  if (size > 0) memcpy(*target, source, size);
  if (have > size) memset(*target + size, 0, have - size);
  return true;
}

bool copyText(char** target, const char* source) {
  size_t have = *target ? strlen(*target) + 1 : 0;
  size_t size = source ? strlen(source) + 1 : 0;
  return copyBuffer(reinterpret_cast<uint8_t**>(target), have,
                    reinterpret_cast<const uint8_t*>(source), size, size);
}

size_t bitmapBytes(const AVSubtitleRect& rect) {
  if (!rect.data[0] || rect.linesize[0] <= 0 || rect.h <= 0) return 0;
  return static_cast<size_t>(rect.linesize[0]) * static_cast<size_t>(rect.h);
}

int paletteColours(const AVSubtitleRect& rect) {
  return rect.nb_colors < 0 ? 0 : rect.nb_colors > 256 ? 256 : rect.nb_colors;
}

// The target's buffers hold what its fields say: linesize[0] * h bitmap
// bytes and nb_colors palette entries (our own copies hold a full palette).
bool copyRect(AVSubtitleRect* target, const AVSubtitleRect& source) {
  // Rows stored bottom up are not copied.
  if (source.data[0] && (source.linesize[0] < 0 || source.h < 0)) return false;
  size_t bitmap = bitmapBytes(source), hadBitmap = bitmapBytes(*target);
  int colours = paletteColours(source);
  size_t palette = static_cast<size_t>(colours) * 4;
  size_t hadPalette = static_cast<size_t>(paletteColours(*target)) * 4;
  if (!copyBuffer(&target->data[0], hadBitmap, source.data[0], bitmap, bitmap) ||
      !copyBuffer(&target->data[1], hadPalette, source.data[1], palette, AVPALETTE_SIZE) ||
      !copyText(&target->text, source.text) || !copyText(&target->ass, source.ass))
    return false;
  // Planes 2 and 3 carry nothing in subtitle rectangles.
  av_freep(&target->data[2]);
  av_freep(&target->data[3]);
  target->x = source.x;
  target->y = source.y;
  target->w = source.w;
  target->h = source.h;
  target->nb_colors = colours;
  target->type = source.type;
  target->flags = source.flags;
  for (int plane = 0; plane < 4; ++plane)
    target->linesize[plane] = target->data[plane] ? source.linesize[plane] : 0;
  return true;
}

// Gives target exactly count rectangle slots, keeping the rectangles it has;
// new slots are empty.
bool resizeRects(AVSubtitle* target, unsigned count) {
  unsigned had = target->rects ? target->num_rects : 0;
  for (unsigned i = count; i < had; ++i) ZeFreeSubtitleRect(&target->rects[i]);
  target->num_rects = count < had ? count : had;
  if (count == 0) {
    av_freep(&target->rects);
    return true;
  }
  if (count != had) {
    // Not av_reallocp_array: on failure it frees the array and loses the
    // rectangles still in it.
    void* resized = av_realloc_array(target->rects, count, sizeof(*target->rects));
    if (!resized) return false;
    target->rects = static_cast<AVSubtitleRect**>(resized);
  }
  for (unsigned i = target->num_rects; i < count; ++i) target->rects[i] = nullptr;
  target->num_rects = count;
  return true;
}

bool copyRectInto(AVSubtitleRect** target, const AVSubtitleRect* source) {
  if (!source) {
    ZeFreeSubtitleRect(target);
    return true;
  }
  if (!*target) *target = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  return *target && copyRect(*target, *source);
}

}  // namespace

bool CZeSubtitleFrame::CopySubtitle(const CZeSubtitleFrame& source) {
  if (&source == this) return m_subtitle != nullptr;
  const AVSubtitle* from = source.m_subtitle;
  if (!m_subtitle || !from) {
    ReleaseSubtitle();
    return false;
  }
  unsigned count = from->rects ? from->num_rects : 0;
  bool copied = resizeRects(m_subtitle, count);
  for (unsigned i = 0; copied && i < count; ++i)
    copied = copyRectInto(&m_subtitle->rects[i], from->rects[i]);
  if (!copied) {
    ReleaseSubtitle();
    return false;
  }
  m_subtitle->format = from->format;
  m_subtitle->start_display_time = from->start_display_time;
  m_subtitle->end_display_time = from->end_display_time;
  m_subtitle->pts = from->pts;
  m_styles = source.m_styles;
  return true;
}

bool CZeSubtitleFrame::HasOwnDisplayEnd() const {
  return m_subtitle && m_subtitle->end_display_time != m_subtitle->start_display_time;
}
