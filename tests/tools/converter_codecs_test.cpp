// The HEVC, VP9 and AV1 profiles: codecs, constant quality, 10-bit pictures
// and encoder speed, read back from the files by ffprobe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "converter_cli.h"
#include "support/test_paths.h"

namespace {

// Tiny clips: AV1 is slow even at its fastest.
const char kClip[] =
    "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=1 "
    "-c:v ffv1 -c:a flac";
const char kDetailedClip[] = "-f lavfi -i mandelbrot=size=160x120:rate=25,trim=duration=2 -c:v ffv1";
// A flat 10-bit picture whose level lies between two 8-bit ones (514 is
// 128.5 on the 8-bit scale): brought to 8 bits on the way, it comes out
// dithered, 511 to 518.
const char kFlatTenBitClip[] =
    "-f lavfi -i color=c=gray:size=160x120:rate=25:duration=1,format=yuv420p10le,"
    "geq=lum=514:cb=512:cr=512 -c:v ffv1";

// The test's own copy of the tiny clip: tests run at once, and two of them
// writing one fixture would read each other's half-written file.
std::string tinyClip() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return ZeMakeFixture(std::string("codecs_clip_") + test->name() + ".mkv", kClip);
}

std::string convert(const std::string& source, const std::string& name, const std::string& options) {
  std::string out = ZeTestOutputPath(name);
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " " + options +
                              " --progress none -y");
  EXPECT_EQ(r.status, 0) << options << ": " << r.output;
  return out;
}

std::string streamValue(const nlohmann::json& probed, const char* type, const char* key) {
  const nlohmann::json* s = ZeStreamOf(probed, type);
  return s ? s->value(key, "") : "";
}

long long fileSize(const std::string& path) { return static_cast<long long>(ZeReadFile(path).size()); }

