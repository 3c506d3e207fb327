// Frame facts through flat functions, on frames whose contents are known.
#include <gtest/gtest.h>

#include <vector>

#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/video_frame.h>

namespace {

// Builds audio and video frames directly, without a decoder or a file, and checks that the flat
// getters and the pixel copy report what those frames hold. Each test walks a table whose rows
// give the frame's format and the numbers expected from it.
struct AudioCase {
  int rate;
  ZeSampleFormat format;
  int channels;
  int samples;
  int64_t duration;  // 100 ns units
  int bytes;
};

// Bytes are samples x channels x sample size, and the duration is samples / rate, cut to whole
// units. For 1024 samples at 44100 Hz that is 232199.5, hence 232199, and 1024 x 6 x 4 = 24576
// bytes. No samples give zero for both.
TEST(FrameApi, AudioFactsFollowTheSamplesHeld) {
  const AudioCase cases[] = {
      {48000, ZE_SAMPLE_FMT_S16, 2, 480, 100000, 1920},
      {44100, ZE_SAMPLE_FMT_FLT, 6, 1024, 232199, 24576},
      {22050, ZE_SAMPLE_FMT_U8, 1, 0, 0, 0},
  };
  for (const AudioCase& c : cases) {
    SCOPED_TRACE(c.rate);
    CZeAudioFrame frame(c.rate, c.format, c.channels, nullptr);
    // The sample count enters here, not through the constructor; count, duration and size must all
    // follow it.
    frame.genSliceSample(c.samples);
    frame.SetTimestamp(123456);
    EXPECT_EQ(ZeGetAudioFrameSampleRate(&frame), c.rate);
    EXPECT_EQ(ZeGetAudioFrameSampleFormat(&frame), c.format);
    EXPECT_EQ(ZeGetAudioFrameChannels(&frame), c.channels);
    EXPECT_EQ(ZeGetAudioFrameSampleCount(&frame), c.samples);
    EXPECT_EQ(ZeGetAudioFrameDuration(&frame), c.duration);
    EXPECT_EQ(ZeGetAudioFrameDataSize(&frame), c.bytes);
    EXPECT_EQ(ZeGetAudioFrameTimestamp(&frame), 123456);
    EXPECT_EQ(ZeGetAudioFrameData(&frame), frame.GetDataPointer());
  }
}

struct PlaneCase {
  ZePixFormat format;
  int planes;
  int packedBytes;  // of a 16 x 8 picture
  int rowBytes;     // of its plane 0
};

TEST(FrameApi, PicturesCopyOutPlaneAfterPlane) {
  const PlaneCase cases[] = {
      {ZE_PIX_FMT_YUV420P, 3, 16 * 8 * 3 / 2, 16},
      {ZE_PIX_FMT_BGRA, 1, 16 * 8 * 4, 64},
      {ZE_PIX_FMT_RGB24, 1, 16 * 8 * 3, 48},
      {ZE_PIX_FMT_NV12, 2, 16 * 8 * 3 / 2, 16},
  };
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(c.format);
    CZeVideoFrame frame(16, 8, c.format);
    ASSERT_TRUE(frame.IsvalidFrame());
    EXPECT_EQ(ZeGetVideoFramePlaneCount(&frame), c.planes);
    ASSERT_EQ(ZeGetVideoFramePixelsSize(&frame), c.packedBytes);
    // Mark the first byte of every row of plane 0: the copy keeps row order.
    for (int row = 0; row < 8; ++row)
      ZeGetFramePanelData(0, &frame)[row * ZeGetFramePanelStrideline(0, &frame)] = uint8_t(row + 1);
    std::vector<uint8_t> out(c.packedBytes);
    ASSERT_EQ(ZeCopyVideoFramePixels(out.data(), c.packedBytes, &frame), c.packedBytes);
    // Rows in the copy lie rowBytes apart, whatever the frame's stride: for RGB24, row 2 starts at
    // byte 2 x 48 = 96 and must hold 3.
    for (int row = 0; row < 8; ++row) EXPECT_EQ(out[row * c.rowBytes], row + 1);
  }
}

}  // namespace
