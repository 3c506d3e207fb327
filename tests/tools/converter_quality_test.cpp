// Rate control and key frames of the converter's encoders, read back from
// the files by ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "converter_cli.h"
#include "support/test_paths.h"

namespace {

// A detailed 20 s picture: x264 has to spend its whole bitrate on it.
const char kDetailedClip[] = "-f lavfi -i mandelbrot=size=320x240:rate=25,trim=duration=20 -c:v ffv1";

// The picture numbers, in display order, of the key frames of the first
// video stream.
std::vector<int> keyFrames(const std::string& path) {
  int status = 0;
  std::string out = ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pts,flags -of csv=p=0 " +
                                     ZeQuote(path),
                                 &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::pair<long long, bool>> packets;  // presentation time, key frame
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t comma = line.find(',');
    if (comma == std::string::npos || comma == 0) continue;
    packets.emplace_back(std::stoll(line.substr(0, comma)), line.size() > comma + 1 && line[comma + 1] == 'K');
  }
  std::sort(packets.begin(), packets.end());
  std::vector<int> keys;
  for (size_t i = 0; i < packets.size(); ++i)
    if (packets[i].second) keys.push_back(static_cast<int>(i));
  return keys;
}

double videoBitrate(const std::string& path) {
  const nlohmann::json probed = ZeProbe(path);
  const nlohmann::json* video = ZeStreamOf(probed, "video");
  return video ? ZeProbeNumber(*video, "bit_rate") : 0;
}

std::string convert(const std::string& source, const std::string& name, const std::string& options) {
  std::string out = ZeTestOutputPath(name);
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " " + options +
                              " --progress none -y");
  EXPECT_EQ(r.status, 0) << r.output;
  return out;
}

}  // namespace

// The H.264 profiles spend the bitrate asked for and place key frames by
// scene at most 10 s apart, converting alike by name and from a saved blob.
TEST(ConverterQuality, H264ReachesItsBitrateByNameAndFromItsBlob) {
  std::string source = ZeMakeFixture("quality_detailed.mkv", kDetailedClip);
  std::string blob = ZeTestOutputPath("quality_mp4.profile");
  ZeCliRun save = ZeRunConverter("profile save mp4-h264-aac " + ZeQuote(blob));
  ASSERT_EQ(save.status, 0) << save.output;

  const double asked = 800000;
  std::string byName = convert(source, "quality_by_name.mp4", "--profile mp4-h264-aac --bitrate 800000");
  std::string byBlob = convert(source, "quality_by_blob.mp4", "--profile-blob " + ZeQuote(blob) + " --bitrate 800000");
  for (const std::string& out : {byName, byBlob}) {
    EXPECT_NEAR(videoBitrate(out), asked, asked * 0.05) << out;
    std::vector<int> keys = keyFrames(out);
    ASSERT_FALSE(keys.empty()) << out;
    EXPECT_EQ(keys[0], 0);
    // A 12-picture group would put 42 key frames in these 500 pictures.
    EXPECT_LE(keys.size(), 4u) << out;
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i] - keys[i - 1], 250) << out;
  }
  EXPECT_EQ(keyFrames(byName), keyFrames(byBlob));
  EXPECT_NEAR(videoBitrate(byName), videoBitrate(byBlob), asked * 0.01);
}

// Disc players need the group of pictures their standard sets.
TEST(ConverterQuality, DiscProfilesKeepTheirStandardGroupOfPictures) {
  struct Case { const char* profile; const char* rate; int group; };
  const Case cases[] = {{"dvd-pal", "25", 15}, {"dvd-ntsc", "30000/1001", 18}, {"svcd-pal", "25", 15}};
  for (const Case& c : cases) {
    std::string source = ZeMakeFixture(std::string("quality_disc_") + c.profile + ".mkv",
                                       std::string("-f lavfi -i testsrc2=size=320x240:rate=") + c.rate +
                                           ":duration=3 -c:v ffv1");
    std::string out = convert(source, std::string("quality_") + c.profile + ".mpg", std::string("--profile ") + c.profile);
    std::vector<int> keys = keyFrames(out);
    ASSERT_GE(keys.size(), 3u) << c.profile;
    // Every group is the standard's length but the one the end cuts short.
    for (size_t i = 1; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i] - keys[i - 1], c.group) << c.profile << " " << i;
    EXPECT_LE(keys.back() - keys[keys.size() - 2], c.group) << c.profile;
  }
}
