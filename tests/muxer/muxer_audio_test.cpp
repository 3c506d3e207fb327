// writeAudioFrame with 48 kHz stereo 16-bit MP2: the timeline, the
// accumulator, the resampler, and what finishing writes.
#include <gtest/gtest.h>

#include "muxer_test_helpers.h"
#include "support/log_capture.h"

namespace {

const int kFrameBytes = 4608;

class ZeMuxerAudio : public ::testing::Test {
protected:
  void SetUp() override {
    ZeInitialiduVizezIru();
    open(ZE_CODEC_MP2, ZE_MUXER_MP2, ".mp2");
  }
  // Each test writes its own file: ctest runs them side by side.
  void open(ZeCodecID codec, ZeMuxerID container, const std::string& extension) {
    const std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + extension;
    ZeTestAudio a;
    a.codec = codec;
    m_profile = ZeMakeProfile(container, nullptr, &a);
    m_path = ZeTestOutputPath(name);
    m_muxer = std::make_unique<CZeMuxer>(ZeWide(m_path).c_str(), m_profile.get());
    ASSERT_TRUE(m_muxer->isMuxerOK());
  }
  // bytes of 48 kHz stereo tone stamped at time (100 ns units).
  void write(int bytes, int64_t time, int rate = 48000) {
    m_frame.SetDecodeFormat(rate, ZE_SAMPLE_FMT_S16, 2);
    ZeFillTone(m_frame, bytes / 4, 0);
    m_frame.SetTimestamp(time);
    EXPECT_EQ(m_muxer->writeAudioFrame(&m_frame), 0);
  }
  const CZeMuxerState* state() const { return CZeMuxerInspector::state(*m_muxer); }
  int fill() const { return state()->accumulator().fill(); }
  int64_t framesEncoded() const { return state()->audioSamplesSent() / 1152; }
  int packetsInFile() const {
    return atoi(ZeRunCommand("ffprobe -v error -select_streams a:0 -count_packets -show_entries "
                             "stream=nb_read_packets -of csv=p=0 '" + m_path + "'").c_str());
  }

  std::unique_ptr<CZeMuxerContext> m_profile;
  std::string m_path;
  std::unique_ptr<CZeMuxer> m_muxer;
  CZeAudioFrame m_frame{48000, ZE_SAMPLE_FMT_S16, 2, nullptr};
  ZeLogCapture m_log;
};

TEST_F(ZeMuxerAudio, WholeFrameIsEncodedAtOnce) {
  write(kFrameBytes, 0);
  EXPECT_EQ(fill(), 0);
  EXPECT_EQ(framesEncoded(), 1);
  EXPECT_EQ(state()->audioEncodeTime(), 240000);
  EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(ZeMuxerAudio, SmallFramesAccumulate) {
  for (int i = 0; i < 5; ++i) write(1000, i * 1000 * 10000000LL / 192000);
  EXPECT_EQ(framesEncoded(), 1);
  EXPECT_EQ(fill(), 392);
}

TEST_F(ZeMuxerAudio, GapGetsFiftyMillisecondsOfSilencePerCall) {
  write(1000, 10000000);
  // 9600 bytes of silence, then the frame: two frames out, 1384 bytes wait.
  EXPECT_EQ(framesEncoded(), 2);
  EXPECT_EQ(fill(), 9600 + 1000 - 2 * kFrameBytes);
  EXPECT_EQ(state()->audioEncodeTime(), 500000 + 1000 * 10000000LL / 192000);
}

TEST_F(ZeMuxerAudio, SilenceKeepsWholeSamplesAtOddRates) {
  // 50 ms at 22050 Hz is 1102.5 samples: the silence stops at a sample.
  ZeTestAudio a;
  a.rate = 22050;
  a.codec = ZE_CODEC_PCM_S16LE;
  m_profile = ZeMakeProfile(ZE_MUXER_WAV, nullptr, &a);
  m_muxer = std::make_unique<CZeMuxer>(ZeWide(ZeTestOutputPath("odd.wav")).c_str(), m_profile.get());
  ASSERT_TRUE(m_muxer->isMuxerOK());
  write(4, 10000000, 22050);
  EXPECT_EQ(fill() % 4, 0);
  EXPECT_EQ(fill(), 1102 * 4 + 4);
}

TEST_F(ZeMuxerAudio, LateFrameIsWarnedAboutAndKept) {
  write(kFrameBytes * 40, 0);  // audio handed on up to 960 ms
  write(kFrameBytes, 8600000);  // 100 ms behind
  EXPECT_EQ(m_log.Count("Encode Timestamp over decode Timestamp.", ZE_LOG_WARNING), 1);
  EXPECT_EQ(framesEncoded(), 41);
}

TEST_F(ZeMuxerAudio, ResamplerIsKeptPerInputFormat) {
  write(4410 * 4, 0, 44100);
  const void* first = state()->resampler();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m_frame.GetSampleRate(), 48000);
  write(4410 * 4, 1000000, 44100);
  EXPECT_EQ(state()->resampler(), first);
  write(3200 * 4, 2000000, 32000);
  EXPECT_EQ(m_frame.GetSampleRate(), 48000);
  EXPECT_NE(state()->resampler(), nullptr);
  EXPECT_TRUE(m_muxer->finishMuxer());
  EXPECT_EQ(state()->resampler(), nullptr);
}

// (Several frames each: a single MP2 frame is too little for probing.)
TEST_F(ZeMuxerAudio, FinishEncodesWhatWaitsPaddedWithSilence) {
  write(3 * kFrameBytes + 392, 0);
  EXPECT_EQ(fill(), 392);
  EXPECT_TRUE(m_muxer->finishMuxer());
  EXPECT_EQ(packetsInFile(), 4);
}

TEST_F(ZeMuxerAudio, FinishWithNothingWaitingWritesNoExtraFrame) {
  write(3 * kFrameBytes, 0);
  EXPECT_TRUE(m_muxer->finishMuxer());
  EXPECT_EQ(packetsInFile(), 3);
  // A second call changes nothing and agrees.
  EXPECT_TRUE(m_muxer->finishMuxer());
  write(kFrameBytes, 240000);
  EXPECT_EQ(framesEncoded(), 3);
}

TEST_F(ZeMuxerAudio, PcmKeepsExactlyTheSamplesGiven) {
  open(ZE_CODEC_PCM_S16LE, ZE_MUXER_WAV, ".wav");
  write(392, 0);
  EXPECT_TRUE(m_muxer->finishMuxer());
  std::string size = ZeRunCommand("ffprobe -v error -select_streams a:0 -show_entries packet=size "
                                  "-of csv=p=0 '" + m_path + "'");
  EXPECT_EQ(atoi(size.c_str()), 392);
}

TEST_F(ZeMuxerAudio, FailedWritesAreReported) {
  // /dev/full takes the file but refuses every byte written to it.
  m_muxer = std::make_unique<CZeMuxer>(ZeWide("/dev/full").c_str(), m_profile.get());
  ASSERT_TRUE(m_muxer->isMuxerOK());
  for (int i = 0; i < 100; ++i) write(kFrameBytes, i * 240000LL);
  EXPECT_FALSE(m_muxer->finishMuxer());
  // FFmpeg reports the buffered bytes that could not go out when the file
  // is finished, if not already on a packet write.
  int reported = m_log.Count("failed to write audio frame.", ZE_LOG_ERROR);
  for (const ZeLogLine& line : m_log.Lines())
    if (line.message.rfind("Failed to write file trailer: /dev/full, Error Number: ", 0) == 0) ++reported;
  EXPECT_GE(reported, 1);
}

}  // namespace
