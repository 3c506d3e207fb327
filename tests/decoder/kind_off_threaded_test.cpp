// Hosts that take only some kinds: the packet queues stay within their bound,
// and a kind turned off while the threads run leaves the others whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoder_inspector.h"
#include "decoder/decoding_support.h"
#include "support/log_capture.h"
#include "support/case_name.h"
#include "support/test_paths.h"

namespace {

// A decoder whose packet queues the test can watch while its threads run.
class CZeWatchedDecoder : public CZeDecoder {
public:
  explicit CZeWatchedDecoder(const std::string& path) : CZeDecoder(ZeUtf8ToUtf16(path).c_str()) {}
  // The threads call the decoder's virtual members: they stop before this
  // part of the object goes.
  ~CZeWatchedDecoder() override { ExitDecodeThread(); }
  CZePacketQueue& Queue(ZeStreamKind kind) {
    return CZeDecoderInspector::state(*this).m_kinds[kind].packets;
  }
};

struct ZeQueuePeaks {
  int packets[ZE_STREAM_KIND_COUNT] = {};
  int64_t bytes[ZE_STREAM_KIND_COUNT] = {};
  void look(CZeWatchedDecoder& d) {
    for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k) {
      packets[k] = std::max(packets[k], d.Queue(static_cast<ZeStreamKind>(k)).Count());
      bytes[k] = std::max(bytes[k], d.Queue(static_cast<ZeStreamKind>(k)).Bytes());
    }
  }
};

// Five minutes of pictures and sound: more payload of each kind than a queue
// may hold.
// Each test runs in its own process, side by side: each makes its own copy.
const std::string& longFile() {
  static const std::string path = [] {
    std::string out = ZeTestOutputPath(
        std::string("five_minutes_") +
        ::testing::UnitTest::GetInstance()->current_test_info()->value_param() + ".mkv");
    ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=960x540:rate=5:duration=300 "
                 "-f lavfi -i sine=sample_rate=48000:duration=300 -c:v mpeg4 -g 1 -q:v 2 "
                 "-c:a pcm_s16le -ac 2 '" + out + "'");
    return out;
  }();
  return path;
}

std::unique_ptr<CZeWatchedDecoder> openStarted(const std::string& path) {
  ZeInitialiduVizezIru();
  auto d = std::make_unique<CZeWatchedDecoder>(path);
  EXPECT_EQ(d->getLastError(), 0u);
  d->StartDecoder();
  return d;
}

class OneKindHostThreaded : public ::testing::TestWithParam<ZeStreamKind> {};

std::string KindName(const ::testing::TestParamInfo<ZeStreamKind>& info) {
  return info.param == ZE_STREAM_KIND_VIDEO ? "video" : "audio";
}

// Both kinds stay chosen, the host takes one: the other's packets stop
// piling up at the bound, and the kind taken loses nothing.
TEST_P(OneKindHostThreaded, KeepsEveryPacketQueueWithinItsBound) {
  const ZeStreamKind taken = GetParam();
  const ZeStreamKind ignored = taken == ZE_STREAM_KIND_VIDEO ? ZE_STREAM_KIND_AUDIO : ZE_STREAM_KIND_VIDEO;
  ZeLogCapture log;
  auto d = openStarted(longFile());
  ZeQueuePeaks peaks;
  long long got = 0;
  for (;;) {
    if (taken == ZE_STREAM_KIND_VIDEO) {
      CZeVideoFrame* f = d->GetNextVideoFrame();
      if (!f) break;
      ++got;
      f->SignalSemaSucceed();
    } else {
      CZeAudioFrame* f = d->GetNextAudioFrame();
      if (!f) break;
      got += ZeAudioFrameSamples(*f);
      f->SignalSemaSucceed();
    }
    peaks.look(*d);
  }
  if (taken == ZE_STREAM_KIND_VIDEO)
    EXPECT_EQ(got, ZeProbeVideoFrames(longFile(), d->GetVideoStreamFileIndex()));
  else
    EXPECT_EQ(got, ZeProbeAudioSamples(longFile(), d->GetAudioStreamFileIndex()));
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k) {
    EXPECT_LE(peaks.packets[k], CZePacketQueue::kMaxPackets) << k;
    EXPECT_LE(peaks.bytes[k], CZePacketQueue::kMaxBytes) << k;
  }
  // The kind nobody takes reached the bound, and that was said once.
  EXPECT_GT(peaks.bytes[ignored], CZePacketQueue::kMaxBytes - 1024 * 1024);
  int warnings = 0;
  for (const ZeLogLine& line : log.Lines())
    warnings += line.level == ZE_LOG_WARNING && line.message.find("packet queue is full") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OneKindHostThreaded,
                         ::testing::Values(ZE_STREAM_KIND_VIDEO, ZE_STREAM_KIND_AUDIO), KindName);

