// Blending a subtitle frame's rectangles onto a video frame.
#include <duvizeziru/frames/subtitle_frame.h>

#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/draw_graphic.h>
#include <duvizeziru/frames/video_frame.h>

#include "frames/subtitle_bitmap_blend.h"
#include "subtitles/ass_event_text.h"

namespace {

// Text subtitles: white, in the bottom 80/600 of the frame, 20/600 high.
const unsigned int kTextColour = 0xFFFFFFFFu;
const int kTextSizePer600 = 20;
const int kTextBandPer600 = 80;
// UTF-16 units of text drawn per rectangle, terminator included; longer
// texts are cut.
const size_t kTextUnits = 1024;

bool isPlanarYuv420(ZePixFormat format) {
  return format == ZE_PIX_FMT_YUV420P || format == ZE_PIX_FMT_YUVJ420P;
}

// Copies text into buffer (kTextUnits, cleared), cut so that the terminator
// fits and no surrogate pair is split. Returns the units before the NUL.
int copyCut(const std::u16string& text, ZeWChar* buffer) {
  size_t units = ZeWStrCopy(buffer, kTextUnits, text.c_str());
  if (units > 0 && units < text.size() && buffer[units - 1] >= 0xD800 &&
      buffer[units - 1] <= 0xDBFF)
    buffer[--units] = 0;
  return static_cast<int>(units);
}

}  // namespace

bool CZeSubtitleFrame::BlendSubtitle(CZeVideoFrame* frame) {
  if (!frame) return false;
  if (!m_subtitle || m_subtitle->num_rects == 0 || !m_subtitle->rects) return true;
  for (unsigned i = 0; i < m_subtitle->num_rects; ++i) {
    if (!BlendSubtitleRect(frame, m_subtitle->rects[i]))
      LogMessage(ZE_LOG_WARNING, "Blend subtitle error!!!!!");
  }
  return true;
}

bool CZeSubtitleFrame::BlendSubtitleRect(CZeVideoFrame* frame, const AVSubtitleRect* rect) {
  if (!rect) return false;
  switch (rect->type) {
    case SUBTITLE_BITMAP:
      // The blend addresses three planes with 2 x 2 chroma; other layouts
      // are refused rather than guessed at.
      if (!isPlanarYuv420(frame->GetPixFormat())) return false;
      return BlendSubtitleRect(frame->GetAVPicture(), rect, frame->GetFrameWidth(),
                               frame->GetFrameHeight());
    // Text drawn plainly: the route when libass cannot render, or for hosts
    // that blend a frame's text themselves.
    case SUBTITLE_TEXT:
    case SUBTITLE_ASS:
      if (rect->text) return blendTextRect(frame, rect->text);
      if (!rect->ass) return true;
      try {
        return blendTextRect(frame, ZeAssEventPlainText(rect->ass).c_str());
      } catch (const std::bad_alloc&) {
        return false;
      }
    default:
      LogMessage(ZE_LOG_WARNING, "Unknown subtitle type: %d", static_cast<int>(rect->type));
      return false;
  }
}

bool CZeSubtitleFrame::BlendSubtitleRect(ZePicture* picture, const AVSubtitleRect* rect,
                                         int imageWidth, int imageHeight) {
  if (!picture || !rect) return false;
  return ZeBlendBitmapSubtitle(picture->data, picture->linesize, *rect, imageWidth, imageHeight);
}

bool CZeSubtitleFrame::blendTextRect(CZeVideoFrame* frame, const char* text) {
  CZeGraphics* graphics = frame->GetGraphicContextRef();
  if (!graphics) {
    LogMessage(ZE_LOG_ERROR, "Can't get frame graphic context.");
    return false;
  }
  int width = frame->GetFrameWidth(), height = frame->GetFrameHeight();
  CZeFont font;
  font.SetSize(height * kTextSizePer600 / 600);
  font.SetColor(kTextColour);
  int band = height * kTextBandPer600 / 600;
  CZeRect area(0, height - band, width, band);
  bool drawn = false;
  try {
    ZeWChar buffer[kTextUnits] = {};
    int length = copyCut(ZeUtf8ToUtf16(text), buffer);
    drawn = CZeDrawGraphic::DrawTextW(graphics, font, area, buffer, length + 1);
  } catch (const std::bad_alloc&) {
    drawn = false;
  }
  frame->ReleaseGraphicContextRef(graphics);
  return drawn;
}
