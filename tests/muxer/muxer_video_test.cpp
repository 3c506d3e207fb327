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
  static ZeTestVideo ntscDvdVideo() {
    ZeTestVideo v;
    v.width = 720;
    v.height = 480;
    v.num = 1001;
    v.den = 30000;
    v.bitrate = 4000000;
    return v;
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
  ZeTestVideo v = ntscDvdVideo();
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

// The picture area cropdetect finds on the first pictures of a file.
CZeRect detectedArea(const std::string& path) {
  std::string out = ZeRunCommand("ffmpeg -nostdin -v info -i '" + path +
                                 "' -frames:v 3 -vf cropdetect=limit=24:round=2:reset=1 "
                                 "-f null - 2>&1 | grep -o 'crop=[0-9:]*' | tail -1");
  CZeRect area;
  sscanf(out.c_str(), "crop=%d:%d:%d:%d", &area.width, &area.height, &area.left, &area.top);
  return area;
}

// An HD picture of any shape reaches a DVD picture of either aspect in one
// scaler call with a scaler built once, whatever the number of pictures:
// bars only where the shapes differ, none from rounding.
struct ZeEncoderFitCase {
  const char* name;
  int width, height;
  int ratioDenominator, ratioNumerator;  // the source's pixels
  ZePixAspect aspect;
  int areaWidth, areaHeight;  // the picture on the 720x480 encoder picture
};

TEST_F(ZeMuxerVideo, PictureIsScaledOnceToTheEncoderShape) {
  const ZeEncoderFitCase cases[] = {
      {"16:9 on 16:9", 1920, 1080, 0, 0, ZE_PIX_ASPECT_16_9, 720, 480},
      {"16:9 on 4:3", 1920, 1080, 0, 0, ZE_PIX_ASPECT_4_3, 720, 360},
      {"4:3 on 16:9", 1440, 1080, 0, 0, ZE_PIX_ASPECT_16_9, 540, 480},
      {"near 16:9 on 16:9", 1916, 1080, 0, 0, ZE_PIX_ASPECT_16_9, 720, 480},
      {"16:9 on square pixels", 1920, 1080, 0, 0, ZE_PIX_ASPECT_DEFAULT, 720, 406},
      {"anamorphic 16:9 on 4:3", 720, 480, 27, 32, ZE_PIX_ASPECT_4_3, 720, 360},
  };
  const int pictures = 6;
  for (const ZeEncoderFitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZeTestVideo v = ntscDvdVideo();
    auto muxer = open(v, ZE_MUXER_DVD_SCALE, "fit_once.mpg", c.aspect);
    ASSERT_TRUE(muxer->isMuxerOK());
    CZeVideoFrame source(c.width, c.height, ZE_PIX_FMT_YUV420P);
    ZePaintPattern(source, 0);
    source.SetSampleRatio(c.ratioDenominator, c.ratioNumerator);
    CZeVideoFrame frame;
    for (int i = 0; i < pictures; ++i) {
      frame = source;  // as a decoder refills its frame
      ASSERT_EQ(muxer->writeVideoFrame(&frame), 1);
      ASSERT_EQ(frame.GetFrameWidth(), 720);
      ASSERT_EQ(frame.GetFrameHeight(), 480);
    }
    EXPECT_EQ(frame.GetScaleCount(), pictures);
    EXPECT_EQ(frame.GetScalerBuildCount(), 1);
    // The scaled picture is the frame's own and new: it goes by reference.
    EXPECT_EQ(CZeMuxerInspector::state(*muxer)->videoPictureCopies(), 0);
    ASSERT_TRUE(muxer->finishMuxer());
    // A side without bars is found whole; the edges of a bar blur a little
    // in the encoding.
    CZeRect area = detectedArea(m_path);
    const int widthSlack = c.areaWidth == 720 ? 0 : 4;
    const int heightSlack = c.areaHeight == 480 ? 0 : 4;
    EXPECT_NEAR(area.width, c.areaWidth, widthSlack);
    EXPECT_NEAR(area.height, c.areaHeight, heightSlack);
    EXPECT_NEAR(area.left, (720 - c.areaWidth) / 2, widthSlack);
    EXPECT_NEAR(area.top, (480 - c.areaHeight) / 2, heightSlack);
  }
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
