// FFmpeg's own messages reach the library's sink at the level a host
// chooses, none by default; an assertion's text arrives before the abort,
// even from under a library lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

extern "C" {
#include <libavutil/avassert.h>
#include <libavutil/log.h>
}

#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/ffmpeg_log.h>
#include <duvizeziru/core/lifecycle.h>

#include "muxer/muxer_test_helpers.h"
#include "support/log_capture.h"

namespace {

// Starts the library before each test and turns FFmpeg's messages off after it. The level outlives
// a test, so without the reset OffByDefault could find the level another test had chosen. The
// capture is a member, so each test gets a new one.
class ZeFFmpegLog : public ::testing::Test {
protected:
  void SetUp() override { ZeInitialiduVizezIru(); }
  void TearDown() override { ZeSetFFmpegLogLevel(ZE_FFMPEG_LOG_OFF); }
  ZeLogCapture m_log;
};

TEST_F(ZeFFmpegLog, OffByDefault) {
  EXPECT_EQ(ZeGetFFmpegLogLevel(), ZE_FFMPEG_LOG_OFF);
  av_log(nullptr, AV_LOG_FATAL, "nobody hears this\n");
  EXPECT_TRUE(m_log.Empty());
}

// One message sent at FFmpeg level logged while the host's choice is chosen. A fatal message, for
// instance, must arrive at the sink as ZE_LOG_ERROR. The last row sets a value below
// ZE_FFMPEG_LOG_OFF, which must silence even a panic.
struct LevelCase {
  int chosen;
  int logged;
  int sinkLevel;  // -1: dropped
};

TEST_F(ZeFFmpegLog, PassesWhatTheChosenLevelCoversAtTheSinkLevel) {
  const LevelCase cases[] = {
      {ZE_FFMPEG_LOG_FATAL, AV_LOG_FATAL, ZE_LOG_ERROR},
      {ZE_FFMPEG_LOG_FATAL, AV_LOG_ERROR, -1},
      {ZE_FFMPEG_LOG_ERROR, AV_LOG_ERROR, ZE_LOG_ERROR},
      {ZE_FFMPEG_LOG_ERROR, AV_LOG_WARNING, -1},
      {ZE_FFMPEG_LOG_WARNING, AV_LOG_WARNING, ZE_LOG_WARNING},
      {ZE_FFMPEG_LOG_INFO, AV_LOG_INFO, ZE_LOG_INFO},
      {ZE_FFMPEG_LOG_INFO, AV_LOG_VERBOSE, -1},
      {ZE_FFMPEG_LOG_OFF - 5, AV_LOG_PANIC, -1},
  };
  for (const LevelCase& c : cases) {
    // Lines from the row before would spoil both the emptiness check and the count of one.
    m_log.Clear();
    ZeSetFFmpegLogLevel(c.chosen);
    av_log(nullptr, c.logged, "level %d message\n", c.logged);
    std::string expected = "FFmpeg: level " + std::to_string(c.logged) + " message";
    if (c.sinkLevel < 0) {
      EXPECT_TRUE(m_log.Empty()) << c.chosen << " " << c.logged;
    } else {
      EXPECT_EQ(m_log.Count(expected, c.sinkLevel), 1) << c.chosen << " " << c.logged;
      EXPECT_EQ(m_log.Lines().size(), 1u);
    }
  }
}

TEST_F(ZeFFmpegLog, PiecesOfOneLineArriveAsOneLine) {
  ZeSetFFmpegLogLevel(ZE_FFMPEG_LOG_ERROR);
  // Without a newline the line is still open; the next call closes it, and the prefix must appear
  // once for the whole line.
  av_log(nullptr, AV_LOG_ERROR, "first piece, ");
  av_log(nullptr, AV_LOG_ERROR, "second piece\n");
  EXPECT_EQ(m_log.Count("FFmpeg: first piece, second piece", ZE_LOG_ERROR), 1);
  EXPECT_EQ(m_log.Lines().size(), 1u);
}

// A muxer whose container refuses its codec: FFmpeg says why.
TEST_F(ZeFFmpegLog, ARefusingContainerSaysWhy) {
  ZeSetFFmpegLogLevel(ZE_FFMPEG_LOG_ERROR);
  ZeTestVideo v;
  v.codec = ZE_CODEC_WMV2;
  auto profile = ZeMakeProfile(ZE_MUXER_MP4, &v, nullptr);
  std::string path = ZeTestOutputPath("ffmpeg_log_refused.mp4");
  CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
  ASSERT_FALSE(muxer.isMuxerOK());
  bool fromFFmpeg = false;
  // The container's tag is followed by an address that differs from run to run, so only the text
  // before it is matched. All lines are searched, since other errors may be logged too.
  for (const ZeLogLine& line : m_log.Lines())
    if (line.level == ZE_LOG_ERROR && line.message.find("FFmpeg: [mp4 @ ") == 0) fromFFmpeg = true;
  EXPECT_TRUE(fromFFmpeg);
}

TEST(ZeFFmpegLogDeathTest, AnAssertionIsToldBeforeTheAbortEvenUnderALock) {
  // This style runs the test binary afresh for the child process instead of continuing from a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child, so its initialisation, level and held lock do not reach the other
  // tests. A process never sees its own ID as 0, so the assertion must fail. The pattern is
  // matched against the child's error output, with the parentheses escaped because it is a regular
  // expression.
  EXPECT_DEATH(
      {
        ZeInitialiduVizezIru();
        ZeSetFFmpegLogLevel(ZE_FFMPEG_LOG_FATAL);
        CZeCriticalSection lock;
        CZeAutoLock held(lock);
        av_assert0(getpid() == 0);
      },
      "FFmpeg: Assertion getpid\\(\\) == 0 failed");
}

}  // namespace
