// Subtitle files given with --subtitle-file: kept as a track or burnt in,
// read in their own character set, timed from the film's first picture,
// taking the place of the input's tracks, and damaged ones converted as far
// as they are sound or refused clearly.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

const int kWidth = 320, kHeight = 240;

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

const char kGrey[] = "-f lavfi -i color=c=gray:size=320x240:rate=25:duration=4 ";

// Four seconds of grey pictures from 0 with an SRT track of its own, to show
// that the file takes its place.
std::string clipWithOwnTrack(const std::string& name) {
  std::string own = ZeTestOutputPath(name + "_own.srt");
  writeBytes(own, "1\n00:00:00,500 --> 00:00:03,000\nThe input's own line\n\n");
  return ZeMakeFixture(name + ".mkv", kGrey + std::string("-i ") + ZeQuote(own) +
                                          " -map 0 -map 1 -c:v libx264 -preset ultrafast -c:s srt");
}

ZeCliRun convert(const std::string& input, const std::string& output, const std::string& options) {
  remove(output.c_str());
  return ZeRunConverter("convert " + ZeQuote(input) + " " + ZeQuote(output) + " " + options + " --progress none");
}

// The output's subtitle track as FFmpeg reads it out: SubRip as SubRip (its
// markup kept), ASS as it is (styles header and events), mov_text as ASS.
std::string trackText(const std::string& output, const std::string& codec) {
  const char* form = codec == "subrip" ? "-f srt -" : codec == "ass" ? "-c:s copy -f ass -" : "-f ass -";
  return ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(output) + " -map 0:s:0 " + form);
}

enum class Utf16 { LittleWithMark, Little, Big };

std::string utf16(const std::u16string& text, Utf16 form) {
  std::string bytes = form == Utf16::LittleWithMark ? "\xFF\xFE" : "";
  for (char16_t c : text) {
    char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
    bytes += form == Utf16::Big ? high : low;
    bytes += form == Utf16::Big ? low : high;
  }
  return bytes;
}

const char16_t kUtf16Srt[] = u"1\n00:00:01,000 --> 00:00:02,000\n\u00e9t\u00e9 \u652c \u4e00\n\n";

const char kSrt[] =
    "1\n00:00:00,600 --> 00:00:01,800\n<i>First</i> line\n\n"
    "2\n00:00:02,100 --> 00:00:03,300\nSecond line\n\n";

const char kAss[] =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
    "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
    "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Sign,DejaVu Serif,30,&H0000FF00,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,0,8,"
    "10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.50,Sign,,0,0,0,,Signed line\n";

struct TrackCase {
  const char* name;
  const char* extension;
  std::string bytes;
  const char* options;
  const char* output;
  const char* codec;
  std::vector<ZeSubtitleEvent> events;  // after the first picture
  std::vector<std::string> texts;       // in the track as trackText reads it
  const char* note;                     // on standard error; null: no note at all
};

void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

class ConverterSubtitleFileTracks : public ::testing::TestWithParam<TrackCase> {};

