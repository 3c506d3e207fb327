// Subtitle frames: record ownership, release, copies, display times, the
// pool.
#include <gtest/gtest.h>

#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <duvizeziru/frames/subtitle_frame.h>

#include "support/case_name.h"

namespace {

// A record as decoders fill it: everything from FFmpeg's allocator.
void FillWithEveryKind(AVSubtitle* sub) {
  sub->num_rects = 3;
  sub->rects = static_cast<AVSubtitleRect**>(av_calloc(3, sizeof(AVSubtitleRect*)));
  for (int i = 0; i < 3; ++i)
    sub->rects[i] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  sub->rects[0]->type = SUBTITLE_BITMAP;
  sub->rects[0]->data[0] = static_cast<uint8_t*>(av_mallocz(64));
  sub->rects[0]->data[1] = static_cast<uint8_t*>(av_mallocz(AVPALETTE_SIZE));
  sub->rects[1]->type = SUBTITLE_TEXT;
  sub->rects[1]->text = av_strdup("text");
  sub->rects[2]->type = SUBTITLE_ASS;
  sub->rects[2]->ass = av_strdup("Dialogue: 0,,Default,,0,0,0,,hi");
  sub->pts = 77;
  sub->end_display_time = 500;
}

TEST(SubtitleFrame, StartsWithAClearedRecord) {
  CZeSubtitleFrame frame;
  AVSubtitle* sub = frame.GetSubtitle();
  ASSERT_NE(sub, nullptr);
  AVSubtitle cleared;
  memset(&cleared, 0, sizeof(cleared));
  EXPECT_EQ(memcmp(sub, &cleared, sizeof(cleared)), 0);
  EXPECT_EQ(frame.GetTimestamp(), 0);
  frame.SetTimestamp(1234);
  EXPECT_EQ(sub->pts, 1234);
  EXPECT_EQ(frame.GetTimestamp(), 1234);
}

// AddressSanitizer's leak check and double-free detection judge these.
TEST(SubtitleFrame, ReleaseFreesEverythingAndClears) {
  CZeSubtitleFrame frame;
  AVSubtitle* sub = frame.GetSubtitle();
  FillWithEveryKind(sub);
  frame.ReleaseSubtitle();
  EXPECT_EQ(sub->num_rects, 0u);
  EXPECT_EQ(sub->rects, nullptr);
  EXPECT_EQ(sub->pts, 0);
  EXPECT_EQ(sub->end_display_time, 0u);
  frame.ReleaseSubtitle();  // a cleared record stays cleared
  // Refilled after a release (a pooled frame decoded into again), the
  // destructor frees the new contents once.
  FillWithEveryKind(sub);
}

TEST(SubtitleFrame, ReleaseSkipsMissingRectangles) {
  CZeSubtitleFrame frame;
  AVSubtitle* sub = frame.GetSubtitle();
  sub->num_rects = 2;
  sub->rects = static_cast<AVSubtitleRect**>(av_calloc(2, sizeof(AVSubtitleRect*)));
  sub->rects[1] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  frame.ReleaseSubtitle();
  EXPECT_EQ(sub->rects, nullptr);
}

struct TimeCase {
  int64_t pts;
  uint32_t start;
  uint32_t end;
  int64_t wantStart;
  int64_t wantEnd;
  uint32_t storedEnd;
};

class SubtitleDisplayTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SubtitleDisplayTime, InHundredNanosecondUnits) {
  const TimeCase& c = GetParam();
  CZeSubtitleFrame frame;
  frame.GetSubtitle()->pts = c.pts;
  frame.GetSubtitle()->start_display_time = c.start;
  frame.GetSubtitle()->end_display_time = c.end;
  EXPECT_EQ(frame.GetDisplayStartTime(), c.wantStart);
  EXPECT_EQ(frame.GetDisplayEndTime(), c.wantEnd);
  EXPECT_EQ(frame.GetSubtitle()->end_display_time, c.storedEnd);
  EXPECT_EQ(frame.GetDisplayEndTime(), c.wantEnd);  // the write-back is stable
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleDisplayTime,
    ::testing::Values(
        // No duration: shown for 2 seconds, and the record keeps the new end.
        TimeCase{1000000, 0, 0, 10000000, 30000000, 2000},
        TimeCase{2500000, 500, 3000, 30000000, 55000000, 3000},
        TimeCase{0, 700, 700, 7000000, 27000000, 2700},
        // The products of the 32-bit times are taken in 64 bits.
        TimeCase{0, 0, 4000000000u, 0, 40000000000000LL, 4000000000u},
        TimeCase{-1000000, 0, 1000, -10000000, 0, 1000},
        // Without a presentation time there is no display time either.
        TimeCase{AV_NOPTS_VALUE, 0, 0, ZE_NOPTS_VALUE, ZE_NOPTS_VALUE, 2000}),
    [](const ::testing::TestParamInfo<TimeCase>& info) {
      const TimeCase& c = info.param;
      std::string pts = c.pts == AV_NOPTS_VALUE ? "none" : std::to_string(c.pts);
      return ZeCaseName("pts" + pts + "_from" + std::to_string(c.start) + "_to" + std::to_string(c.end));
    });

