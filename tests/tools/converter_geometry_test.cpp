// The shape, size and bitrate of the converter's outputs on ordinary
// sources. Sources
// are made here by the ffmpeg CLI; outputs are read back by ffprobe/ffmpeg.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "converter_cli.h"
#include "support/test_paths.h"

using nlohmann::json;

namespace {

// Tests run in parallel processes: each makes its sources under its own name.
std::string currentTestName() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& ch : name)
    if (ch == '/') ch = '_';
  return name;
}

// A source made by the ffmpeg CLI from lavfi inputs.
std::string makeSource(const std::string& name, const std::string& ffmpegArgs) {
  std::string path = ZeTestOutputPath("geometry_src_" + currentTestName() + "_" + name);
  int status = 0;
  std::string out = ZeRunCommand("ffmpeg -v error -y " + ffmpegArgs + " " + ZeQuote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

ZeCliRun convert(const std::string& source, const std::string& out, const std::string& options) {
  return ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " " + options +
                        " --progress none");
}

long long fileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(ConverterGeometry, UhdSourceFitsTheFrameLimitWithTheDefaultProfile) {
  std::string source = makeSource("uhd.mp4",
                                  "-f lavfi -i testsrc=size=3840x2160:rate=5:duration=1 "
                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
  std::string out = ZeTestOutputPath("geometry_uhd.mp4");
  ZeCliRun r = convert(source, out, "");
  ASSERT_EQ(r.status, 0) << r.output;
  json p = ZeProbe(out);
  const json* v = ZeStreamOf(p, "video");
  ASSERT_TRUE(v) << p.dump();
  EXPECT_EQ(ZeProbeNumber(*v, "width"), 2048);
  EXPECT_EQ(ZeProbeNumber(*v, "height"), 1152);
  EXPECT_GE(ZeProbeNumber(*v, "nb_read_frames"), 20) << "every picture encoded";
}

// m4v-mpeg4 offers five bitrates; its encoder keeps to the one chosen, so the
// size of the raw video stream shows which it was.
TEST(ConverterGeometry, FiveQualityLevelsGiveFiveBitratesInOrder) {
  std::string source = makeSource("quality.mkv",
                                  "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v mpeg4 -q:v 3");
  const char* const levels[] = {"highest", "high", "normal", "low", "lowest"};
  const double offered[] = {4000000, 2000000, 1200000, 800000, 400000};
  for (int i = 0; i < 5; ++i) {
    std::string out = ZeTestOutputPath(std::string("geometry_quality_") + levels[i] + ".m4v");
    ZeCliRun r = convert(source, out, std::string("--profile m4v-mpeg4 --quality ") + levels[i]);
    ASSERT_EQ(r.status, 0) << r.output;
    double bitrate = fileSize(out) * 8 / 2.0;
    EXPECT_NEAR(bitrate, offered[i], offered[i] * 0.15) << levels[i];
  }
}

}  // namespace
