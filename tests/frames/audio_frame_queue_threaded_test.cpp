// Audio frames travelling through their pool from a decoding thread to a
// consumer that resamples each one in place, as the host and muxer do.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <duvizeziru/frames/audio_frame_queue.h>
#include <duvizeziru/frames/resample_context.h>

namespace {

TEST(AudioFrameQueueThreaded, PooledFramesResampleOnTheConsumerThread) {
  const int blocks = 200;
  const int framesPerBlock = 1536;
  CZeAudioFrameQueue queue(8);
  std::thread producer([&] {
    for (int b = 0; b < blocks; ++b) {
      auto* frame = static_cast<CZeAudioFrame*>(queue.GetWriteResource());
      ASSERT_NE(frame, nullptr);
      frame->SetDecodeFormat(48000, ZE_SAMPLE_FMT_S16, 6);
      auto* samples = reinterpret_cast<int16_t*>(frame->GetDataPointer());
      for (int i = 0; i < framesPerBlock * 6; ++i) samples[i] = static_cast<int16_t>(b);
      frame->SetDecodeDataSize(framesPerBlock * 12);
      frame->SetTimestamp(b);
      frame->SignalSemaSucceed();
    }
  });
  void* context = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_S16, 6, 44100, ZE_SAMPLE_FMT_S16, 2);
  int64_t stereoFrames = 0;
  for (int b = 0; b < blocks; ++b) {
    auto* frame = static_cast<CZeAudioFrame*>(queue.GetReadResource());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTimestamp(), b);
    ASSERT_TRUE(frame->Resample(context));
    EXPECT_EQ(frame->GetChannel(), 2);
    stereoFrames += frame->GetDataSize() / 4;
    frame->SignalSemaSucceed();
  }
  producer.join();
  // 200 blocks of 48 kHz come out at 44.1 kHz, less the resampler's delay.
  const int64_t expected = int64_t(blocks) * framesPerBlock * 441 / 480;
  EXPECT_LE(stereoFrames, expected);
  EXPECT_GT(stereoFrames, expected - 64);
  ZeFreeResampleContext(context);
}

}  // namespace
