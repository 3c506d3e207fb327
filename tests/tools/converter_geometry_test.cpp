// The shape, size and bitrate of the converter's outputs on ordinary
// sources: turned phone clips, 4K pictures, disc aspect codes, DV and the
// quality levels. Sources
// are made here by the ffmpeg CLI; outputs are read back by ffprobe/ffmpeg.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "converter_cli.h"
#include "support/case_name.h"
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

// One second of plain white pictures of the given size with a tone.
std::string whiteSource(int width, int height) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  return makeSource("white_" + size + ".mkv",
                    "-f lavfi -i color=white:size=" + size + ":rate=25:duration=1 "
                    "-f lavfi -i sine=frequency=500:duration=1 -c:v mpeg4 -q:v 3 -c:a mp2");
}

ZeCliRun convert(const std::string& source, const std::string& out, const std::string& options) {
  return ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " " + options +
                        " --progress none");
}

long long fileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The first picture of a file as width x height grey values, row by row, as
// the ffmpeg CLI shows it (turned upright by its display matrix).
std::vector<unsigned char> firstPictureGrey(const std::string& path, int width, int height) {
  std::string raw = path + ".grey";
  int status = 0;
  ZeRunCommand("ffmpeg -v error -y -i " + ZeQuote(path) + " -frames:v 1 -vf scale=" +
                   std::to_string(width) + ":" + std::to_string(height) +
                   ",format=gray -f rawvideo " + ZeQuote(raw),
               &status);
  std::ifstream in(raw, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first video stream of a file as ffprobe reads it; null when none.
json probedVideo(const std::string& path) {
  json p = ZeProbe(path);
  const json* v = ZeStreamOf(p, "video");
  return v ? *v : json();
}

TEST(ConverterGeometry, UhdSourceFitsTheFrameLimitWithTheDefaultProfile) {
  std::string source = makeSource("uhd.mp4",
                                  "-f lavfi -i testsrc=size=3840x2160:rate=5:duration=1 "
                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
  std::string out = ZeTestOutputPath("geometry_uhd.mp4");
  ZeCliRun r = convert(source, out, "");
  ASSERT_EQ(r.status, 0) << r.output;
  json v = probedVideo(out);
  ASSERT_FALSE(v.is_null()) << out;
  EXPECT_EQ(ZeProbeNumber(v, "width"), 2048);
  EXPECT_EQ(ZeProbeNumber(v, "height"), 1152);
  EXPECT_GE(ZeProbeNumber(v, "nb_read_frames"), 20) << "every picture encoded";
}

double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return a.empty() ? 255 : sum / a.size();
}

// A phone clip filmed upright: landscape pictures with a display matrix that
// turns them a quarter turn.
TEST(ConverterGeometry, TurnedPhoneClipConvertsAndSnapshotsUpright) {
  std::string stored = makeSource("phone_stored.mp4",
                                  "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
  std::string source = makeSource("phone.mp4", "-i " + ZeQuote(stored) + " -c copy -metadata:s:v:0 rotate=90");
  std::vector<unsigned char> upright = firstPictureGrey(source, 12, 16);
  ASSERT_EQ(upright.size(), 12u * 16u);

  std::string out = ZeTestOutputPath("geometry_phone.mp4");
  ZeCliRun r = convert(source, out, "");
  ASSERT_EQ(r.status, 0) << r.output;
  json v = probedVideo(out);
  ASSERT_FALSE(v.is_null()) << out;
  EXPECT_EQ(ZeProbeNumber(v, "width"), 120);
  EXPECT_EQ(ZeProbeNumber(v, "height"), 160);
  EXPECT_LT(meanDifference(firstPictureGrey(out, 12, 16), upright), 12.0) << "turned the right way";

  std::string png = ZeTestOutputPath("geometry_phone.png");
  r = ZeRunConverter("snapshot " + ZeQuote(source) + " " + ZeQuote(png) + " --at 0.5");
  ASSERT_EQ(r.status, 0) << r.output;
  json image = probedVideo(png);
  ASSERT_FALSE(image.is_null()) << png;
  EXPECT_EQ(ZeProbeNumber(image, "width"), 120);
  EXPECT_EQ(ZeProbeNumber(image, "height"), 160);

  r = ZeRunConverter("info " + ZeQuote(source) + " --json");
  ASSERT_EQ(r.status, 0) << r.output;
  json info = json::parse(r.output.substr(r.output.find('{')), nullptr, false);
  ASSERT_FALSE(info.is_discarded()) << r.output;
  const json& stream = info["streams"][0];
  EXPECT_EQ(stream.value("width", 0), 120);
  EXPECT_EQ(stream.value("height", 0), 160);
}

struct DiscCase {
  const char* profile;
  int sourceWidth, sourceHeight;
  const char* displayAspect;  // as ffprobe gives it
  bool letterboxed;           // black bands above and below
};

void PrintTo(const DiscCase& c, std::ostream* os) {
  *os << c.profile << " from " << c.sourceWidth << "x" << c.sourceHeight;
}

class ConverterDiscAspect : public ::testing::TestWithParam<DiscCase> {};

// Wide sources become anamorphic 16:9 pictures where the disc has them,
// filling the picture; 4:3 sources 4:3; a Video CD is 4:3 only.
TEST_P(ConverterDiscAspect, PictureShapeFollowsTheSource) {
  const DiscCase& c = GetParam();
  std::string source = whiteSource(c.sourceWidth, c.sourceHeight);
  std::string out = ZeTestOutputPath(std::string("geometry_") + c.profile + "_" +
                                     std::to_string(c.sourceWidth) + "x" +
                                     std::to_string(c.sourceHeight) + ".mpg");
  ZeCliRun r = convert(source, out, std::string("--profile ") + c.profile);
  ASSERT_EQ(r.status, 0) << r.output;
  json v = probedVideo(out);
  ASSERT_FALSE(v.is_null()) << out;
  if (c.displayAspect) {
    EXPECT_EQ(v.value("display_aspect_ratio", ""), c.displayAspect);
  }
  std::vector<unsigned char> grey = firstPictureGrey(out, 8, 6);
  ASSERT_EQ(grey.size(), 48u);
  const unsigned char topLeft = grey[0], middleLeft = grey[3 * 8], middleRight = grey[3 * 8 + 7];
  EXPECT_GT(middleLeft, 200) << "no bands at the sides";
  EXPECT_GT(middleRight, 200) << "no bands at the sides";
  if (c.letterboxed) {
    EXPECT_LT(topLeft, 100) << "a wide picture in a 4:3 frame has bands above and below";
  } else {
    EXPECT_GT(topLeft, 200) << "no bands above and below";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ConverterDiscAspect,
    ::testing::Values(DiscCase{"dvd-ntsc", 320, 180, "16:9", false},
                      DiscCase{"dvd-ntsc", 320, 240, "4:3", false},
                      DiscCase{"dvd-pal", 320, 180, "16:9", false},
                      DiscCase{"dvd-pal", 320, 240, "4:3", false},
                      DiscCase{"dvd-scale-ntsc", 320, 240, "4:3", false},
                      DiscCase{"svcd-ntsc", 320, 180, "16:9", false},
                      DiscCase{"svcd-pal", 320, 240, "4:3", false},
                      // MPEG-1 has no 4:3 code of its own: ffprobe shows the
                      // pixel shape's nearest display ratio, not "4:3".
                      DiscCase{"vcd-ntsc", 320, 180, nullptr, true}),
    [](const ::testing::TestParamInfo<DiscCase>& info) {
      const DiscCase& c = info.param;
      return ZeCaseName(std::string(c.profile) + "_from_" + std::to_string(c.sourceWidth) + "x" +
                        std::to_string(c.sourceHeight));
    });

struct DvCase {
  const char* profile;
  const char* pixelFormat;
  long long bytesPerPicture;  // 25 Mbit/s DV: 120,000 (NTSC), 144,000 (PAL)
};

void PrintTo(const DvCase& c, std::ostream* os) { *os << c.profile; }

class ConverterDv : public ::testing::TestWithParam<DvCase> {};

TEST_P(ConverterDv, WritesTwentyFiveMegabitDv) {
  const DvCase& c = GetParam();
  std::string out = ZeTestOutputPath(std::string("geometry_") + c.profile + ".dv");
  ZeCliRun r = convert(whiteSource(320, 240), out, std::string("--profile ") + c.profile);
  ASSERT_EQ(r.status, 0) << r.output;
  json v = probedVideo(out);
  ASSERT_FALSE(v.is_null()) << out;
  EXPECT_EQ(v.value("pix_fmt", ""), c.pixelFormat);
  double pictures = ZeProbeNumber(v, "nb_read_frames");
  ASSERT_GT(pictures, 0);
  EXPECT_EQ(fileSize(out), static_cast<long long>(pictures) * c.bytesPerPicture);
}

INSTANTIATE_TEST_SUITE_P(Norms, ConverterDv,
                         ::testing::Values(DvCase{"dv-pal", "yuv420p", 144000},
                                           DvCase{"dv-ntsc", "yuv411p", 120000}),
                         [](const ::testing::TestParamInfo<DvCase>& info) { return ZeCaseName(info.param.profile); });

// m4v-mpeg4 offers five bitrates; its encoder aims at the one chosen as an
// average, so on a detailed picture each level below another spends less.
TEST(ConverterGeometry, FiveQualityLevelsGiveFiveBitratesInOrder) {
  std::string source = makeSource("quality.mkv",
                                  "-f lavfi -i mandelbrot=size=640x480:rate=25,trim=duration=2 -c:v ffv1");
  const char* const levels[] = {"highest", "high", "normal", "low", "lowest"};
  double previous = 0;
  for (int i = 0; i < 5; ++i) {
    std::string out = ZeTestOutputPath(std::string("geometry_quality_") + levels[i] + ".m4v");
    ZeCliRun r = convert(source, out, std::string("--profile m4v-mpeg4 --quality ") + levels[i]);
    ASSERT_EQ(r.status, 0) << r.output;
    double bitrate = fileSize(out) * 8 / 2.0;
    if (i == 0) {
      EXPECT_NEAR(bitrate, 4000000, 4000000 * 0.15) << levels[i];
    } else {
      EXPECT_LT(bitrate, previous * 0.95) << levels[i];
    }
    previous = bitrate;
  }
}

}  // namespace
