// Sources with non-square pixels (DVD-like PAL 4:3 and NTSC 16:9 pictures):
// an output that records a pixel aspect keeps the stored pictures and their
// shape; fixed sizes, asked sizes and outputs without a pixel aspect get
// square pixels. Sources are made here by the ffmpeg CLI; outputs are read
// back by ffprobe and by the converter's own `info`.
#include <gtest/gtest.h>

#include <stdio.h>

#include "converter_cli.h"
#include "support/test_paths.h"

using nlohmann::json;

namespace {

struct SourceRecipe {
  const char* name;
  const char* ffmpegArgs;
};

// One second of pictures with a tone; the PAL one coded as a DVD would be.
const SourceRecipe kPal43 = {
    "pal43.mpg",
    "-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -f lavfi -i sine=duration=1:sample_rate=48000 "
    "-vf setsar=16/15 -c:v mpeg2video -b:v 4000k -aspect 4:3 -c:a mp2 -f dvd"};
const SourceRecipe kNtsc169 = {
    "ntsc169.mp4",
    "-f lavfi -i testsrc=size=720x480:rate=25:duration=1 -f lavfi -i sine=duration=1 "
    "-vf setsar=32/27 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac"};
const SourceRecipe kSquare = {
    "square.mkv",
    "-f lavfi -i testsrc=size=640x480:rate=25:duration=1 -f lavfi -i sine=duration=1 "
    "-c:v mpeg4 -q:v 3 -c:a mp2"};
// The PAL pictures stored lying on their side, with a display matrix that
// stands them up.
const SourceRecipe kPalStored = {
    "pal_stored.mp4",
    "-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -vf setsar=16/15 -c:v libx264 -preset ultrafast "
    "-pix_fmt yuv420p"};

std::string runFfmpeg(const std::string& args, const std::string& path) {
  int status = 0;
  std::string out = ZeRunCommand("ffmpeg -v error -y " + args + " " + ZeQuote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

// Cases run in parallel processes: each makes its source under its own name.
std::string makeSource(const SourceRecipe& recipe, const std::string& owner) {
  return runFfmpeg(recipe.ffmpegArgs, ZeTestOutputPath("pixel_aspect_src_" + owner + "_" + recipe.name));
}

std::string turnedPalSource(const std::string& owner) {
  std::string stored = makeSource(kPalStored, owner);
  return runFfmpeg("-i " + ZeQuote(stored) + " -c copy -metadata:s:v:0 rotate=90",
                   ZeTestOutputPath("pixel_aspect_src_" + owner + "_pal_turned.mp4"));
}

struct AspectCase {
  const char* label;
  const SourceRecipe* source;  // null: the PAL source turned a quarter turn
  const char* profile;
  const char* extension;
  const char* options;
  int width, height;
  const char* sampleAspect;   // as ffprobe gives it; "N/A" when the file states none
  const char* displayAspect;  // likewise
};

void PrintTo(const AspectCase& c, std::ostream* os) { *os << c.label; }

class ConverterPixelAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(ConverterPixelAspect, OutputShapeAndPixels) {
  const AspectCase& c = GetParam();
  std::string source = c.source ? makeSource(*c.source, c.label) : turnedPalSource(c.label);
  std::string out = ZeTestOutputPath(std::string("pixel_aspect_") + c.label + c.extension);
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " --profile " + c.profile +
                              " " + c.options + " --progress none -y");
  ASSERT_EQ(r.status, 0) << r.output;
  json probe = ZeProbe(out);
  const json* v = ZeStreamOf(probe, "video");
  ASSERT_TRUE(v) << probe.dump();
  EXPECT_EQ(v->value("width", 0), c.width);
  EXPECT_EQ(v->value("height", 0), c.height);
  EXPECT_EQ(v->value("sample_aspect_ratio", "N/A"), c.sampleAspect);
  EXPECT_EQ(v->value("display_aspect_ratio", "N/A"), c.displayAspect);

  // The converter's own reading of its output shows the same picture.
  r = ZeRunConverter("info " + ZeQuote(out) + " --json");
  ASSERT_EQ(r.status, 0) << r.output;
  json info = json::parse(r.output.substr(r.output.find('{')), nullptr, false);
  ASSERT_FALSE(info.is_discarded()) << r.output;
  const json& stream = info["streams"][0];
  EXPECT_EQ(stream.value("width", 0), c.width);
  int num = 1, den = 1;
  if (sscanf(c.sampleAspect, "%d:%d", &num, &den) != 2) num = den = 1;
  EXPECT_EQ(stream.value("display_width", 0), c.width * num / den);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ConverterPixelAspect,
    ::testing::Values(
        AspectCase{"pal_mp4", &kPal43, "mp4-h264-aac", ".mp4", "", 720, 576, "16:15", "4:3"},
        AspectCase{"pal_mkv", &kPal43, "mkv-h264-aac", ".mkv", "", 720, 576, "16:15", "4:3"},
        AspectCase{"pal_ts", &kPal43, "ts-h264-aac", ".ts", "", 720, 576, "16:15", "4:3"},
        AspectCase{"pal_mpg", &kPal43, "mpg-mpeg2-mp2", ".mpg", "", 720, 576, "16:15", "4:3"},
        AspectCase{"ntsc_mp4", &kNtsc169, "mp4-h264-aac", ".mp4", "", 720, 480, "32:27", "16:9"},
        AspectCase{"square_mp4", &kSquare, "mp4-h264-aac", ".mp4", "", 640, 480, "N/A", "N/A"},
        // AVI has no pixel aspect its players read.
        AspectCase{"pal_avi", &kPal43, "avi-xvid-mp3", ".avi", "", 768, 576, "1:1", "4:3"},
        AspectCase{"pal_dpg", &kPal43, "dpg", ".dpg", "", 256, 192, "1:1", "4:3"},
        AspectCase{"pal_asked_size", &kPal43, "mp4-h264-aac", ".mp4", "--size 640x480", 640, 480, "N/A",
                   "N/A"},
        AspectCase{"pal_turned_mp4", nullptr, "mp4-h264-aac", ".mp4", "", 576, 720, "15:16", "3:4"}));

}  // namespace