class KindTurnedOffThreaded : public ::testing::TestWithParam<ZeStreamKind> {};

// The host turns a kind off after its first frames: its thread stops, its
// getter gives nothing more, nothing of it is queued, and the other kind
// still comes whole.
TEST_P(KindTurnedOffThreaded, LeavesTheOtherKindWhole) {
  const ZeStreamKind off = GetParam();
  const std::string path = ZeTestDataPath("demo-sample.mkv");
  auto d = openStarted(path);
  const int videoIndex = d->GetVideoStreamFileIndex();
  const int audioIndex = d->GetAudioStreamFileIndex();
  long long videoFrames = 0, audioSamples = 0;
  for (int i = 0; i < 5; ++i) {
    CZeVideoFrame* v = d->GetNextVideoFrame();
    ASSERT_NE(v, nullptr);
    ++videoFrames;
    v->SignalSemaSucceed();
    CZeAudioFrame* a = d->GetNextAudioFrame();
    ASSERT_NE(a, nullptr);
    audioSamples += ZeAudioFrameSamples(*a);
    a->SignalSemaSucceed();
  }
  if (off == ZE_STREAM_KIND_VIDEO)
    ASSERT_TRUE(d->SetVideoStreamIndex(-1));
  else
    ASSERT_TRUE(d->SetAudioStreamIndex(-1));
  ZeDecodedTotals rest = ZePullEverything(*d);
  if (off == ZE_STREAM_KIND_VIDEO) {
    EXPECT_EQ(d->GetNextVideoFrame(), nullptr);
    EXPECT_EQ(rest.videoFrames, 0);
    EXPECT_EQ(audioSamples + rest.audioSamples, ZeProbeAudioSamples(path, audioIndex));
  } else {
    EXPECT_EQ(d->GetNextAudioFrame(), nullptr);
    EXPECT_EQ(rest.audioSamples, 0);
    EXPECT_EQ(videoFrames + rest.videoFrames, ZeProbeVideoFrames(path, videoIndex));
  }
  EXPECT_EQ(d->Queue(off).Count(), 0);

  // Chosen again, its thread starts again: after a seek to the start it
  // delivers what a decoder that never turned it off delivers.
  if (off == ZE_STREAM_KIND_VIDEO)
    ASSERT_TRUE(d->SetVideoStreamIndex(0));
  else
    ASSERT_TRUE(d->SetAudioStreamIndex(0));
  ASSERT_TRUE(d->SeekMediaFile(0));
  ZeDecodedTotals again = ZePullEverything(*d);
  auto control = openStarted(path);
  ZePullEverything(*control);
  ASSERT_TRUE(control->SeekMediaFile(0));
  ZeDecodedTotals expected = ZePullEverything(*control);
  EXPECT_GT(expected.videoFrames, 0);
  EXPECT_EQ(again.videoFrames, expected.videoFrames);
  EXPECT_EQ(again.audioSamples, expected.audioSamples);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTurnedOffThreaded,
                         ::testing::Values(ZE_STREAM_KIND_VIDEO, ZE_STREAM_KIND_AUDIO), KindName);

}  // namespace
