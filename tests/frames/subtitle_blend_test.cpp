// Blending subtitle frames onto video frames: dispatch by rectangle type,
// bitmap rectangles into YUV, text rectangles drawn in the bottom band.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

#include "support/log_capture.h"

namespace {

// Appends one zeroed rectangle to the frame's record and returns it for the caller to fill. On an
// empty record the array pointer is null, which av_realloc_array treats as a first allocation. The
// memory comes from FFmpeg's allocator because the subtitle frame releases it along with its
// record.
AVSubtitleRect* AddRect(CZeSubtitleFrame& frame, AVSubtitleType type) {
  AVSubtitle* sub = frame.GetSubtitle();
  AVSubtitleRect** rects = static_cast<AVSubtitleRect**>(
      av_realloc_array(sub->rects, sub->num_rects + 1, sizeof(AVSubtitleRect*)));
  sub->rects = rects;
  AVSubtitleRect* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  rect->type = type;
  rects[sub->num_rects++] = rect;
  return rect;
}

// A w x h opaque bitmap rectangle of one colour (A, Y, U, V).
AVSubtitleRect* AddBitmap(CZeSubtitleFrame& frame, int x, int y, int w, int h, uint32_t ayuv) {
  AVSubtitleRect* rect = AddRect(frame, SUBTITLE_BITMAP);
  rect->x = x, rect->y = y, rect->w = w, rect->h = h;
  rect->nb_colors = 4;
  rect->linesize[0] = w;
  // Zeroed pixels are all palette index 0, so the single entry written below colours the whole
  // rectangle.
  rect->data[0] = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(w) * h));
  rect->data[1] = static_cast<uint8_t*>(av_mallocz(AVPALETTE_SIZE));
  memcpy(rect->data[1], &ayuv, 4);
  return rect;
}

// Fills row by row because a plane's stride may be wider than its visible pixels. Chroma sizes
// round up, so an odd width or height still has its last column or row covered.
void FillYuv(CZeVideoFrame& frame, uint8_t luma, uint8_t chroma) {
  int h = frame.GetFrameHeight(), w = frame.GetFrameWidth();
  for (int y = 0; y < h; ++y) memset(frame.GetPanelData(0) + y * frame.GetStrideSize(0), luma, w);
  for (int plane = 1; plane < 3; ++plane)
    for (int y = 0; y < (h + 1) / 2; ++y)
      memset(frame.GetPanelData(plane) + y * frame.GetStrideSize(plane), chroma, (w + 1) / 2);
}

// A byte copy of the frame's data starting at its first plane, taken before and after a blend to
// show that nothing changed.
std::string Pixels(const CZeVideoFrame& frame) {
  return std::string(reinterpret_cast<const char*>(frame.GetPanelData(0)), frame.GetDataSize());
}

// A null frame is the failure here; a subtitle without rectangles succeeds and leaves both format
// and pixels alone.
TEST(SubtitleBlend, NullFrameAndEmptySubtitle) {
  CZeSubtitleFrame subtitle;
  EXPECT_FALSE(subtitle.BlendSubtitle(nullptr));
  CZeVideoFrame frame(64, 32, ZE_PIX_FMT_YUV420P);
  FillYuv(frame, 16, 128);
  std::string before = Pixels(frame);
  EXPECT_TRUE(subtitle.BlendSubtitle(&frame));
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_YUV420P);
  EXPECT_EQ(Pixels(frame), before);
}

TEST(SubtitleBlend, BitmapRectanglesBlendIntoYuvFrames) {
  CZeSubtitleFrame subtitle;
  // Half-transparent luma 200 over 16 gives (16 x 127 + 200 x 128) / 255 = 108. The rectangle
  // covers columns 4 to 7 and rows 4 to 5, so the checks below take its first and last pixels,
  // then the nearest ones below and to the right.
  AddBitmap(subtitle, 4, 4, 4, 2, 128u << 24 | 200u << 16 | 128u << 8 | 128u);
  CZeVideoFrame frame(64, 32, ZE_PIX_FMT_YUV420P);
  FillYuv(frame, 16, 128);
  ZeLogCapture log;
  EXPECT_TRUE(subtitle.BlendSubtitle(&frame));
  EXPECT_TRUE(log.Empty());
  const unsigned char* luma = frame.GetPanelData(0);
  int stride = frame.GetStrideSize(0);
  EXPECT_EQ(luma[4 * stride + 4], 108);
  EXPECT_EQ(luma[5 * stride + 7], 108);
  EXPECT_EQ(luma[6 * stride + 4], 16);
  EXPECT_EQ(luma[4 * stride + 8], 16);
}

// A rectangle that fails costs two warnings, one for its type and one general, but neither ends
// the loop nor turns the result false. The opaque bitmap added after it must still reach the
// frame, giving exactly 200.
TEST(SubtitleBlend, FailedRectanglesAreReportedAndTheRestBlended) {
  struct Case {
    AVSubtitleType type;
    const char* message;
    int level;
  } cases[] = {
      {SUBTITLE_NONE, "Unknown subtitle type: 0", ZE_LOG_WARNING},
  };
  for (const Case& c : cases) {
    CZeSubtitleFrame subtitle;
    AddRect(subtitle, c.type);
    AddBitmap(subtitle, 0, 0, 2, 2, 255u << 24 | 200u << 16 | 128u << 8 | 128u);
    CZeVideoFrame frame(16, 16, ZE_PIX_FMT_YUV420P);
    FillYuv(frame, 16, 128);
    ZeLogCapture log;
    EXPECT_TRUE(subtitle.BlendSubtitle(&frame));
    EXPECT_EQ(log.Count(c.message, c.level), 1);
    EXPECT_EQ(log.Count("Blend subtitle error!!!!!", ZE_LOG_WARNING), 1);
    EXPECT_EQ(frame.GetPanelData(0)[0], 200);
  }
}

