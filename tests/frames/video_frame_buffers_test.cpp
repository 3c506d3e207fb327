// Frames sharing one picture: no copy when shared, no change leaks from one
// frame to the other, and buffers come back to the pool once let go.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <duvizeziru/frames/video_frame.h>

#include "frame_test_support.h"

namespace {

const int kWidth = 176;
const int kHeight = 144;

// Whether every luma byte of the frame holds value.
bool lumaIs(const CZeVideoFrame& frame, int value) {
  for (int y = 0; y < frame.GetFrameHeight(); ++y) {
    const unsigned char* row = frame.GetPanelData(0) + y * frame.GetStrideSize(0);
    for (int x = 0; x < frame.GetFrameWidth(); ++x)
      if (row[x] != value) return false;
  }
  return true;
}

struct ZeShareCase {
  const char* name;
  bool changesSource;  // otherwise the frame that shares changes
  std::function<bool(CZeVideoFrame&)> change;
  int changedLuma;  // what the changed frame then shows everywhere
};

TEST(VideoFrameShare, EachFrameKeepsItsPixelsWhenTheOtherChanges) {
  ZeFramePtr first = ZeMakeAVFrame(kWidth, kHeight, AV_PIX_FMT_YUV420P, 100);
  ZeFramePtr next = ZeMakeAVFrame(kWidth, kHeight, AV_PIX_FMT_YUV420P, 200);
  const ZeShareCase cases[] = {
      {"the source decodes its next picture", true,
       [&](CZeVideoFrame& f) {
         return f.CopyFromAVFrame(next.get(), kWidth, kHeight, 0, 0, ZE_PIX_FMT_YUV420P);
       },
       200},
      {"the source is assigned another picture", true,
       [&](CZeVideoFrame& f) {
         CZeVideoFrame other;
         other.CopyFromAVFrame(next.get(), kWidth, kHeight, 0, 0, ZE_PIX_FMT_YUV420P);
         f = other;
         return true;
       },
       200},
      {"the sharer is written through its picture", false,
       [](CZeVideoFrame& f) {
         ZePicture* picture = f.GetAVPicture();
         for (int y = 0; y < kHeight; ++y) memset(picture->data[0] + y * picture->linesize[0], 200, kWidth);
         return true;
       },
       200},
      {"the sharer is converted", false,
       [](CZeVideoFrame& f) { return f.SetFrameFormat(88, 72, ZE_PIX_FMT_YUV420P); }, 100},
      {"the sharer is deinterlaced", false, [](CZeVideoFrame& f) { return f.Deinterlace(); }, 100},
  };
  for (const ZeShareCase& c : cases) {
    SCOPED_TRACE(c.name);
    CZeVideoFrame source;
    ASSERT_TRUE(source.CopyFromAVFrame(first.get(), kWidth, kHeight, 0, 0, ZE_PIX_FMT_YUV420P));
    source.SetTimestamp(4000);
    CZeVideoFrame sharer;
    ASSERT_TRUE(sharer.SharePicture(source));
    EXPECT_EQ(sharer.GetPanelData(0), source.GetPanelData(0));  // shared, not copied
    EXPECT_EQ(sharer.GetTimestamp(), 4000);
    EXPECT_TRUE(sharer == source);
    CZeVideoFrame& changed = c.changesSource ? source : sharer;
    const CZeVideoFrame& kept = c.changesSource ? sharer : source;
    ASSERT_TRUE(c.change(changed));
    EXPECT_NE(changed.GetPanelData(0), kept.GetPanelData(0));
    EXPECT_TRUE(lumaIs(kept, 100));
    EXPECT_TRUE(lumaIs(changed, c.changedLuma));
  }
}

// A decoding frame whose every picture is shared by a holder that lets the
// previous one go: the two settle on a few recycled buffers.
TEST(VideoFrameShare, BuffersLetGoAreRecycled) {
  ZeFramePtr picture = ZeMakeAVFrame(kWidth, kHeight, AV_PIX_FMT_YUV420P, 100);
  CZeVideoFrame slot;
  CZeVideoFrame held;
  std::set<const unsigned char*> buffers;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(slot.CopyFromAVFrame(picture.get(), kWidth, kHeight, 0, 0, ZE_PIX_FMT_YUV420P));
    ASSERT_TRUE(held.SharePicture(slot));
    buffers.insert(slot.GetPanelData(0));
  }
  EXPECT_LE(buffers.size(), 3u);
}

TEST(VideoFrameShare, SharingAnEmptyFrameEmptiesThePicture) {
  CZeVideoFrame source;
  CZeVideoFrame sharer(kWidth, kHeight, ZE_PIX_FMT_YUV420P);
  ASSERT_TRUE(sharer.SharePicture(source));
  EXPECT_EQ(sharer.GetPanelData(0), nullptr);
  EXPECT_EQ(sharer.GetDataSize(), 0);
  EXPECT_EQ(sharer.GetFrameWidth(), 0);
}

}  // namespace