// The lowest and highest luma sample of every picture, at the stream's
// own depth, as "min,max" lines.
std::string lumaRanges(const std::string& path) {
  int status = 0;
  std::string out = ZeRunCommand("ffprobe -v error -f lavfi " + ZeQuote("movie=" + path + ",signalstats") +
                                     " -show_entries frame_tags=lavfi.signalstats.YMIN,lavfi.signalstats.YMAX"
                                     " -of csv=p=0",
                                 &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace

// Each profile writes its codecs, by name and from a blob saved of it.
TEST(ConverterCodecs, ModernProfilesWriteTheirCodecsByNameAndFromTheirBlobs) {
  std::string source = tinyClip();
  // HEVC in MP4 is tagged as the players of phones and Apple computers
  // need: parameter sets in the sample description.
  struct Case { const char* profile; const char* extension; const char* video; const char* audio; const char* tag; };
  const Case cases[] = {{"mp4-hevc-aac", ".mp4", "hevc", "aac", "hvc1"},
                        {"mkv-hevc-aac", ".mkv", "hevc", "aac", nullptr},
                        {"webm-vp9-opus", ".webm", "vp9", "opus", nullptr},
                        {"mkv-av1-opus", ".mkv", "av1", "opus", nullptr}};
  for (const Case& c : cases) {
    std::string blob = ZeTestOutputPath(std::string("codecs_") + c.profile + ".profile");
    ZeCliRun save = ZeRunConverter(std::string("profile save ") + c.profile + " " + ZeQuote(blob));
    ASSERT_EQ(save.status, 0) << save.output;
    std::string named = convert(source, std::string("codecs_named") + c.extension,
                                std::string("--profile ") + c.profile + " --speed fastest");
    std::string stored = convert(source, std::string("codecs_stored") + c.extension,
                                 "--profile-blob " + ZeQuote(blob) + " --speed fastest");
    for (const std::string& out : {named, stored}) {
      nlohmann::json probed = ZeProbe(out);
      EXPECT_EQ(streamValue(probed, "video", "codec_name"), c.video) << c.profile << " " << out;
      EXPECT_EQ(streamValue(probed, "audio", "codec_name"), c.audio) << c.profile << " " << out;
      if (c.tag) {
        EXPECT_EQ(streamValue(probed, "video", "codec_tag_string"), c.tag) << c.profile;
      }
      const nlohmann::json* video = ZeStreamOf(probed, "video");
      ASSERT_NE(video, nullptr) << c.profile;
      EXPECT_EQ(ZeProbeNumber(*video, "nb_read_frames"), 25) << c.profile << " " << out;
    }
  }
}

// A lower CRF keeps more detail in a larger file; x265 records the value.
TEST(ConverterCodecs, ConstantQualitySizeFollowsTheCrf) {
  std::string source = ZeMakeFixture("codecs_crf.mkv", kDetailedClip);
  struct Case { const char* profile; const char* extension; int better, worse; };
  const Case cases[] = {{"mkv-hevc-aac", ".mkv", 20, 40},
                        {"webm-vp9-opus", ".webm", 20, 50},
                        {"mkv-av1-opus", ".mkv", 20, 50}};
  for (const Case& c : cases) {
    const std::string options = std::string("--profile ") + c.profile + " --speed fastest --crf ";
    std::string better = convert(source, std::string("codecs_crf_better") + c.extension,
                                 options + std::to_string(c.better));
    std::string worse = convert(source, std::string("codecs_crf_worse") + c.extension,
                                options + std::to_string(c.worse));
    EXPECT_GT(fileSize(better), fileSize(worse) * 5 / 4) << c.profile;
    if (std::string(c.profile) == "mkv-hevc-aac") {
      EXPECT_EQ(ZeEncoderOption(better, "rc"), "crf");
      EXPECT_EQ(ZeEncoderOption(better, "crf"), "20.0");
    }
  }
}

// The scales' ends are named when a value lies outside them.
TEST(ConverterCodecs, CrfOutsideTheCodecsScaleIsRefused) {
  std::string source = tinyClip();
  struct Case { const char* profile; const char* extension; const char* crf; const char* says; };
  const Case cases[] = {{"mkv-hevc-aac", ".mkv", "52", "--crf for HEVC is 0 (best) to 51 (smallest), not 52"},
                        {"webm-vp9-opus", ".webm", "64", "--crf for VP9 is 0 (best) to 63 (smallest), not 64"},
                        {"mkv-av1-opus", ".mkv", "0", "--crf for AV1 is 1 (best) to 63 (smallest), not 0"}};
  for (const Case& c : cases) {
    std::string out = ZeTestOutputPath(std::string("codecs_refused") + c.extension);
    unlink(out.c_str());
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " --profile " + c.profile +
                                " --crf " + c.crf + " --progress none");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(access(out.c_str(), F_OK), 0) << c.profile;
  }
}

// A 10-bit source keeps its 10 bits in HEVC, VP9 and AV1 all the way (the
// flat level between two 8-bit ones comes out flat); H.264 and an asked
// 8 bits give 8-bit streams.
TEST(ConverterCodecs, TenBitSourceKeepsItsDepthWhereTheCodecHasIt) {
  std::string source = ZeMakeFixture("codecs_flat10.mkv", kFlatTenBitClip);
  struct Case { const char* options; const char* extension; const char* pixelFormat; bool flat; };
  const Case cases[] = {{"--profile mp4-hevc-aac", ".mp4", "yuv420p10le", true},
                        {"--profile webm-vp9-opus", ".webm", "yuv420p10le", true},
                        {"--profile mkv-av1-opus --speed fastest", ".mkv", "yuv420p10le", true},
                        {"--profile mkv-hevc-aac --bit-depth 8", ".mkv", "yuv420p", false},
                        {"--profile mkv-h264-aac", ".mkv", "yuv420p", false},
                        {"--profile mkv-h264-aac --bit-depth 10", ".mkv", "yuv420p10le", true}};
  for (const Case& c : cases) {
    std::string out = convert(source, std::string("codecs_depth") + c.extension, c.options);
    EXPECT_EQ(streamValue(ZeProbe(out), "video", "pix_fmt"), c.pixelFormat) << c.options;
    if (!c.flat) continue;
    std::istringstream lines(lumaRanges(out));
    std::string line;
    int pictures = 0;
    for (; std::getline(lines, line); ++pictures) EXPECT_EQ(line, "514,514") << c.options << " picture " << pictures;
    EXPECT_EQ(pictures, 25) << c.options;
  }
}

// 10 bits for a codec without them is refused before anything is written.
TEST(ConverterCodecs, TenBitsForAnEightBitCodecIsRefused) {
  std::string source = tinyClip();
  struct Case { const char* output; const char* options; const char* says; };
  const Case cases[] = {
      {"codecs_refused.avi", "--bit-depth 10", "the xvid encoder writes 8 bits only"},
      {"codecs_refused.mkv", "--bit-depth 12", "--bit-depth is 8 or 10, not '12'"},
      {"codecs_refused.mp3", "--bit-depth 10", "this profile writes no video: --bit-depth does not apply"}};
  for (const Case& c : cases) {
    std::string out = ZeTestOutputPath(c.output);
    unlink(out.c_str());
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " " + c.options +
                                " --progress none");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(access(out.c_str(), F_OK), 0) << c.options;
  }
}

// --speed picks the encoder's preset (x264 and x265 record the settings it
// makes: fewer reference pictures when faster); without it, the profile's.
TEST(ConverterCodecs, SpeedChoosesTheEncodersPreset) {
  std::string source = tinyClip();
  struct Case { const char* profile; const char* speed; const char* references; };
  const Case cases[] = {{"mkv-h264-aac", "fastest", "1"}, {"mkv-h264-aac", "", "3"},
                        {"mkv-h264-aac", "slowest", "8"}, {"mkv-hevc-aac", "fastest", "2"},
                        {"mkv-hevc-aac", "", "3"},        {"mkv-hevc-aac", "slowest", "5"}};
  for (const Case& c : cases) {
    std::string options = std::string("--profile ") + c.profile;
    if (*c.speed) options += std::string(" --speed ") + c.speed;
    std::string out = convert(source, "codecs_speed.mkv", options);
    EXPECT_EQ(ZeEncoderOption(out, "ref"), c.references) << options;
  }
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(ZeTestOutputPath("codecs_speed.mkv")) +
                              " --speed ludicrous --progress none -y");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("--speed is one of fastest, fast, medium, slow, slowest, not 'ludicrous'"),
            std::string::npos)
      << r.output;
}