// A bitmap record of one w x h rectangle, its pixels and palette numbered.
void FillBitmap(AVSubtitle* sub, int w, int h, int colours) {
  sub->num_rects = 1;
  sub->rects = static_cast<AVSubtitleRect**>(av_calloc(1, sizeof(AVSubtitleRect*)));
  AVSubtitleRect* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  sub->rects[0] = rect;
  rect->type = SUBTITLE_BITMAP;
  rect->x = 3;
  rect->y = 5;
  rect->w = w;
  rect->h = h;
  rect->linesize[0] = w;
  rect->nb_colors = colours;
  rect->data[0] = static_cast<uint8_t*>(av_malloc(size_t(w) * h));
  for (int i = 0; i < w * h; ++i) rect->data[0][i] = uint8_t(i % colours);
  rect->data[1] = static_cast<uint8_t*>(av_malloc(size_t(colours) * 4));
  for (int i = 0; i < colours * 4; ++i) rect->data[1][i] = uint8_t(200 + i);
  sub->pts = 4000000;
  sub->start_display_time = 100;
  sub->end_display_time = 900;
}

// Copies are whole and independent of their source, the copy's memory is
// used again for the next, and everything is freed once (AddressSanitizer
// judges the last two).
TEST(SubtitleFrame, CopyTakesEverythingAndReusesItsMemory) {
  CZeSubtitleFrame copy;
  {
    CZeSubtitleFrame source;
    FillWithEveryKind(source.GetSubtitle());
    ASSERT_TRUE(copy.CopySubtitle(source));
    const AVSubtitle* from = source.GetSubtitle();
    const AVSubtitle* to = copy.GetSubtitle();
    ASSERT_EQ(to->num_rects, 3u);
    EXPECT_EQ(to->pts, 77);
    EXPECT_EQ(to->end_display_time, 500u);
    EXPECT_NE(to->rects[0], from->rects[0]);
    EXPECT_NE(to->rects[0]->data[0], from->rects[0]->data[0]);
    EXPECT_STREQ(to->rects[1]->text, "text");
    EXPECT_STREQ(to->rects[2]->ass, "Dialogue: 0,,Default,,0,0,0,,hi");
    EXPECT_EQ(to->rects[2]->type, SUBTITLE_ASS);
  }
  // The source is gone; a smaller record replaces the copy's.
  CZeSubtitleFrame bitmap;
  FillBitmap(bitmap.GetSubtitle(), 16, 4, 4);
  ASSERT_TRUE(copy.CopySubtitle(bitmap));
  const AVSubtitleRect* rect = copy.GetSubtitle()->rects[0];
  ASSERT_EQ(copy.GetSubtitle()->num_rects, 1u);
  EXPECT_EQ(rect->type, SUBTITLE_BITMAP);
  EXPECT_EQ(rect->text, nullptr);
  EXPECT_EQ(rect->x, 3);
  EXPECT_EQ(rect->h, 4);
  EXPECT_EQ(rect->linesize[0], 16);
  EXPECT_EQ(rect->nb_colors, 4);
  EXPECT_EQ(memcmp(rect->data[0], bitmap.GetSubtitle()->rects[0]->data[0], 64), 0);
  EXPECT_EQ(memcmp(rect->data[1], bitmap.GetSubtitle()->rects[0]->data[1], 16), 0);
  EXPECT_EQ(copy.GetDisplayStartTime(), bitmap.GetDisplayStartTime());
  EXPECT_EQ(copy.GetDisplayEndTime(), 49000000);
  // The same size again keeps the rectangle and its buffers.
  const uint8_t* pixels = rect->data[0];
  const uint8_t* palette = rect->data[1];
  ASSERT_TRUE(copy.CopySubtitle(bitmap));
  EXPECT_EQ(copy.GetSubtitle()->rects[0], rect);
  EXPECT_EQ(rect->data[0], pixels);
  EXPECT_EQ(rect->data[1], palette);
  // An empty record empties the copy.
  CZeSubtitleFrame empty;
  ASSERT_TRUE(copy.CopySubtitle(empty));
  EXPECT_EQ(copy.GetSubtitle()->num_rects, 0u);
  EXPECT_EQ(copy.GetSubtitle()->rects, nullptr);
}

TEST(SubtitleFrame, OwnDisplayEndIsOneApartFromTheStart) {
  const struct {
    uint32_t start, end;
    bool own;
  } cases[] = {{0, 0, false}, {700, 700, false}, {0, 1500, true}, {500, 3000, true}};
  for (const auto& c : cases) {
    CZeSubtitleFrame frame;
    frame.GetSubtitle()->start_display_time = c.start;
    frame.GetSubtitle()->end_display_time = c.end;
    EXPECT_EQ(frame.HasOwnDisplayEnd(), c.own) << c.start << " to " << c.end;
  }
}

class TestSubtitleQueue : public CZeSubtitleFrameQueue {
public:
  using CZeSubtitleFrameQueue::CZeSubtitleFrameQueue;
};

TEST(SubtitleFrameQueue, PoolsFramesWithTheirOwnRecords) {
  TestSubtitleQueue queue(4);
  EXPECT_EQ(queue.GetCapacity(), 4);
  EXPECT_EQ(CZeSubtitleFrameQueue().GetCapacity(), 32);
  CZeSemaObject* object = queue.GetWriteResource();
  ASSERT_NE(object, nullptr);
  CZeSubtitleFrame* frame = static_cast<CZeSubtitleFrame*>(object);
  EXPECT_EQ(frame->GetSemaOwner(), &queue);
  ASSERT_NE(frame->GetSubtitle(), nullptr);
  FillWithEveryKind(frame->GetSubtitle());
  frame->SignalSemaSucceed();
  CZeSubtitleFrame* read = static_cast<CZeSubtitleFrame*>(queue.GetReadResource());
  EXPECT_EQ(read, frame);
  EXPECT_EQ(read->GetTimestamp(), 77);
  read->SignalSemaSucceed();
  // The queue's destruction frees the frame and what its record holds.
}

}  // namespace
