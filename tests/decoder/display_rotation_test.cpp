// The display matrix read back as the clockwise turn to upright, checked
// against ffprobe's reading of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "decoder/display_rotation.h"
#include "decoder/media_input.h"
#include "support/test_paths.h"

namespace {

// A small H.264 clip; tagged with rotate=tag when tag is not empty (the
// muxer turns the tag into a display matrix on a stream copy).
std::string makeClip(const std::string& tag) {
  std::string plain = ZeTestOutputPath("rotation_plain.mp4");
  std::string out = ZeTestOutputPath("rotation_" + (tag.empty() ? "none" : tag) + ".mp4");
  int status = 0;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=0.2 "
               "-c:v libx264 '" + plain + "'", &status);
  EXPECT_EQ(status, 0);
  std::string metadata = tag.empty() ? "" : " -metadata:s:v:0 rotate=" + tag;
  ZeRunCommand("ffmpeg -nostdin -v error -y -i '" + plain + "' -c copy" + metadata + " '" + out +
                   "'", &status);
  EXPECT_EQ(status, 0);
  return out;
}

// ffprobe's angle is counter-clockwise; 0 when it reports none.
int probedClockwise(const std::string& path) {
  std::string out = ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                 "stream_side_data=rotation -of csv=p=0 '" + path + "'");
  double ccw = 0;
  if (sscanf(out.c_str(), "%lf", &ccw) != 1) return 0;
  int cw = static_cast<int>(std::lround(-ccw)) % 360;
  return cw < 0 ? cw + 360 : cw;
}

TEST(ZeDisplayRotation, ClockwiseTurnOfEachTaggedFileMatchesFfprobe) {
  struct Case {
    const char* tag;
    int clockwise;
  } cases[] = {{"", 0}, {"90", 270}, {"180", 180}, {"270", 90}};
  for (const Case& c : cases) {
    std::string path = makeClip(c.tag);
    CZeMediaInput input;
    ASSERT_GE(input.Open(path.c_str()), 0) << path;
    ASSERT_GE(input.FindStreamInfo(), 0) << path;
    EXPECT_EQ(ZeDisplayRotationDegrees(input.Stream(0)), c.clockwise) << "rotate=" << c.tag;
    EXPECT_EQ(ZeDisplayRotationDegrees(input.Stream(0)), probedClockwise(path)) << c.tag;
  }
  EXPECT_EQ(ZeDisplayRotationDegrees(nullptr), 0);
}

}  // namespace
