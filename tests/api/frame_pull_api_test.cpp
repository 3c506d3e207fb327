// Pulling frames through flat functions: every picture in order, audio
// beside it, the end told apart from a time-out, kinds turned off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <duvizeziru/decoder/packet_queue_bounds.h>

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/frames/resample_context.h>

#include "api/api_test_support.h"
#include "support/test_paths.h"

namespace {

// ffprobe counts 100 pictures (25 fps, from 0.046 s) and 22050 Hz stereo.
const char kClip[] = "decoding_gop.mkv";
const int kClipPictures = 100;

TEST(FramePullApi, NothingComesBeforeTheStart) {
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath(kClip));
  ASSERT_TRUE(d);
  EXPECT_EQ(ZePullVideoFrame(ZE_WAIT_FOREVER, d.get()), nullptr);
  EXPECT_EQ(ZePullAudioFrame(ZE_WAIT_FOREVER, d.get()), nullptr);
  EXPECT_EQ(ZeIsVideoFinished(d.get()), 0);
}

TEST(FramePullApi, EveryPictureComesOnceInOrderThenTheEnd) {
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath(kClip));
  ASSERT_TRUE(d);
  ASSERT_EQ(ZeStartDecoder(d.get()), 1);
  std::vector<int64_t> times;
  int64_t samples = 0;
  auto takeAudio = [&](int timeoutMs) {
    while (CZeAudioFrame* audio = ZePullAudioFrame(timeoutMs, d.get())) {
      EXPECT_EQ(ZeGetAudioFrameSampleRate(audio), 22050);
      EXPECT_EQ(ZeGetAudioFrameChannels(audio), 2);
      int bytesPerSample = ZeGetBitsPerSampleFormat(ZeGetAudioFrameSampleFormat(audio)) / 8;
      EXPECT_EQ(ZeGetAudioFrameDataSize(audio), ZeGetAudioFrameSampleCount(audio) * 2 * bytesPerSample);
      samples += ZeGetAudioFrameSampleCount(audio);
      ZeReturnAudioFrame(audio);
    }
  };
  while (!ZeIsVideoFinished(d.get())) {
    if (CZeVideoFrame* picture = ZePullVideoFrame(100, d.get())) {
      times.push_back(ZeGetVideoFrameTimestamp(picture));
      ZeReturnVideoFrame(picture);
    }
    // Audio is taken as it comes, so that its queue never holds the
    // pictures back.
    takeAudio(0);
  }
  // The audio thread may still be behind when the pictures end.
  while (!ZeIsAudioFinished(d.get())) takeAudio(100);
  ASSERT_EQ(static_cast<int>(times.size()), kClipPictures);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_EQ(times[i] - times[i - 1], ZeGetVideoFrameDuration(d.get())) << i;
  EXPECT_EQ(times.front(), 460000);
  EXPECT_GT(samples, 22050 * 3);
  // The end is not a time-out: nothing comes however long one waits.
  EXPECT_EQ(ZePullVideoFrame(ZE_WAIT_FOREVER, d.get()), nullptr);
}

TEST(FramePullApi, AKindTurnedOffGivesNothingAndIsFinished) {
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath(kClip));
  ASSERT_TRUE(d);
  ZeSetVideoStreamIndex(-1, d.get());
  ASSERT_EQ(ZeStartDecoder(d.get()), 1);
  EXPECT_EQ(ZeIsVideoFinished(d.get()), 1);
  EXPECT_EQ(ZePullVideoFrame(ZE_WAIT_FOREVER, d.get()), nullptr);
  CZeAudioFrame* audio = ZePullAudioFrame(ZE_WAIT_FOREVER, d.get());
  ASSERT_NE(audio, nullptr);
  ZeReturnAudioFrame(audio);
}

// Two subtitles, ffprobe: at 0.505 s for 1.5 s and at 2.205 s for 1.6 s.
// The host takes the pictures too, as one that shows or burns them does.
TEST(FramePullApi, SubtitlesComeWithTheirDisplayTimes) {
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath("demo-sample.mkv"));
  ASSERT_TRUE(d);
  ZeSetSubtitleStreamIndex(0, d.get());
  ASSERT_EQ(ZeSubtitleStreamValidate(d.get()), 1);
  ZeSetAudioStreamIndex(-1, d.get());
  ASSERT_EQ(ZeStartDecoder(d.get()), 1);
  std::vector<int64_t> starts, ends;
  while (!ZeIsSubtitleFinished(d.get())) {
    while (CZeVideoFrame* picture = ZePullVideoFrame(0, d.get())) ZeReturnVideoFrame(picture);
    CZeSubtitleFrame* subtitle = ZePullSubtitleFrame(10, d.get());
    if (!subtitle) continue;
    starts.push_back(ZeGetSubtitleFrameStartTime(subtitle));
    ends.push_back(ZeGetSubtitleFrameEndTime(subtitle));
    ZeReturnSubtitleFrame(subtitle);
  }
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1] - starts[0], 17000000);
  EXPECT_EQ(ends[0] - starts[0], 15000000);
  EXPECT_EQ(ends[1] - starts[1], 16000000);
}

// One second of pictures beside sound in more 2 ms packets than a queue
// holds. A host on one thread that waits for the next picture, which only
// the end of the file can answer, learns that the sound holds reading up
// and takes it meanwhile: all of it comes.
TEST(FramePullApi, AHostWaitingForPicturesLearnsThatSoundHoldsReadingUp) {
  const int rate = 8000, packetSamples = 16;
  const int seconds = ZE_PACKET_QUEUE_MAX_PACKETS * 5 / 4 * packetSamples / rate + 1;
  std::string path = ZeTestOutputPath("short_pictures_long_sound.mkv");
  int status = 0;
  std::string log = ZeRunCommand(
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x64:rate=25:duration=1 -f lavfi -i "
      "sine=sample_rate=8000:samples_per_frame=16:duration=" + std::to_string(seconds) +
          " -c:v libx264 -c:a pcm_s16le '" + path + "' 2>&1",
      &status);
  ASSERT_EQ(status, 0) << log;
  ZeDecoderHandle d = ZeOpenForTest(path);
  ASSERT_TRUE(d);
  ASSERT_EQ(ZeStartDecoder(d.get()), 1);
  int pictures = 0;
  int64_t samples = 0;
  bool heldUp = false;
  while (!ZeIsVideoFinished(d.get())) {
    if (CZeVideoFrame* picture = ZePullVideoFrame(20, d.get())) {
      ++pictures;
      ZeReturnVideoFrame(picture);
      continue;
    }
    if (!ZeIsReadingHeldUpByAudio(d.get())) continue;
    heldUp = true;
    while (CZeAudioFrame* audio = ZePullAudioFrame(0, d.get())) {
      samples += ZeGetAudioFrameSampleCount(audio);
      ZeReturnAudioFrame(audio);
    }
  }
  while (CZeAudioFrame* audio = ZePullAudioFrame(ZE_WAIT_FOREVER, d.get())) {
    samples += ZeGetAudioFrameSampleCount(audio);
    ZeReturnAudioFrame(audio);
  }
  EXPECT_TRUE(heldUp);
  EXPECT_EQ(pictures, 25);
  EXPECT_EQ(samples, static_cast<int64_t>(seconds) * rate);
}

}  // namespace