TEST_P(ConverterSubtitleFileTracks, BecomeTheOutputsTrack) {
  const TrackCase& c = GetParam();
  std::string stem = std::string("file_") + c.name;
  std::string file = ZeTestOutputPath(stem + c.extension), output = ZeTestOutputPath(stem + "_out" + c.output);
  writeBytes(file, c.bytes);
  ZeCliRun r = convert(clipWithOwnTrack(stem + "_clip"), output, "--subtitle-file " + ZeQuote(file) + " " + c.options);
  ASSERT_EQ(r.status, 0) << r.output;
  if (c.note) {
    EXPECT_NE(r.output.find(c.note), std::string::npos) << r.output;
  } else {
    EXPECT_EQ(r.output.find("note:"), std::string::npos) << r.output;
  }
  ZeExpectSubtitleTrack(output, c.codec, c.events);
  std::string text = trackText(output, c.codec);
  for (const std::string& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  EXPECT_EQ(text.find("The input's own line"), std::string::npos) << text;
}

const std::vector<ZeSubtitleEvent> kSrtEvents = {{0.6, 1.2}, {2.1, 1.2}};
const std::string kOneLine = "1\n00:00:01,000 --> 00:00:02,000\n";
const char kOverlapping[] =
    "1\n00:00:01,000 --> 00:00:03,000\nLong one\n\n2\n00:00:01,500 --> 00:00:02,000\nInside\n\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ConverterSubtitleFileTracks,
    ::testing::Values(
        TrackCase{"srt", ".srt", kSrt, "", ".mkv", "subrip", kSrtEvents, {"<i>First</i> line", "Second line"}, nullptr},
        // Copied pictures take the file's track beside them as well.
        TrackCase{"copy_video", ".srt", kSrt, "--copy-video", ".mkv", "subrip", kSrtEvents, {"Second line"}, nullptr},
        TrackCase{"srt_mp4", ".srt", kSrt, "", ".mp4", "mov_text", kSrtEvents, {"First", "Second line"}, nullptr},
        TrackCase{"ass", ".ass", kAss, "", ".mkv", "ass", {{1.0, 1.5}},
                  {"Style: Sign,DejaVu Serif,30,&H0000FF00", "Sign,,0,0,0,,Signed line"}, nullptr},
        TrackCase{"vtt", ".vtt", "WEBVTT\n\n00:00:01.200 --> 00:00:02.400\nWeb line\n\n", "", ".mkv", "subrip",
                  {{1.2, 1.2}}, {"Web line"}, nullptr},
        // Western files that are not UTF-8 are mostly CP1252.
        TrackCase{"cp1252", ".srt", kOneLine + "Caf\xE9 cr\xE8me \x80 \x93na\xEFve\x94\n\n", "", ".mkv", "subrip",
                  {{1.0, 1.0}}, {"Café crème € “naïve”"}, nullptr},
        TrackCase{"utf16", ".srt", utf16(kUtf16Srt, Utf16::LittleWithMark), "", ".mkv", "subrip", {{1.0, 1.0}},
                  {"été 攬 一"}, nullptr},
        // Without a mark UTF-16 still shows: subtitle text is mostly ASCII,
        // a zero byte in every such pair.
        TrackCase{"utf16le_unmarked", ".srt", utf16(kUtf16Srt, Utf16::Little), "", ".mkv", "subrip", {{1.0, 1.0}},
                  {"été 攬 一"}, nullptr},
        TrackCase{"utf16be_unmarked", ".srt", utf16(kUtf16Srt, Utf16::Big), "", ".mkv", "subrip", {{1.0, 1.0}},
                  {"été 攬 一"}, nullptr},
        // Detected, these bytes would be CP1252's "¤ et ½".
        TrackCase{"latin9", ".srt", kOneLine + "\xA4 et \xBD\n\n", "--subtitle-charset ISO-8859-15", ".mkv",
                  "subrip", {{1.0, 1.0}}, {"€ et œ"}, nullptr},
        TrackCase{"invalid_bytes", ".srt", kOneLine + "caf\xE9 ok\n\n", "--subtitle-charset UTF-8", ".mkv",
                  "subrip", {{1.0, 1.0}}, {"caf\xEF\xBF\xBD ok"}, "1 byte(s) that are not valid UTF-8"},
        // Overlapping lines are both kept: MP4, one sample at a time, shows
        // them together while they overlap. One that ends before it starts
        // is shown for two seconds.
        TrackCase{"overlap", ".srt", kOverlapping, "", ".mkv", "subrip", {{1.0, 2.0}, {1.5, 0.5}},
                  {"Long one", "Inside"}, nullptr},
        TrackCase{"overlap_mp4", ".srt", kOverlapping, "", ".mp4", "mov_text", {{1.0, 0.5}, {1.5, 0.5}, {2.0, 1.0}},
                  {"0:00:01.50,0:00:02.00,Default,,0,0,0,,Long one\\NInside",
                   "0:00:02.00,0:00:03.00,Default,,0,0,0,,Long one"},
                  nullptr},
        TrackCase{"backwards", ".srt", "1\n00:00:01,500 --> 00:00:01,100\nBackwards\n\n", "", ".mkv", "subrip",
                  {{1.5, 2.0}}, {"Backwards"}, "1 line(s) that end before they start"},
        // A header that is no header: the events are still read.
        TrackCase{"damaged_ass", ".ass",
                  "[Script Info]\nPlayResY: lots\n[V4+ Styles]\nFormat: Name\nStyle: ,,,\n\n[Events]\n"
                  "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                  "Dialogue: 0,0:00:01.00,0:00:02.00,Nowhere,,0,0,0,,Still here\n",
                  "", ".mkv", "ass", {{1.0, 1.0}}, {"Still here"}, nullptr}),
    [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

// Pictures black up to the 25th of the film and white from it, so that the
// picture a line starts on shows where the film's second 1 is.
std::string flipArgs(const std::string& more) {
  return "-f lavfi -i \"color=c=black:size=320x240:rate=25:duration=3,geq=lum='if(gte(N,25),235,16)':cb=128:"
         "cr=128\" " + more;
}

// Each picture's mean brightness as a byte, in order.
std::vector<int> brightness(const std::string& video) {
  std::string raw = ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(video) +
                                 " -vsync passthrough -vf scale=1:1,format=gray -f rawvideo -");
  std::vector<int> values;
  for (char c : raw) values.push_back(static_cast<uint8_t>(c));
  return values;
}

struct TimingCase {
  const char* name;
  const char* input;     // extension
  const char* encoding;  // fixture arguments after the pictures
  const char* options;
  const char* output;
  double start;  // of the line at 1 s, after the output's first picture
  bool exact;    // else within a picture of start: the film's own clocks fall between pictures
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class ConverterSubtitleFileTiming : public ::testing::TestWithParam<TimingCase> {};

// The file's times count from the first picture the film shows, whatever
// its clock starts at, and a cut moves them as it moves the pictures: the
// line starts on the output's first white picture.
TEST_P(ConverterSubtitleFileTiming, LinesMeetTheirPictures) {
  const TimingCase& c = GetParam();
  std::string stem = std::string("file_timing_") + c.name;
  std::string input = ZeMakeFixture(stem + c.input, flipArgs(c.encoding));
  std::string file = ZeTestOutputPath(stem + ".srt"), output = ZeTestOutputPath(stem + "_out" + c.output);
  writeBytes(file, kOneLine + "At one\n\n");
  ZeCliRun r = convert(input, output, "--subtitle-file " + ZeQuote(file) + " " + c.options);
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<ZeSubtitleEvent> events = ZeSubtitleEvents(output);
  ASSERT_EQ(events.size(), 1u) << ZeRunCommand("ffprobe -v error -show_packets " + ZeQuote(output));
  EXPECT_NEAR(events[0].start, c.start, c.exact ? 0.0011 : 0.041);
  EXPECT_NEAR(events[0].duration, 1.0, 0.0011);
  std::vector<int> pictures = brightness(output);
  size_t white = 0;
  while (white < pictures.size() && pictures[white] < 128) ++white;
  ASSERT_LT(white, pictures.size());
  EXPECT_NEAR(events[0].start, white * 0.04, 0.0011) << "the line starts on the film's second 1";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ConverterSubtitleFileTiming,
    ::testing::Values(
        // A transport stream's clock starts at 1.4 s, its pictures a little
        // after its sound; a program stream's at about 0.5 s.
        TimingCase{"ts_mp4", ".ts", "-f lavfi -i sine -t 3 -c:v libx264 -c:a mp2", "", ".mp4", 1.0, true},
        TimingCase{"ts_mkv", ".ts", "-f lavfi -i sine -t 3 -c:v libx264 -c:a mp2", "", ".mkv", 1.0, true},
        TimingCase{"mpg_mkv", ".mpg", "-f lavfi -i sine -t 3 -c:v mpeg2video -q:v 2 -c:a mp2", "", ".mkv", 1.0,
                   true},
        TimingCase{"mp4_mp4", ".mp4", "-f lavfi -i sine -t 3 -c:v libx264 -c:a aac", "", ".mp4", 1.0, true},
        // Sound half a second before the first picture: the output starts
        // with the sound, so the file's second 1 comes about 1.5 s in.
        TimingCase{"late_video", ".mkv", "-f lavfi -i sine -t 3 -c:v libx264 -c:a flac -vf setpts=PTS+0.5/TB",
                   "", ".mkv", 1.5, false},
        TimingCase{"cut", ".mkv", "-f lavfi -i sine -t 3 -c:v libx264 -c:a mp2 -output_ts_offset 10",
                   "--start 0.5", ".mp4", 0.5, false}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

// Burnt in: the pictures inside the line's time change where it is drawn,
// the pictures outside it do not change at all.
TEST(ConverterSubtitleFiles, BurntIntoThePicturesOfItsTime) {
  std::string file = ZeTestOutputPath("file_burn.srt");
  writeBytes(file, kOneLine + "Burnt line\n\n");
  std::string source = ZeMakeFixture("file_burn_clip.ts", kGrey + std::string("-c:v libx264"));
  std::string plain = ZeTestOutputPath("file_burn_plain.mp4"), burnt = ZeTestOutputPath("file_burn_out.mp4");
  ZeCliRun r = convert(source, plain, "");
  ASSERT_EQ(r.status, 0) << r.output;
  r = convert(source, burnt, "--subtitle-file " + ZeQuote(file) + " --burn-subtitles");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ZeCodecOf(burnt, "s"), "");
  auto frames = [](const std::string& video) {
    return ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(video) +
                        " -vsync passthrough -f rawvideo -pix_fmt gray -");
  };
  std::string a = frames(plain), b = frames(burnt);
  const size_t picture = size_t(kWidth) * kHeight;
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), 60 * picture);
  // Pixels far from the plain picture's, in rows from..to of picture n.
  auto changed = [&](int n, int fromRow, int toRow) {
    int count = 0;
    for (size_t i = n * picture + size_t(fromRow) * kWidth; i < n * picture + size_t(toRow) * kWidth; ++i)
      count += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))) > 48;
    return count;
  };
  for (int n : {25, 37, 49}) {
    SCOPED_TRACE(n);
    EXPECT_GT(changed(n, kHeight * 2 / 3, kHeight), 200);
    EXPECT_EQ(changed(n, 0, kHeight / 2), 0);
  }
  for (int n : {10, 24, 50, 70}) EXPECT_EQ(changed(n, 0, kHeight), 0) << n;
}

