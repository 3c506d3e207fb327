// Frames filled from pictures FFmpeg decoded out of a real file, checked
// against what the ffmpeg CLI makes of the same file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <thread>

#include <duvizeziru/frames/video_frame_queue.h>

#include "core/legacy_ids.h"
#include "frames/frame_test_support.h"
#include "support/test_paths.h"

namespace {

// The sizes in the tests below, 176x144 luma with 88x72 chroma, are those of this file, so another
// fixture means changing them too.
const char* kFixture = "frames_testsrc_176x144.mkv";

// The first frame of the fixture as the ffmpeg CLI converts it.
std::string ffmpegFirstFrame(const std::string& filter, const std::string& pixFormat) {
  // Raw video on standard output is packed pixel bytes without header or row padding, which is the
  // layout largestDifference walks. -nostdin keeps ffmpeg from reading the test's own input, and
  // the bicubic flag pins the scaler, since a different one could give other bytes.
  std::string command = "ffmpeg -nostdin -v error -i '" + ZeTestDataPath(kFixture) +
                        "' -frames:v 1 -sws_flags bicubic " + filter + " -pix_fmt " + pixFormat +
                        " -f rawvideo -";
  int status = -1;
  std::string bytes = ZeRunCommand(command, &status);
  EXPECT_EQ(status, 0) << command;
  return bytes;
}

// Largest difference of corresponding bytes, rows taken at the frame's line
// sizes from packed reference rows.
int largestDifference(const CZeVideoFrame& frame, const std::string& reference, int planes,
                      const int rowBytes[], const int rows[]) {
  // One offset runs through the reference plane after plane, while the frame is read at its own
  // strides. A result of 1000 stands for a size mismatch: byte differences end at 255, so it can't
  // pass for a real one. A short reference is caught before the read, a long one by the check
  // after the loops.
  size_t offset = 0;
  int largest = 0;
  for (int p = 0; p < planes; ++p) {
    for (int r = 0; r < rows[p]; ++r) {
      const unsigned char* line = frame.GetPanelData(p) + r * frame.GetStrideSize(p);
      for (int c = 0; c < rowBytes[p]; ++c, ++offset) {
        if (offset >= reference.size()) return 1000;
        largest = std::max(largest, abs(line[c] - static_cast<unsigned char>(reference[offset])));
      }
    }
  }
  return offset == reference.size() ? largest : 1000;
}

class VideoFrameDecoded : public ::testing::Test {
protected:
  void SetUp() override {
    decoded = ZeDecodeFirstVideoFrame(ZeTestDataPath(kFixture));
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(frame.CopyFromAVFrame(decoded.get(), decoded->width, decoded->height, 0, 0,
                                      ZeFromAVPixelFormat(static_cast<AVPixelFormat>(decoded->format))));
  }
  ZeFramePtr decoded;
  CZeVideoFrame frame;
};

TEST_F(VideoFrameDecoded, CopiedPictureIsTheDecodedOne) {
  std::string reference = ffmpegFirstFrame("", "yuv420p");
  int rowBytes[] = {176, 88, 88};
  int rows[] = {144, 72, 72};
  EXPECT_EQ(largestDifference(frame, reference, 3, rowBytes, rows), 0);
}

TEST_F(VideoFrameDecoded, BgraConversionMatchesTheCli) {
  ASSERT_TRUE(frame.SetPixFormat(ZE_PIX_FMT_BGRA));
  std::string reference = ffmpegFirstFrame("", "bgra");
  int rowBytes[] = {176 * 4};
  int rows[] = {144};
  EXPECT_LE(largestDifference(frame, reference, 1, rowBytes, rows), 0);
}

TEST_F(VideoFrameDecoded, DownscaleMatchesTheCli) {
  ASSERT_TRUE(frame.SetFrameSize(88, 72));
  std::string reference = ffmpegFirstFrame("-vf scale=88:72:flags=bicubic", "yuv420p");
  int rowBytes[] = {88, 44, 44};
  int rows[] = {72, 36, 36};
  EXPECT_LE(largestDifference(frame, reference, 3, rowBytes, rows), 0);
}

// The decoder's thread fills pooled frames while the host converts them.
TEST(VideoFrameQueueThreaded, FramesPassFromProducerToConsumerInOrder) {
  const int kFrames = 24;
  // Six times as many frames as slots, so slots are filled again after the consumer has handed
  // them back.
  CZeVideoFrameQueue queue(4);
  ZeFramePtr source = ZeMakeAVFrame(176, 144, AV_PIX_FMT_YUV420P, 0);
  std::thread producer([&] {
    for (int i = 0; i < kFrames; ++i) {
      auto* frame = static_cast<CZeVideoFrame*>(queue.GetWriteResource());
      ASSERT_NE(frame, nullptr);
      // The frame number goes into the luma, 0 to 23, and into the timestamp, so the consumer can
      // tell a wrong order or a stale picture. The same source is overwritten in the next round,
      // so the pooled frame has to own a copy.
      memset(source->data[0], i, static_cast<size_t>(source->linesize[0]) * 144);
      ASSERT_TRUE(frame->CopyFromAVFrame(source.get(), 176, 144, 0, 0, ZE_PIX_FMT_YUV420P));
      frame->SetTimestamp(i * 400000LL);
      frame->SignalSemaSucceed();
    }
  });
  for (int i = 0; i < kFrames; ++i) {
    auto* frame = static_cast<CZeVideoFrame*>(queue.GetReadResource());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetSemaOwner(), &queue);
    EXPECT_EQ(frame->GetTimestamp(), i * 400000LL);
    EXPECT_EQ(frame->GetPanelData(0)[176 * 100 + 50], i);
    // Leaves the slot as 88x72 BGRA; the producer's next copy into it has to bring back 176x144
    // YUV420P.
    EXPECT_TRUE(frame->SetFrameFormat(88, 72, ZE_PIX_FMT_BGRA));
    frame->SignalSemaSucceed();
  }
  // The thread uses queue and source by reference, so it must end before they go out of scope.
  producer.join();
}

TEST(VideoFrameQueue, DefaultCapacityIs32) {
  CZeVideoFrameQueue queue;
  EXPECT_EQ(queue.GetCapacity(), 32);
  auto* frame = static_cast<CZeVideoFrame*>(queue.GetWriteResource());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetPixFormat(), ZE_PIX_FMT_BGRA);
  EXPECT_EQ(frame->GetDataSize(), 0);
  frame->SignalSemaFailed();
}

}  // namespace