TEST(SubtitleBlend, BitmapOnAFrameWithoutYuvPlanesIsRefused) {
  CZeSubtitleFrame subtitle;
  AddBitmap(subtitle, 0, 0, 2, 2, 255u << 24 | 200u << 16 | 128u << 8 | 128u);
  CZeVideoFrame frame(16, 16, ZE_PIX_FMT_BGRA);
  std::string before = Pixels(frame);
  ZeLogCapture log;
  // The call still returns true, so only the warning and the unchanged pixels show the refusal.
  EXPECT_TRUE(subtitle.BlendSubtitle(&frame));
  EXPECT_EQ(log.Count("Blend subtitle error!!!!!", ZE_LOG_WARNING), 1);
  EXPECT_EQ(Pixels(frame), before);
}

// Plain text, and an ASS event without plain text (drawn from its Text field
// without override tags when no libass is at hand).
TEST(SubtitleBlend, TextIsDrawnWhiteInTheBottomBand) {
  for (AVSubtitleType type : {SUBTITLE_TEXT, SUBTITLE_ASS}) {
    SCOPED_TRACE(type);
    CZeSubtitleFrame subtitle;
    AVSubtitleRect* rect = AddRect(subtitle, type);
    // Both variants show the same words once the override tags are gone, so the same bounds below
    // serve for each.
    if (type == SUBTITLE_TEXT)
      rect->text = av_strdup("A few words here");
    else
      rect->ass = av_strdup("3,0,Default,,0,0,0,,{\\i1}A few {\\b1}words{\\b0} here");
    CZeVideoFrame frame(720, 576, ZE_PIX_FMT_YUV420P);
    FillYuv(frame, 16, 128);
    // Drawing text turns the frame into BGRA, so an undrawn copy is converted the same way. Any
    // pixel that differs between the two then comes from the text, not from the conversion.
    CZeVideoFrame plain(frame);
    ASSERT_TRUE(plain.SetPixFormat(ZE_PIX_FMT_BGRA));
    ZeLogCapture log;
    ASSERT_TRUE(subtitle.BlendSubtitle(&frame));
    EXPECT_TRUE(log.Empty());
    ASSERT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_BGRA);
    // The box starts inside out, so the first changed pixel sets all four edges.
    int left = 720, right = -1, top = 576, bottom = -1, changed = 0;
    for (int y = 0; y < 576; ++y)
      for (int x = 0; x < 720; ++x) {
        const unsigned char* p = frame.GetPanelData(0) + y * frame.GetStrideSize(0) + x * 4;
        const unsigned char* q = plain.GetPanelData(0) + y * plain.GetStrideSize(0) + x * 4;
        if (!memcmp(p, q, 4)) continue;
        ++changed;
        // The background is neutral, so white text mixed into it at soft edges keeps blue, green
        // and red equal.
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;  // white or grey
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    EXPECT_GT(changed, 100);
    EXPECT_GE(top, 500);
    EXPECT_LE(bottom, 575);
    // With the check above, the topmost changed row must lie from 500 to 509.
    EXPECT_LT(top, 510);
    // Equal margins mean centred text: with left at 200, right may be 517 to 521.
    EXPECT_NEAR(left, 719 - right, 2);
  }
}

TEST(SubtitleBlend, OverlongTextIsCutAndMissingTextIsSkipped) {
  CZeSubtitleFrame subtitle;
  std::string longText;
  // Every seventh character, from the first, is a space and the others take four bytes in UTF-8 or
  // two UTF-16 units. That makes 215 spaces and 1285 emoji, or 2785 units, so a cut counted in
  // units could fall inside a pair.
  for (int i = 0; i < 1500; ++i) longText += i % 7 ? "\xF0\x9F\x98\x80" : " ";  // surrogate pairs
  AddRect(subtitle, SUBTITLE_TEXT)->text = av_strdup(longText.c_str());
  AddRect(subtitle, SUBTITLE_TEXT);  // no text
  CZeVideoFrame frame(64, 64, ZE_PIX_FMT_BGRA);
  ZeLogCapture log;
  EXPECT_TRUE(subtitle.BlendSubtitle(&frame));
  EXPECT_TRUE(log.Empty());

  // With no text to draw, the frame is not even converted and stays YUV.
  CZeSubtitleFrame empty;
  AddRect(empty, SUBTITLE_TEXT);
  CZeVideoFrame yuv(64, 64, ZE_PIX_FMT_YUV420P);
  EXPECT_TRUE(empty.BlendSubtitle(&yuv));
  EXPECT_EQ(yuv.GetPixFormat(), ZE_PIX_FMT_YUV420P);
}

}  // namespace
