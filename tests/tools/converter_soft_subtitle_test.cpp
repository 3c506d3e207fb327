// Subtitle tracks kept as tracks: each container's codec, the styles of an
// ASS track, event times on the output's timeline (cuts included), and the
// containers that carry none.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/dvd_subtitles.h"
#include "support/case_name.h"
#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

const char kAss[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,-1,0,0,0,100,100,0,0,"
    "1,2,0,2,10,10,10,1\n"
    "Style: Top,DejaVu Serif,18,&H0000FF00,&H00FFFFFF,&H00000000,&H80000000,0,-1,0,0,100,100,0,0,"
    "1,2,0,8,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.50,0:00:01.70,Default,,0,0,0,,Bold bottom line\n"
    "Dialogue: 0,0:00:02.00,0:00:03.25,Top,,0,0,0,,Italic top line\n"
    "Dialogue: 0,0:00:03.50,0:00:04.40,Default,,0,0,0,,{\\pos(160,120)\\c&H00FF00&}Green here\n";

const char kSrt[] =
    "1\n00:00:00,600 --> 00:00:01,800\n<i>First</i> line\n\n"
    "2\n00:00:02,100 --> 00:00:03,300\nSecond line\n\n";

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Five seconds of pictures from 0 (no sound, whose encoder delay would move
// the origin) with an ASS track marked default and a SubRip track. Tests
// run side by side: each makes its own, named after it.
std::string textClip(const std::string& name) {
  std::string ass = ZeTestOutputPath(name + "_styled.ass"), srt = ZeTestOutputPath(name + "_plain.srt");
  writeText(ass, kAss);
  writeText(srt, kSrt);
  return ZeMakeFixture(name + "_text_source.mkv", "-f lavfi -i testsrc=size=320x240:rate=25:duration=5 -i " +
                                            ZeQuote(ass) + " -i " + ZeQuote(srt) +
                                            " -map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast "
                                            "-c:s:0 ass -c:s:1 srt -disposition:s:0 default "
                                            "-disposition:s:1 0");
}

std::string dvdClip(const std::string& name) {
  std::string base = ZeTestOutputPath(name + "_dvd_subs");
  EXPECT_TRUE(ZeWriteVobSub(base, {{0.5, 1.5}, {2.0, 4.0}}));
  return ZeMakeFixture(name + "_dvd_source.mkv", "-f lavfi -i testsrc=size=720x480:rate=25:duration=5 -i " +
                                           ZeQuote(base + ".idx") +
                                           " -map 0:v -map 1:s -c:v mpeg2video -q:v 2 -c:s copy");
}

std::string clipFor(const std::string& name, bool dvd) { return dvd ? dvdClip(name) : textClip(name); }

struct SoftCase {
  const char* name;
  bool dvd;             // from the DVD bitmaps, else from the text clip
  const char* options;  // beyond convert IN OUT
  const char* output;
  const char* codec;    // of the output's subtitle track
  std::vector<ZeSubtitleEvent> events;
  const char* readBack;  // in the track as FFmpeg reads it out as ASS
};

class ConverterSoftSubtitles : public ::testing::TestWithParam<SoftCase> {};

TEST_P(ConverterSoftSubtitles, KeepTheTrackWithItsTimes) {
  const SoftCase& c = GetParam();
  std::string output = ZeTestOutputPath(std::string("soft_") + c.name + c.output);
  remove(output.c_str());
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(clipFor(std::string("soft_") + c.name, c.dvd)) + " " +
                              ZeQuote(output) + " " + c.options + " --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("note:"), std::string::npos) << r.output;
  ZeExpectSubtitleTrack(output, c.codec, c.events);
  if (c.readBack) {
    std::string ass = ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(output) + " -map 0:s:0 -f ass -");
    EXPECT_NE(ass.find(c.readBack), std::string::npos) << ass;
  }
}

const std::vector<ZeSubtitleEvent> kAssEvents = {{0.5, 1.2}, {2.0, 1.25}, {3.5, 0.9}};
const std::vector<ZeSubtitleEvent> kSrtEvents = {{0.6, 1.2}, {2.1, 1.2}};

INSTANTIATE_TEST_SUITE_P(
    Containers, ConverterSoftSubtitles,
    ::testing::Values(
        // The default-marked ASS track with its styles in the track's header.
        SoftCase{"ass", false, "", ".mkv", "ass", kAssEvents, "Style: Top,DejaVu Serif,18,&H0000FF00"},
        SoftCase{"srt", false, "--subtitle-stream 1", ".mkv", "subrip", kSrtEvents, "{\\i1}First{\\i0} line"},
        SoftCase{"mp4", false, "", ".mp4", "mov_text", kAssEvents, "Italic top line"},
        // Copied pictures take the track beside them as well.
        SoftCase{"copy_video", false, "--copy-video", ".mkv", "ass", kAssEvents, "Style: Top,DejaVu Serif,18"},
        // A subpicture's stop counts 1024/90000 s: 1 s is 88 of them, 2 s 176.
        SoftCase{"dvd", true, "", ".mkv", "dvd_subtitle", {{0.5, 1.0012}, {2.0, 2.0025}}, nullptr},
        // A cut from 1.5 s for 2.5 s: times count from the cut, the first
        // event is clipped to the start, the last ends with the output.
        SoftCase{"cut", false, "--start 1.5 --duration 2.5", ".mkv", "ass", {{0, 0.2}, {0.5, 1.25}, {2.0, 0.5}},
                 "Green here"}),
    ZeNameOfCase());

// A container without subtitle tracks, or the user's choice, gives none; the
// first with a note on standard error, and both convert.
TEST(ConverterSoftSubtitles, NoTrackWhereNoneCanGo) {
  const struct {
    const char* name;
    bool dvd;
    const char* options;
    const char* output;
    bool note;
  } cases[] = {{"avi", false, "", ".avi", true},
               {"mp4_bitmaps", true, "", ".mp4", true},
               {"none", false, "--subtitles none", ".mkv", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output = ZeTestOutputPath(std::string("soft_") + c.name + c.output);
    remove(output.c_str());
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(clipFor(std::string("soft_") + c.name, c.dvd)) + " " +
                                ZeQuote(output) + " " + c.options + " --progress none");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ZeCodecOf(output, "s"), "");
    EXPECT_EQ(r.output.find("note: the subtitles are left out") != std::string::npos, c.note) << r.output;
  }
}

TEST(ConverterSoftSubtitles, UnknownModeIsRefused) {
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(textClip("soft_refused")) + " " +
                              ZeQuote(ZeTestOutputPath("soft_refused.mkv")) + " --subtitles sideways");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("--subtitles is one of soft, burn, none"), std::string::npos) << r.output;
}

}  // namespace
