// Rate control and key frames of the converter's encoders, read back from
// the files by ffprobe.
#include <gtest/gtest.h>
#include <unistd.h>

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

namespace {

// The video packets' bits over the clip's length: AVI and MPEG program
// streams state no bitrate of their own.
double packetBitrate(const std::string& path, double seconds) {
  int status = 0;
  std::string out = ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 " +
                                     ZeQuote(path),
                                 &status);
  EXPECT_EQ(status, 0) << out;
  std::istringstream lines(out);
  double bytes = 0;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) bytes += std::stod(line);
  return bytes * 8 / seconds;
}

// Counted by packet: AVI states no presentation time for B pictures.
size_t keyFrameCount(const std::string& path) {
  std::string out = ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 " +
                                 ZeQuote(path));
  std::istringstream lines(out);
  size_t keys = 0;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == 'K') ++keys;
  return keys;
}

double shareOfBPictures(const std::string& path) {
  std::string out = ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 " +
                                 ZeQuote(path));
  std::istringstream lines(out);
  int pictures = 0, predicted = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    ++pictures;
    if (line[0] == 'B') ++predicted;
  }
  return pictures ? static_cast<double>(predicted) / pictures : 0;
}

// FFmpeg's SSIM (all planes) of a picture stream against its source,
// first pictures together: AVI, which has no presentation times, starts
// pictures with B pictures one picture late.
double ssimAgainst(const std::string& path, const std::string& source) {
  std::string out = ZeRunCommand("ffmpeg -nostdin -i " + ZeQuote(path) + " -i " + ZeQuote(source) +
                                 " -lavfi '[0:v]setpts=PTS-STARTPTS[o];[1:v]setpts=PTS-STARTPTS[s];[o][s]ssim'"
                                 " -f null - 2>&1");
  size_t at = out.rfind("All:");
  return at == std::string::npos ? 0 : std::stod(out.substr(at + 4));
}

}  // namespace

// The MPEG-4 part 2 and MPEG-2 profiles spend the average bitrate asked for,
// predict pictures from both sides, and keep at least the detail the ffmpeg
// CLI's own encoders keep at that bitrate with their defaults.
TEST(ConverterQuality, MpegProfilesKeepTheFfmpegCliDetailAtTheirBitrate) {
  std::string source = ZeMakeFixture("quality_detailed.mkv", kDetailedClip);
  struct Case { const char* profile; const char* extension; const char* encoder; int bitrate; size_t mostKeyFrames; };
  // MPEG-4 part 2: key frames at most 10 s apart; MPEG-2 keeps its
  // 15-picture group at 25 fps.
  const Case cases[] = {{"avi-xvid-mp3", ".avi", "mpeg4", 800000, 4},
                        {"mpg-mpeg2-mp2", ".mpg", "mpeg2video", 2000000, 34}};
  for (const Case& c : cases) {
    const std::string bitrate = std::to_string(c.bitrate);
    std::string ours = convert(source, std::string("quality_ours") + c.extension,
                               std::string("--profile ") + c.profile + " --bitrate " + bitrate);
    std::string peer = ZeMakeFixture(std::string("quality_ffmpeg") + c.extension,
                                     "-i " + ZeQuote(source) + " -c:v " + c.encoder + " -b:v " + bitrate + " -an");
    EXPECT_NEAR(packetBitrate(ours, 20), c.bitrate, c.bitrate * 0.05) << c.profile;
    EXPECT_GT(shareOfBPictures(ours), 0.5) << c.profile;
    EXPECT_LE(keyFrameCount(ours), c.mostKeyFrames) << c.profile;
    EXPECT_GE(ssimAgainst(ours, source), ssimAgainst(peer, source) - 0.002) << c.profile;
  }
}

namespace {

long long fileSize(const std::string& path) { return static_cast<long long>(ZeReadFile(path).size()); }

const char kShortDetailedClip[] = "-f lavfi -i mandelbrot=size=320x240:rate=25,trim=duration=3 -c:v ffv1";

}  // namespace