// Requests and files that cannot give a track end the run with the reason
// and no output.
TEST(ConverterSubtitleFiles, UnusableFilesAreRefusedAndNothingIsWritten) {
  std::string garbage = ZeTestOutputPath("file_garbage.srt");
  const char noise[] = "\x00\x01\x02\x03\xFF\xFE\x00\x00 not subtitles";
  writeBytes(garbage, std::string(noise, sizeof noise - 1));
  std::string text = ZeTestOutputPath("file_plain.txt");
  writeBytes(text, kSrt);
  std::string good = ZeTestOutputPath("file_good.srt");
  writeBytes(good, kSrt);
  std::string empty = ZeTestOutputPath("file_no_lines.ass");
  writeBytes(empty, std::string(kAss).substr(0, std::string(kAss).find("Dialogue:")));
  const struct {
    const char* name;
    std::string options;
    int status;
    const char* reason;
  } cases[] = {
      {"charset", "--subtitle-file " + ZeQuote(good) + " --subtitle-charset NO-SUCH-SET", 2,
       "unknown character set 'NO-SUCH-SET'"},
      {"missing", "--subtitle-file " + ZeQuote(ZeTestOutputPath("file_missing.srt")), 1,
       "cannot read it: no such file or directory"},
      {"extension", "--subtitle-file " + ZeQuote(text), 2, "a subtitle file is .srt, .ass, .ssa or .vtt"},
      {"garbage", "--subtitle-file " + ZeQuote(garbage), 1, "holds no subtitles that can be read"},
      {"no_lines", "--subtitle-file " + ZeQuote(empty), 1, "holds no subtitle lines"},
      {"none", "--subtitle-file " + ZeQuote(good) + " --subtitles none", 2, "does not go with --subtitles none"},
      {"stream", "--subtitle-file " + ZeQuote(good) + " --subtitle-stream 0", 2, "which --subtitle-file replaces"},
  };
  std::string source = clipWithOwnTrack("file_refused_clip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output = ZeTestOutputPath(std::string("file_refused_") + c.name + ".mkv");
    ZeCliRun r = convert(source, output, c.options);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    EXPECT_FALSE(exists(output));
  }
}

}  // namespace
