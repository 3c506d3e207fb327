// Video and audio written from two threads at once: the packet writes are
// serialized inside the muxer.
#include <gtest/gtest.h>

#include <thread>

#include "muxer_test_helpers.h"

namespace {

TEST(ZeMuxerThreaded, VideoAndAudioFromTwoThreads) {
  ZeInitialiduVizezIru();
  ZeTestVideo v;
  ZeTestAudio a;
  auto profile = ZeMakeProfile(ZE_MUXER_MPG, &v, &a);
  std::string path = ZeTestOutputPath("threaded.mpg");
  CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
  ASSERT_TRUE(muxer.isMuxerOK());
  const int pictures = 50;  // two seconds
  std::thread video([&] {
    CZeVideoFrame frame(176, 144, ZE_PIX_FMT_YUV420P);
    for (int i = 0; i < pictures; ++i) {
      ZePaintPattern(frame, i);
      muxer.writeVideoFrame(&frame);
    }
  });
  std::thread audio([&] {
    CZeAudioFrame frame(48000, ZE_SAMPLE_FMT_S16, 2, nullptr);
    // The last step starts at 95232, so 94 calls write 94 * 1024 = 96256 samples, slightly more
    // than two seconds. That is the length expected of the decoded audio below.
    for (int64_t sample = 0; sample < 96000; sample += 1024) {
      ZeFillTone(frame, 1024, sample);
      muxer.writeAudioFrame(&frame);
    }
  });
  // Both threads use the muxer and the test's locals by reference, so they must have ended before
  // finishMuxer closes the output and before the locals go away.
  video.join();
  audio.join();
  EXPECT_TRUE(muxer.finishMuxer());
  EXPECT_EQ(ZeCountVideoFrames(path), pictures);
  EXPECT_NEAR(ZeDecodedAudioSeconds(path), 96256.0 / 48000, 1152.0 / 48000);
}

}  // namespace
