// writeVideoFrame: the match test, the fitted conversion, picture times,
// and pictures held for B-frames.
#include <gtest/gtest.h>

#include "muxer_test_helpers.h"
#include "support/log_capture.h"

namespace {

class ZeMuxerVideo : public ::testing::Test {
protected:
  void SetUp() override { ZeInitialiduVizezIru(); }
  std::unique_ptr<CZeMuxer> open(const ZeTestVideo& v, ZeMuxerID container, const std::string& name,
                                 ZePixAspect aspect = ZE_PIX_ASPECT_DEFAULT) {
    m_profile = ZeMakeProfile(container, &v, nullptr);
    m_profile->setUsedPixAspect(aspect);
    m_path = ZeTestOutputPath(name);
    return std::make_unique<CZeMuxer>(ZeWide(m_path).c_str(), m_profile.get());
  }
  std::vector<double> framePts() {
    std::string out = ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time "
                                   "-of csv=p=0 '" + m_path + "'");
    std::vector<double> times;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) times.push_back(atof(line.c_str()));
    return times;
  }
  std::unique_ptr<CZeMuxerContext> m_profile;
  std::string m_path;
  ZeLogCapture m_log;
};

TEST_F(ZeMuxerVideo, MatchingFrameIsNotTouched) {
  ZeTestVideo v;
  auto muxer = open(v, ZE_MUXER_MPG, "match.mpg");
  ASSERT_TRUE(muxer->isMuxerOK());
  CZeVideoFrame frame(176, 144, ZE_PIX_FMT_YUV420P);
  unsigned char* planes = frame.GetAVPicture()->data[0];
  EXPECT_EQ(muxer->writeVideoFrame(&frame), 1);
  EXPECT_EQ(frame.GetAVPicture()->data[0], planes);
}

// A square-pixel 640x480 picture on a 720x480 DVD picture of 16:9 (pixels
// 32:27): fitted as 640x480 inside 853x480, padded, squeezed to 720x480.
TEST_F(ZeMuxerVideo, FrameIsFittedToTheEncoderAspect) {
  ZeTestVideo v;
  v.width = 720;
  v.height = 480;
  v.num = 1001;
  v.den = 30000;
  v.bitrate = 4000000;
  auto muxer = open(v, ZE_MUXER_DVD_SCALE, "fit.mpg", ZE_PIX_ASPECT_16_9);
  ASSERT_TRUE(muxer->isMuxerOK());
  CZeVideoFrame frame(640, 480, ZE_PIX_FMT_BGRA);
  memset(frame.GetAVPicture()->data[0], 0xFF, frame.GetDataSize());  // white
  EXPECT_EQ(muxer->writeVideoFrame(&frame), 1);
  EXPECT_EQ(frame.GetFrameWidth(), 720);
  EXPECT_EQ(frame.GetFrameHeight(), 480);
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_YUV420P);
  const ZePicture* picture = frame.GetAVPicture();
  // Bars of (853 - 640) / 2 display pixels, about 90 stored ones, each side.
  EXPECT_LT(picture->data[0][240 * picture->linesize[0] + 40], 40);
  EXPECT_LT(picture->data[0][240 * picture->linesize[0] + 680], 40);
  EXPECT_GT(picture->data[0][240 * picture->linesize[0] + 360], 200);
  EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(ZeMuxerVideo, PictureTimesCountTheCalls) {
  ZeTestVideo v;
  v.codec = ZE_CODEC_MPEG4;
  auto muxer = open(v, ZE_MUXER_MKV, "times.mkv");
  ASSERT_TRUE(muxer->isMuxerOK());
  CZeVideoFrame frame(176, 144, ZE_PIX_FMT_YUV420P);
  for (int i = 0; i < 5; ++i) {
    frame.SetTimestamp(123456789LL * (5 - i));  // ignored
    ZePaintPattern(frame, i);
    EXPECT_EQ(muxer->writeVideoFrame(&frame), 1);
  }
  EXPECT_TRUE(muxer->finishMuxer());
  std::vector<double> times = framePts();
  ASSERT_EQ(times.size(), 5u);
  // The first picture at 0, where the audio of the same output starts.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(times[i], 0.04 * i, 0.0005);
}

TEST_F(ZeMuxerVideo, HeldPicturesAreDrainedByTheDestructor) {
  ZeTestVideo v;  // MPEG-2 with two B-frames in a row
  {
    auto muxer = open(v, ZE_MUXER_MPG, "drain.mpg");
    ASSERT_TRUE(muxer->isMuxerOK());
    CZeVideoFrame frame(176, 144, ZE_PIX_FMT_YUV420P);
    for (int i = 0; i < 10; ++i) {
      ZePaintPattern(frame, i);
      EXPECT_EQ(muxer->writeVideoFrame(&frame), 1);
    }
  }
  EXPECT_EQ(ZeCountVideoFrames(m_path), 10);
}

TEST_F(ZeMuxerVideo, FrameThatCannotBeConvertedIsRefused) {
  ZeTestVideo v;
  auto muxer = open(v, ZE_MUXER_MPG, "refused.mpg");
  ASSERT_TRUE(muxer->isMuxerOK());
  CZeVideoFrame empty;
  EXPECT_EQ(muxer->writeVideoFrame(&empty), 0);
  EXPECT_EQ(m_log.Count("Failed to Convert Frame to Encode Format.", ZE_LOG_ERROR), 1);
  CZeVideoFrame frame(176, 144, ZE_PIX_FMT_YUV420P);
  EXPECT_EQ(muxer->writeVideoFrame(&frame), 1);
  EXPECT_TRUE(muxer->finishMuxer());
  EXPECT_EQ(ZeCountVideoFrames(m_path), 1);
}

TEST_F(ZeMuxerVideo, NotOKMuxerRefusesWrites) {
  ZeTestVideo v;
  v.width = 0;
  auto muxer = open(v, ZE_MUXER_MPG, "notok.mpg");
  ASSERT_FALSE(muxer->isMuxerOK());
  CZeVideoFrame frame(176, 144, ZE_PIX_FMT_YUV420P);
  EXPECT_EQ(muxer->writeVideoFrame(&frame), 0);
  EXPECT_FALSE(muxer->finishMuxer());
}

}  // namespace