// A lower CRF keeps more detail in a larger file, for each encoder that has
// constant quality.
TEST(ConverterQuality, ConstantQualitySizeFollowsTheCrf) {
  std::string source = ZeMakeFixture("quality_crf.mkv", kShortDetailedClip);
  struct Case { const char* extension; int better, worse; };
  std::string h264;
  for (const Case& c : {Case{".mp4", 18, 30}, Case{".webm", 10, 40}}) {
    std::string better = convert(source, std::string("quality_crf_better") + c.extension,
                                 "--crf " + std::to_string(c.better));
    std::string worse = convert(source, std::string("quality_crf_worse") + c.extension,
                                "--crf " + std::to_string(c.worse));
    EXPECT_GT(fileSize(better), fileSize(worse) * 5 / 4) << c.extension;
    if (h264.empty()) h264 = better;
  }
  EXPECT_EQ(ZeEncoderOption(h264, "rc"), "crf");
  EXPECT_EQ(ZeEncoderOption(h264, "crf"), "18.0");
}

// In constant mode the quality levels choose x264's CRF; without a level,
// normal (x264's own 23). A saved profile takes constant quality when it is
// converted.
TEST(ConverterQuality, QualityLevelsChooseTheCrfInConstantMode) {
  std::string source = ZeMakeFixture("quality_levels.mkv", kShortDetailedClip);
  std::string blob = ZeTestOutputPath("quality_levels.profile");
  ZeCliRun save = ZeRunConverter("profile save mkv-h264-aac " + ZeQuote(blob));
  ASSERT_EQ(save.status, 0) << save.output;
  struct Case { const char* options; const char* crf; };
  const Case cases[] = {{"--quality-mode constant --quality highest", "18.0"},
                        {"--quality-mode constant --quality lowest", "29.0"},
                        {"--quality-mode constant", "23.0"},
                        {"--quality-mode constant --quality high --profile-blob BLOB", "20.0"}};
  for (const Case& c : cases) {
    std::string options = c.options;
    size_t at = options.find("BLOB");
    if (at != std::string::npos) options.replace(at, 4, ZeQuote(blob));
    std::string out = convert(source, "quality_level.mkv", options);
    EXPECT_EQ(ZeEncoderOption(out, "rc"), "crf") << c.options;
    EXPECT_EQ(ZeEncoderOption(out, "crf"), c.crf) << c.options;
  }
}

// What constant quality cannot do is refused before anything is written.
TEST(ConverterQuality, ConstantQualityRefusalsNameWhatIsAllowed) {
  std::string source = ZeMakeFixture("quality_refused.mkv", kShortDetailedClip);
  struct Case { const char* output; const char* options; const char* says; };
  const Case cases[] = {
      {"refused.mp4", "--crf 52", "--crf for H.264 is 0 (best) to 51 (smallest), not 52"},
      {"refused.webm", "--crf 3", "--crf for VP8 is 4 (best) to 63 (smallest), not 3"},
      {"refused.mp4", "--crf -1", "--crf cannot be negative"},
      {"refused.avi", "--crf 20", "has no constant quality: --crf and --quality-mode constant take the H.264"},
      {"refused.mpg", "--quality-mode constant", "has no constant quality"},
      {"refused.mp3", "--crf 20", "need a profile with video"},
      {"refused.mp4", "--crf 20 --bitrate 800000", "--bitrate does not apply with constant quality"},
      {"refused.mp4", "--crf 20 --quality high", "give --crf or --quality, not both"},
      {"refused.mp4", "--crf 20 --quality-mode bitrate", "does not go with --quality-mode bitrate"},
      {"refused.mp4", "--quality-mode fast", "--quality-mode is bitrate or constant, not 'fast'"},
  };
  for (const Case& c : cases) {
    std::string out = ZeTestOutputPath(std::string("quality_") + c.output);
    unlink(out.c_str());
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " " + c.options +
                                " --progress none");
    EXPECT_EQ(r.status, 2) << c.options << ": " << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.options << ": " << r.output;
    EXPECT_NE(access(out.c_str(), F_OK), 0) << c.options;
  }
}

// A blob cannot hold constant quality: saving one with it is refused and
// writes nothing, rather than a blob that loads differently elsewhere.
TEST(ConverterQuality, SavingAProfileWithConstantQualityIsRefused) {
  for (const char* options : {"--crf 20", "--quality-mode constant"}) {
    std::string blob = ZeTestOutputPath("quality_refused.profile");
    unlink(blob.c_str());
    ZeCliRun r = ZeRunConverter("profile save mp4-h264-aac " + ZeQuote(blob) + " " + options);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("a saved profile cannot hold constant quality"), std::string::npos) << r.output;
    EXPECT_NE(access(blob.c_str(), F_OK), 0) << options;
  }
}
