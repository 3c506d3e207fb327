// Streams whose display matrix turns their pictures: frames, sizes and
// thumbnails come upright, as the ffmpeg CLI shows the same files.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/video_frame.h>

#include "support/case_name.h"
#include "support/test_paths.h"

namespace {

// Builds short clips whose stored 160x120 pictures carry a rotation, decodes them and checks that
// sizes, first frame and thumbnail come out upright. Each case gives what makeClip needs and the
// sizes expected after the turn. The decoder's first frame and the picture ffmpeg writes for the
// same clip are both brought down to tightly packed grey bytes, so that they can be compared pixel
// by pixel. The frame is handed back once its pixels are copied, and the thumbnail is asked for
// last, from the running decoder.
struct TurnCase {
  const char* tag;          // the rotate tag the muxer turns into a matrix
  const char* pixelFormat;  // of the stored pictures
  const char* sar;          // of the stored pictures
  int width, height;        // upright, as the ffmpeg CLI shows them
  int displayWidth;         // upright width with the pixel shape
};

// gtest finds this overload through the namespace of TurnCase and prints it for a failing case, in
// place of the raw bytes of the struct.
void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << "rotate=" << c.tag << " " << c.pixelFormat << " sar " << c.sar;
}

// 160x120 testsrc pictures, tagged by a stream copy.
std::string makeClip(const TurnCase& c) {
  // Each case gets files of its own, such as turn_270_yuv420p_2.mp4. Only the first character of
  // sar goes in, so two cases that differ only after it would overwrite each other's clip.
  std::string name = std::string("turn_") + c.tag + "_" + c.pixelFormat + "_" + c.sar[0];
  std::string plain = ZeTestOutputPath(name + "_plain.mp4");
  std::string out = ZeTestOutputPath(name + ".mp4");
  int status = 0;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 "
               "-vf setsar=" + std::string(c.sar) + " -c:v libx264 -preset ultrafast -pix_fmt " +
                   c.pixelFormat + " '" + plain + "'",
               &status);
  EXPECT_EQ(status, 0);
  // The stream copy leaves the coded pictures at 160x120; only the container says that they are
  // turned.
  ZeRunCommand("ffmpeg -nostdin -v error -y -i '" + plain + "' -c copy -metadata:s:v:0 rotate=" +
                   c.tag + " '" + out + "'",
               &status);
  EXPECT_EQ(status, 0);
  return out;
}

// The first picture in grey as the ffmpeg CLI shows it (turned upright).
std::vector<unsigned char> ffmpegFirstPictureGrey(const std::string& path) {
  std::string raw = path + ".grey";
  int status = 0;
  ZeRunCommand("ffmpeg -nostdin -v error -y -i '" + path +
                   "' -frames:v 1 -vf format=gray -f rawvideo '" + raw + "'",
               &status);
  EXPECT_EQ(status, 0);
  std::ifstream in(raw, std::ios::binary);
  // A raw file that could not be opened gives an empty vector, which the caller's size check
  // catches.
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> grey(const CZeVideoFrame& frame) {
  CZeVideoFrame copy;
  copy = frame;
  EXPECT_TRUE(copy.SetFrameFormat(copy.GetFrameWidth(), copy.GetFrameHeight(), ZE_PIX_FMT_GRAY8));
  std::vector<unsigned char> pixels;
  for (int row = 0; row < copy.GetFrameHeight(); ++row) {
    // Rows may be padded up to the stride, while ffmpeg's raw output has no padding, so just the
    // width of each row is taken.
    const unsigned char* line = copy.GetPanelData(0) + row * copy.GetStrideSize(0);
    pixels.insert(pixels.end(), line, line + copy.GetFrameWidth());
  }
  return pixels;
}

// Mean absolute difference in grey levels. b must be at least as long as a; for two empty vectors
// the result is NaN, which fails the caller's less-than check.
double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += abs(int(a[i]) - int(b[i]));
  return sum / a.size();
}

class DecodingTurned : public ::testing::TestWithParam<TurnCase> {};

TEST_P(DecodingTurned, PicturesAndSizesAreUpright) {
  const TurnCase& c = GetParam();
  std::string path = makeClip(c);
  ZeInitialiduVizezIru();
  CZeDecoder decoder(ZeUtf8ToUtf16(path).c_str());
  ASSERT_TRUE(decoder.VideoStreamValidate());
  EXPECT_EQ(decoder.GetVideoCodecWidth(), c.width);
  EXPECT_EQ(decoder.GetVideoCodecHeight(), c.height);
  EXPECT_EQ(decoder.GetVideoDisplayWidth(), c.displayWidth);
  EXPECT_EQ(decoder.GetVideoDisplayHeight(), c.height);
  int num = 0, den = 0;
  // Square pixels are expected to give false here, since the display width then equals the coded
  // width.
  const bool shaped = decoder.GetVideoPixelAspect(&num, &den);
  EXPECT_EQ(shaped, c.displayWidth != c.width);
  if (shaped) {
    // For the case with sar 2, upright pixels are 1:2 and 120 * 1 / 2 = 60; the stored 2:1 left
    // unturned would give 240.
    EXPECT_EQ(c.width * num / den, c.displayWidth) << num << ":" << den << ", the pixels upright";
  }

  ASSERT_TRUE(decoder.StartDecoder());
  CZeVideoFrame* frame = decoder.GetNextVideoFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetFrameWidth(), c.width);
  EXPECT_EQ(frame->GetFrameHeight(), c.height);
  EXPECT_EQ(frame->GetDisplayWidth(), c.displayWidth);
  std::vector<unsigned char> ours = grey(*frame);
  frame->SignalSemaSucceed();
  std::vector<unsigned char> theirs = ffmpegFirstPictureGrey(path);
  ASSERT_EQ(ours.size(), theirs.size());
  // Sizes cannot tell a turn of 90 from one of 270, as both give 120x160; the pixels can. The
  // margin leaves room for small differences between the two grey conversions.
  EXPECT_LT(meanDifference(ours, theirs), 3.0) << "turned the way the ffmpeg CLI turns it";

  CZeVideoFrame* thumbnail = decoder.getThumbnailFrame();
  ASSERT_NE(thumbnail, nullptr);
  // The thumbnail has the pixel shape worked into its width: 60 in the sar 2 case, where the
  // decoded frame stays 120 wide.
  EXPECT_EQ(thumbnail->GetFrameWidth(), c.displayWidth);
  EXPECT_EQ(thumbnail->GetFrameHeight(), c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, DecodingTurned,
    ::testing::Values(TurnCase{"90", "yuv420p", "1", 120, 160, 120},
                      TurnCase{"180", "yuv420p", "1", 160, 120, 160},
                      TurnCase{"270", "yuv420p", "1", 120, 160, 120},
                      // 4:2:2 planes cannot be turned a quarter turn as they are.
                      TurnCase{"90", "yuv422p", "1", 120, 160, 120},
                      // Wide pixels stored sideways are tall pixels upright.
                      TurnCase{"270", "yuv420p", "2", 120, 160, 60}),
    [](const ::testing::TestParamInfo<TurnCase>& info) {
      const TurnCase& c = info.param;
      return ZeCaseName(std::string("rotate") + c.tag + "_" + c.pixelFormat + "_sar" + c.sar);
    });

}  // namespace
