// The converter end to end: the real program on real files, its outputs read
// back by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "converter_cli.h"
#include "support/case_name.h"
#include "support/test_paths.h"

using nlohmann::json;

namespace {

std::string program() { return ZeConverterProgram(); }
std::string quote(const std::string& s) { return ZeQuote(s); }
using CliRun = ZeCliRun;
CliRun cli(const std::string& args) { return ZeRunConverter(args); }
json probe(const std::string& path) { return ZeProbe(path); }
// The result is null when there is no such stream, which the tests assert against before they read
// from it. They also keep the probed json in a named variable for as long as they use the pointer.
const json* streamOf(const json& p, const std::string& type) { return ZeStreamOf(p, type); }
double num(const json& s, const char* key) { return ZeProbeNumber(s, key); }

// ffprobe gives the rate as a fraction in text: "30000/1001" is split at the slash and divided,
// giving 29.97. A stream without the key counts as "0/1", a rate of 0.
double rate(const json& s) {
  std::string r = s.value("r_frame_rate", "0/1");
  return std::stod(r.substr(0, r.find('/'))) / std::stod(r.substr(r.find('/') + 1));
}

// Writes path with the ffmpeg CLI from its input and encoding arguments.
bool makeClip(const std::string& path, const std::string& arguments) {
  int status = 0;
  // The output path goes last, as ffmpeg expects; -y replaces a clip left by an earlier run, and
  // -nostdin keeps ffmpeg from reading the terminal the tests run in.
  ZeRunCommand("ffmpeg -nostdin -v error -y " + arguments + " " + quote(path), &status);
  return status == 0;
}

// True for a folder as well as a file; a path that cannot be reached, such as one inside a folder
// that does not exist, counts as not there.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The rate is held twice: outRate is the text given to --frame-rate and put in the file and case
// names, outFps the number the output is measured against. "29.97" really comes out as 30000/1001
// = 29.97003, so the comparison needs its tolerance of 0.01.
struct RateCase {
  const char* source;
  double sourceSeconds;
  const char* outRate;
  double outFps;
};

class ConverterRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ConverterRates, ConstantRateVideoInStepWithAudio) {
  const RateCase& c = GetParam();
  std::string out = ZeTestOutputPath(std::string("rate_") + c.outRate + "_" + c.source);
  CliRun r = cli("convert " + quote(ZeTestDataPath(c.source)) + " " + quote(out) +
              " --profile mp4-h264-aac --frame-rate " + c.outRate + " --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  json p = probe(out);
  const json* v = streamOf(p, "video");
  const json* a = streamOf(p, "audio");
  ASSERT_TRUE(v && a) << p.dump();
  // A count of the frames actually read, so the lengths below do not rest on a duration the
  // container claims.
  double frames = num(*v, "nb_read_frames");
  double fps = rate(*v);
  EXPECT_NEAR(fps, c.outFps, 0.01);
  double videoSeconds = frames / fps;
  // A length that is no whole number of output pictures cannot be met exactly: 2.002 s at 25 is 50
  // pictures, 2.0 s. The 1e-6 keeps floating-point rounding from failing a difference of exactly
  // one picture.
  EXPECT_NEAR(videoSeconds, c.sourceSeconds, 1.0 / fps + 1e-6) << "video length within one frame";
  // 2.002 s at 25 is 50.05, so 50 pictures are expected; 2.0 s at 29.97 is 59.94, so 60. One more
  // or less is accepted.
  EXPECT_NEAR(frames, std::round(c.sourceSeconds * c.outFps), 1.0);
  // An AAC frame holds 1024 samples for each channel, so frames times 1024 over the sample rate is
  // the length in seconds. The tolerance is two such frames, 0.043 s at 48 kHz, since the encoder
  // adds priming samples and fills up its last frame.
  double audioSeconds = num(*a, "nb_read_frames") * 1024.0 / num(*a, "sample_rate");
  EXPECT_NEAR(audioSeconds, videoSeconds, 2048.0 / num(*a, "sample_rate"))
      << "audio and video end together";
}

// The lengths follow from whole pictures: 48 of 1001/24000 s and 60 of 1001/30000 s both last
// 2.002 s, 50 of 1/25 s last 2.0 s. A new source needs its exact length here, as the checks allow
// only one picture of difference.
INSTANTIATE_TEST_SUITE_P(
    SourcesAndOutputs, ConverterRates,
    ::testing::Values(RateCase{"converter_rate_24000_1001.mp4", 2.002, "25", 25.0},
                      RateCase{"converter_rate_24000_1001.mp4", 2.002, "29.97", 29.97},
                      RateCase{"converter_rate_25.mp4", 2.0, "25", 25.0},
                      RateCase{"converter_rate_25.mp4", 2.0, "29.97", 29.97},
                      RateCase{"converter_rate_30000_1001.mp4", 2.002, "25", 25.0},
                      RateCase{"converter_rate_30000_1001.mp4", 2.002, "29.97", 29.97}),
    [](const ::testing::TestParamInfo<RateCase>& info) {
      // GoogleTest takes only letters, digits and underscores in a case name, and each name once.
      // The extension is cut off at the first dot, the rate "29.97" brings in another dot, and
      // source and rate together keep the names apart.
      std::string source = info.param.source;
      source = source.substr(0, source.find('.'));
      return ZeCaseName(source + "_to_" + info.param.outRate);
    });

// At the source's own rate every picture comes out once: none dropped at the
// end, where the times of 1001/30000 s pictures do not fall on whole units.
TEST(Converter, SameRateOutputKeepsEveryPictureOf2997Source) {
  std::string source = ZeTestDataPath("converter_rate_30000_1001.mp4");
  json sourceProbe = probe(source);
  const json* in = streamOf(sourceProbe, "video");
  ASSERT_TRUE(in);
  double pictures = num(*in, "nb_read_frames");
  // Checked first, so that a changed fixture stops the test here and is not mistaken for a
  // converter that drops pictures.
  ASSERT_EQ(pictures, 60) << "the fixture: 2 s of 30000/1001 pictures";
  std::string out = ZeTestOutputPath("same_rate_30000_1001.mp4");
  CliRun r = cli("convert " + quote(source) + " " + quote(out) +
                 " --profile mp4-h264-aac --frame-rate 29.97 --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  json p = probe(out);
  const json* v = streamOf(p, "video");
  ASSERT_TRUE(v);
  // Compared as text because the exact fraction matters: 2997/100 would pass a numeric check with
  // a tolerance, yet drift slowly from the source's clock.
  EXPECT_EQ(v->value("r_frame_rate", ""), "30000/1001");
  EXPECT_EQ(num(*v, "nb_read_frames"), pictures);
}

// Grey thumbnails of pictures, for telling which source picture came out.
std::vector<unsigned char> greyPictures(const std::string& path, const std::string& select) {
  // Tests run in parallel: each set of pictures gets a file of its own.
  std::string raw = ZeTestOutputPath("grey_" + std::to_string(std::hash<std::string>()(path + select)) + ".raw");
  int status = 0;
  // The select text is put straight in front of scale, so it must end with a comma. Each picture
  // becomes 40 x 30 grey bytes, 1200 in all, one after another with no header; passthrough stops
  // ffmpeg from repeating or dropping the chosen pictures to keep a constant rate.
  ZeRunCommand("ffmpeg -v error -y -i " + quote(path) + " -vf \"" + select +
                   "scale=40x30,format=gray\" -fps_mode passthrough -f rawvideo " + quote(raw),
               &status);
  // Stream buffer iterators read the bytes unformatted, so values that happen to be white space
  // characters are kept and the offsets of 1200 stay right.
  std::ifstream in(raw, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Mean absolute difference per pixel, from 0 for equal thumbnails to 255. Both pointers must have
// 1200 bytes after them, so callers check the sizes first.
double difference(const unsigned char* a, const unsigned char* b) {
  double sum = 0;
  for (int i = 0; i < 40 * 30; ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / (40 * 30);
}

// The start is chosen to fall on a picture: 0.52 s x 25 is exactly 13, and one second at 25 gives
// the 25 pictures expected. A cut made at a key frame instead would show up in the first picture.
TEST(Converter, StartAndDurationCutToTheFrame) {
  std::string source = ZeTestDataPath("converter_rate_25.mp4");
  std::string out = ZeTestOutputPath("cut.mp4");
  CliRun r = cli("convert " + quote(source) + " " + quote(out) +
              " --profile mp4-h264-aac --frame-rate 25 --start 0.52 --duration 1 --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  json p = probe(out);
  const json* v = streamOf(p, "video");
  ASSERT_TRUE(v);
  EXPECT_EQ(num(*v, "nb_read_frames"), 25);
  // The first picture written is source picture 13 (0.52 s), not a neighbour.
  std::vector<unsigned char> first = greyPictures(out, "select=eq(n\\,0),");
  // Pictures 12, 13 and 14 lie one after another, at offsets 0, 1200 and 2400. The backslash that
  // reaches ffmpeg makes the comma part of the expression; a bare one would end the filter.
  std::vector<unsigned char> src = greyPictures(source, "select=between(n\\,12\\,14),");
  ASSERT_EQ(first.size(), 1200u);
  ASSERT_EQ(src.size(), 3600u);
  double d12 = difference(first.data(), src.data());
  double d13 = difference(first.data(), src.data() + 1200);
  double d14 = difference(first.data(), src.data() + 2400);
  // The output has been encoded again, so no thumbnail matches exactly. Being nearer to 13 than to
  // both neighbours decides it, without a threshold that depends on the encoder's quality.
  EXPECT_LT(d13, d12);
  EXPECT_LT(d13, d14);
}

// The built-in profile is saved, shown to check its name, and then used for one conversion by name
// and one by file. The outputs' stream properties are compared, not their bytes.
TEST(Converter, SavedProfileBlobGivesTheSameOutput) {
  std::string blob = ZeTestOutputPath("dvd.profile");
  CliRun save = cli("profile save dvd-pal " + quote(blob));
  ASSERT_EQ(save.status, 0) << save.output;
  CliRun show = cli("profile show " + quote(blob) + " --json");
  ASSERT_EQ(show.status, 0) << show.output;
  // Parsing starts at the first brace, so text printed ahead of the JSON does not matter.
  json shown = json::parse(show.output.substr(show.output.find('{')), nullptr, false);
  EXPECT_EQ(shown.value("name", ""), "dvd-pal");

  std::string source = ZeTestDataPath("converter_rate_30000_1001.mp4");
  std::string byName = ZeTestOutputPath("by_name.mpg");
  std::string byBlob = ZeTestOutputPath("by_blob.mpg");
  ASSERT_EQ(cli("convert " + quote(source) + " " + quote(byName) + " --profile dvd-pal --progress none").status, 0);
  ASSERT_EQ(cli("convert " + quote(source) + " " + quote(byBlob) + " --profile-blob " + quote(blob) +
                " --progress none").status, 0);
  json a = probe(byName), b = probe(byBlob);
  for (const char* type : {"video", "audio"}) {
    const json* sa = streamOf(a, type);
    const json* sb = streamOf(b, type);
    ASSERT_TRUE(sa && sb) << type;
    for (const char* key : {"codec_name", "width", "height", "r_frame_rate", "sample_rate", "channels",
                            "nb_read_frames"}) {
      // A key the stream does not have, such as width for audio, reads as null on both sides and
      // compares equal, so one list of keys serves both types.
      EXPECT_EQ(sa->value(key, json()), sb->value(key, json())) << type << " " << key;
    }
  }
  // Equal outputs could still both be wrong, so one of them is also held against what PAL DVD
  // video is: MPEG-2 at 720x576.
  const json* v = streamOf(a, "video");
  EXPECT_EQ(v->value("codec_name", ""), "mpeg2video");
  EXPECT_EQ(v->value("width", 0), 720);
  EXPECT_EQ(v->value("height", 0), 576);
}

TEST(Converter, SourceWithoutAudioGetsASilentTrack) {
  std::string out = ZeTestOutputPath("silent.mp4");
  CliRun r = cli("convert " + quote(ZeTestDataPath("converter_video_only.mkv")) + " " + quote(out) +
              " --profile mp4-h264-aac --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  json p = probe(out);
  const json* v = streamOf(p, "video");
  const json* a = streamOf(p, "audio");
  ASSERT_TRUE(v && a) << p.dump();
  double videoSeconds = num(*v, "nb_read_frames") / rate(*v);
  double audioSeconds = num(*a, "nb_read_frames") * 1024.0 / num(*a, "sample_rate");
  EXPECT_NEAR(videoSeconds, 2.0, 0.05);
  // The silence has to last as long as the pictures, give or take two AAC frames of 1024 samples.
  EXPECT_NEAR(audioSeconds, videoSeconds, 2048.0 / num(*a, "sample_rate"));
}

TEST(Converter, DpgOutputReadsBack) {
  std::string out = ZeTestOutputPath("demo.dpg");
  // A DVD-sized source is fitted inside the DS screen, keeping its shape.
  CliRun r = cli("convert " + quote(ZeTestDataPath("demo-sample.mkv")) + " " + quote(out) +
              " --profile dpg --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(out, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header fields read below end at byte 36, so this check keeps those reads inside the
  // vector.
  ASSERT_GT(bytes.size(), 48u);
  // Builds a little-endian number byte by byte, whatever the machine's own order: 00 7D 00 00
  // gives 0x7D00, 32000. Each byte is widened to unsigned before the shift, as a high byte shifted
  // by 24 would overflow a signed int.
  auto u32 = [&](size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DPG2");
  uint32_t frames = u32(4), videoOffset = u32(28), videoSize = u32(32);
  EXPECT_EQ(u32(12), 32000u) << "handhelds want 32 kHz";
  // The rate is stored in 256ths of a frame per second, so 15 is written as 3840.
  EXPECT_EQ(u32(8), 15u * 256) << "the profile's default 15 frames per second";
  EXPECT_EQ(frames, 60u) << "four seconds at 15 frames per second";
  std::string video = ZeTestOutputPath("demo.m1v");
  {
    std::ofstream v(video, std::ios::binary);
    // The video is cut out by the header's own offset and size, so that reading it back below
    // tests those two fields along with the pictures.
    v.write(reinterpret_cast<const char*>(bytes.data() + videoOffset), videoSize);
  }
  int status = 0;
  std::string count = ZeRunCommand("ffprobe -v error -f mpegvideo -count_frames -show_entries "
                                   "stream=nb_read_frames,width,height -of csv=p=0 " + quote(video), &status);
  // ffprobe prints width, height and count in its own order, not in the order asked for. A 3:2
  // shape such as 720x480 would be 170.67 high at 256 wide; 170 is the even number below. The
  // count must also agree with the header's.
  EXPECT_EQ(count, "256,170," + std::to_string(frames) + "\n");
}

TEST(Converter, ClearErrorsAndNoHalfWrittenFiles) {
  std::string source = quote(ZeTestDataPath("converter_rate_25.mp4"));
  // One failing command: its exit status, a piece of text its output must contain, and a path that
  // must not exist afterwards. An empty leftBehind skips that last check.
  struct Case {
    std::string args;
    int status;
    std::string message;
    std::string leftBehind;
  };
  // A folder that does not exist fails for every user, whereas one without write permission would
  // not stop tests run as root.
  std::string unwritable = "/nonexistent-folder/out.mp4";
  std::string audioOnly = quote(ZeTestDataPath("converter_audio_only.mp3"));
  // In this table status 2 goes with a command line that asks for something not on offer or leaves
  // something out, and status 1 with files that cannot be read, cannot be written or do not suit
  // the output.
  const Case cases[] = {
      {"convert " + source + " " + ZeTestOutputPath("x.mp4") + " --profile no-such", 2,
       "unknown profile 'no-such'; profiles: mp4-h264-aac", ""},
      {"convert /nonexistent.mp4 " + ZeTestOutputPath("y.mp4"), 1,
       "cannot read '/nonexistent.mp4': no such file or directory", ""},
      {"convert " + source + " " + unwritable, 1, "cannot write /nonexistent-folder/out.mp4", unwritable},
      {"convert " + audioOnly + " " + ZeTestOutputPath("z.mp4"), 1, "audio profiles: ", ""},
      {"convert " + source + " " + ZeTestOutputPath("w.mpg") + " --profile dvd-ntsc --size 640x360", 2,
       "allowed: 720x480, 704x480, 352x480", ZeTestOutputPath("w.mpg")},
      {"convert " + source + " " + ZeTestOutputPath("v.mp4") + " --frame-rate 31", 2,
       "--frame-rate 31 is not offered", ""},
      {"convert " + source, 2, "usage: duvizeziru convert", ""},
  };
  // The checks in this loop are EXPECTs, so one failing case does not hide the rest; each message
  // carries the arguments to tell which it was.
  for (const Case& c : cases) {
    CliRun r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    if (!c.leftBehind.empty()) {
      EXPECT_FALSE(exists(c.leftBehind)) << c.leftBehind;
    }
  }
}

TEST(Converter, AudioOnlyProfilesAndInfoJson) {
  std::string out = ZeTestOutputPath("tone.mp3");
  CliRun r = cli("convert " + quote(ZeTestDataPath("converter_audio_only.mp3")) + " " + quote(out) +
              " --profile mp3 --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  CliRun info = cli("info " + quote(out) + " --json");
  ASSERT_EQ(info.status, 0) << info.output;
  // With exceptions turned off, bad JSON gives a discarded value, which the next line reports
  // together with the output. The whole output is parsed here, so any extra text around the JSON
  // fails the test.
  json j = json::parse(info.output, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << info.output;
  for (const char* key : {"path", "size_bytes", "length_seconds", "description", "streams"}) {
    EXPECT_TRUE(j.contains(key)) << key;
  }
  ASSERT_EQ(j["streams"].size(), 1u);
  const json& s = j["streams"][0];
  EXPECT_EQ(s["type"], "audio");
  EXPECT_EQ(s["kind_index"], 0);
  EXPECT_EQ(s["sample_rate"], 44100);
  // MP3 comes in whole frames of 1152 samples, 0.026 s at 44.1 kHz, and encoders add padding, so
  // the length may differ a little from the source's.
  EXPECT_NEAR(j["length_seconds"].get<double>(), 2.04, 0.1);
}

// Subtitles burnt in change the picture only in the bottom band, and only
// while a subtitle shows (the demo sample's first one runs 0.5 s to 2.0 s).
TEST(Converter, BurntSubtitlesShowInTheBottomBand) {
  std::string sample = ZeTestDataPath("demo-sample.mkv");
  std::string plain = ZeTestOutputPath("plain.mp4");
  std::string burnt = ZeTestOutputPath("burnt.mp4");
  // The same conversion without subtitles is the baseline: both outputs go through the same
  // scaling and encoding, so what differs between them comes from the subtitles.
  ASSERT_EQ(cli("convert " + quote(sample) + " " + quote(plain) + " --size 720x480 --progress none").status, 0);
  CliRun r = cli("convert " + quote(sample) + " " + quote(burnt) +
                 " --size 720x480 --burn-subtitles --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  // Grey 40x30 thumbnails of the picture at 1 s (subtitle shown) and 3.9 s
  // (none shown): rows 25..29 are the bottom sixth of the picture.
  auto at = [&](const std::string& path, const char* frame) {
    return greyPictures(path, std::string("select=eq(n\\,") + frame + "),");
  };
  // Picture numbers stand for times here: at 29.97 pictures a second, number 30 is shown at 1.0 s
  // and number 116 at 3.87 s. Another source or output rate would need other numbers.
  std::vector<unsigned char> plain1 = at(plain, "30"), burnt1 = at(burnt, "30");
  std::vector<unsigned char> plain2 = at(plain, "116"), burnt2 = at(burnt, "116");
  ASSERT_EQ(plain1.size(), 1200u);
  ASSERT_EQ(burnt1.size(), 1200u);
  double band = 0, above = 0, later = 0;
  for (int i = 0; i < 1200; ++i) {
    double d = std::abs(int(plain1[i]) - int(burnt1[i]));
    (i / 40 >= 25 ? band : above) += d;
    later += std::abs(int(plain2[i]) - int(burnt2[i]));
  }
  // The sums are divided by their pixel counts: 5 rows of 40 make 200 in the band, 25 rows make
  // 1000 above it. The band must clearly change, while the other two means leave room for encoding
  // noise.
  EXPECT_GT(band / 200, 2.0) << "the subtitle shows in the bottom band";
  EXPECT_LT(above / 1000, 1.0) << "nothing else changes";
  EXPECT_LT(later / 1200, 1.0) << "no subtitle once it has ended";
}

// Ctrl-C finishes the output: the file is playable up to that point and the
// converter exits with 130.
TEST(Converter, InterruptFinishesAPlayableFile) {
  // A minute of film, so that the conversion is still running when the signal arrives.
  std::string source = ZeTestOutputPath("long_source.mkv");
  ASSERT_TRUE(makeClip(source, "-f lavfi -i testsrc=size=640x480:rate=25:duration=60 "
                               "-f lavfi -i sine=duration=60 -c:v mpeg2video -q:v 5 -c:a mp2"));
  int status = 0;
  std::string out = ZeTestOutputPath("interrupted.mkv");
  // The converter runs in the background so that the shell has its process id to signal. A shell
  // without job control starts such commands with SIGINT ignored, so the converter has to set its
  // handler even then. wait passes on its exit status, which is echoed because the group's own
  // status would be that of the echo.
  std::string command = "( " + program() + " convert " + quote(source) + " " + quote(out) +
                        " --profile mkv-h264-aac --progress none & pid=$!; " + ZeWaitUntilWriting(out) +
                        "kill -INT $pid; "
                        "wait $pid; echo \"exit=$?\" ) 2>&1";
  std::string output = ZeRunCommand(command, &status);
  EXPECT_NE(output.find("exit=130"), std::string::npos) << output;
  EXPECT_NE(output.find("interrupted"), std::string::npos) << output;
  json p = probe(out);
  const json* v = streamOf(p, "video");
  ASSERT_TRUE(v) << output;
  double frames = num(*v, "nb_read_frames");
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 60 * 25) << "stopped before the end";
  // It was written beside its name and renamed into place: nothing is left over.
  std::string dir = out.substr(0, out.find_last_of('/'));
  // The names looked for start with a dot, hence ls -a. grep -c prints 0 when nothing matches but
  // exits with 1, so the printed count is compared and the status is not.
  std::string leftovers = ZeRunCommand("ls -a " + quote(dir) + " | grep -c '^\\.interrupted\\.part-'", &status);
  EXPECT_EQ(leftovers, "0\n");
}

// A film converted to an audio profile gives its sound alone, whole; the
// pictures it does not need are not decoded.
TEST(Converter, FilmToAudioProfileKeepsTheWholeSound) {
  std::string out = ZeTestOutputPath("film.mp3");
  CliRun r = cli("convert " + quote(ZeTestDataPath("demo-sample.mkv")) + " " + quote(out) +
                 " --profile mp3 --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  json p = probe(out);
  // One stream in all: a video stream written beside the sound would fail here.
  ASSERT_EQ(p["streams"].size(), 1u) << p.dump();
  const json* a = streamOf(p, "audio");
  ASSERT_TRUE(a);
  EXPECT_NEAR(num(*a, "duration"), 4.0, 0.1);
}

// Mean luma of each picture of the first video stream, in order.
std::vector<double> lumaMeans(const std::string& path) {
  // signalstats tags each picture with its mean luma, and ffprobe prints one value a line. The
  // path becomes part of a filter graph, where colons, commas and brackets are syntax, so it must
  // not contain any.
  std::string out = ZeRunCommand("ffprobe -v error -f lavfi -i " + quote("movie=" + path + ",signalstats") +
                                 " -show_entries frame_tags=lavfi.signalstats.YAVG -of csv=p=0");
  std::vector<double> means;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) means.push_back(atof(line.c_str()));
  return means;
}

// Pictures of a flat luma that steps up by 4 each picture: which source
// picture an output picture shows is read from its brightness. The held
// picture shares the decoder's and goes to the encoder by reference; later
// decoding must not show through, in repeated pictures least of all.
TEST(Converter, HeldPicturesKeepTheirPixelsThroughRepeats) {
  const int sourcePictures = 50;
  std::string source = ZeTestOutputPath("luma_steps.mkv");
  // Fifty pictures run from luma 20 to 20 + 4 x 49 = 216, inside the 16 to 235 of video levels, so
  // no step is clipped. With -qp 0 x264 is lossless, so the steps reach the converter exact.
  ASSERT_TRUE(makeClip(source, "-f lavfi -i color=c=black:s=320x240:r=25:d=2 "
                               "-vf \"geq=lum='20+4*N':cb=128:cr=128\" -c:v libx264 -qp 0 "
                               "-pix_fmt yuv420p"));
  // The same size as the source, and a DVD picture, which the encoder fit
  // scales to: that picture, too, goes to the encoder by reference.
  struct Case {
    const char* profile;
    const char* rateText;
    const char* extension;
  };
  for (const Case& c : {Case{"mkv-h264-aac", "29.97", ".mkv"}, Case{"mkv-h264-aac", "60", ".mkv"},
                        Case{"dvd-ntsc", "29.97", ".mpg"}}) {
    SCOPED_TRACE(std::string(c.profile) + " at " + c.rateText);
    const double fps = atof(c.rateText);
    std::string out =
        ZeTestOutputPath(std::string("luma_steps_") + c.profile + "_" + c.rateText + c.extension);
    CliRun r = cli("convert " + quote(source) + " " + quote(out) + " --profile " + c.profile +
                   " --frame-rate " + c.rateText + " --quality highest --progress none -y");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<double> means = lumaMeans(out);
    // At 29.97 the 50 pictures become 59.94, less one and cut to a whole number 58; at 60 they
    // become 120, so at least 119.
    ASSERT_GE(means.size(), size_t(sourcePictures * fps / 25 - 1));
    std::vector<bool> seen(sourcePictures, false);
    for (size_t k = 0; k < means.size(); ++k) {
      // Picture k shows the source picture on screen at its time, or the
      // next one when that is due within half an output picture.
      int onScreen = static_cast<int>(k * 25 / fps);
      // Undoes the source's formula: luma 44 is (44 - 20) / 4 = picture 6. Rounding absorbs
      // encoding errors of just under 2 luma levels. At 29.97, output picture 7 falls at source
      // position 5.84, so 5 or 6 is accepted.
      int shown = static_cast<int>(std::lround((means[k] - 20) / 4));
      EXPECT_TRUE(shown == onScreen || shown == onScreen + 1)
          << "picture " << k << " shows source picture " << shown << ", luma " << means[k];
      // A luma outside the steps has already failed above; the range check keeps it from indexing
      // past the vector.
      if (shown >= 0 && shown < sourcePictures) seen[shown] = true;
    }
    // The output rates tried are all above 25, so there is room for every source picture and none
    // may be missing.
    for (int j = 0; j < sourcePictures; ++j) EXPECT_TRUE(seen[j]) << "source picture " << j;
  }
}

// An HD picture on a DVD picture: one scale to the DVD's shape, no bars at
// the sides (the old fit left one-pixel bars from rounding).
TEST(Converter, HdToDvdHasNoSideBars) {
  std::string source = ZeTestOutputPath("hd_grey.mp4");
  ASSERT_TRUE(makeClip(source, "-f lavfi -i color=c=gray:s=1920x1080:r=25:d=1 "
                               "-c:v libx264 -preset ultrafast"));
  std::string out = ZeTestOutputPath("hd_grey.mpg");
  CliRun r = cli("convert " + quote(source) + " " + quote(out) + " --profile dvd-ntsc --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  // cropdetect reports through the log, so it needs the info level and standard error in the pipe.
  // Its area grows as pictures come in, so the last line covers the film. With round=2 a one-pixel
  // bar on each side shows as a width of 718.
  std::string crop = ZeRunCommand("ffmpeg -nostdin -v info -i " + quote(out) +
                                  " -vf cropdetect=limit=24:round=2 -f null - 2>&1 | "
                                  "grep -o 'crop=[0-9:]*' | tail -1");
  int width = 0, height = 0, left = -1, top = -1;
  // The fields are width, height, left and top. Height and top are read but not checked, since
  // bars above and below may come from the film's shape.
  ASSERT_EQ(sscanf(crop.c_str(), "crop=%d:%d:%d:%d", &width, &height, &left, &top), 4) << crop;
  EXPECT_EQ(width, 720);
  EXPECT_EQ(left, 0);
}

// Sound quieter than the smallest 16-bit step reaches encoders that take
// float untouched: a -100 dBFS tone (a third of a 16-bit step) comes out at
// its level instead of rounded to silence.
struct QuietCase {
  const char* sourceCodec;
  const char* profile;
  const char* extension;
};

class ConverterQuietSound : public ::testing::TestWithParam<QuietCase> {};

// Reads the level from the log of astats. A missing line gives NAN and pure silence minus
// infinity; both fail any EXPECT_NEAR, so neither can pass for a quiet tone.
double overallRmsDb(const std::string& path) {
  std::string out = ZeRunCommand("ffmpeg -nostdin -v info -i " + quote(path) +
                                 " -af astats=measure_perchannel=none:measure_overall=RMS_level"
                                 " -f null - 2>&1 | grep 'RMS level dB' | tail -1");
  // The search for the colon starts at the label, so a colon earlier in the log line is not taken
  // for it. If the label is missing, the search starts past the end and finds nothing.
  size_t colon = out.find(':', out.find("RMS level dB"));
  if (colon == std::string::npos) return NAN;
  std::string value = out.substr(colon + 1);
  return value.find("inf") != std::string::npos ? -INFINITY : std::stod(value);
}

TEST_P(ConverterQuietSound, KeepsSamplesBelowSixteenBitResolution) {
  const QuietCase& c = GetParam();
  // Cases run side by side: each makes its own source.
  std::string name = std::string("quiet_") + c.sourceCodec + "_" + c.profile;
  std::string source = ZeTestOutputPath(name + ".wav");
  int status = 0;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i "
               "'aevalsrc=0.00001*sin(2*PI*1000*t):s=48000:d=3' -ac 2 -c:a " +
                   std::string(c.sourceCodec) + " " + quote(source),
               &status);
  ASSERT_EQ(status, 0);
  std::string out = ZeTestOutputPath(name + c.extension);
  CliRun r = cli("convert " + quote(source) + " " + quote(out) + " --profile " + c.profile +
                 " --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  double in = overallRmsDb(source);
  // The peak of 0.00001 is -100 dBFS. A sine's RMS is 3 dB lower, and spreading mono over two
  // channels takes off another 3 dB, which gives -106. Checking the source first shows that the
  // tone survived its own encoding.
  ASSERT_NEAR(in, -106.0, 1.0);
  EXPECT_NEAR(overallRmsDb(out), in, 3.0) << c.profile;
}

// Both source formats can hold the tone: float does so directly, and in 24 bits its peak is about
// 84 steps. A 16-bit source would have lost it before the converter ran.
INSTANTIATE_TEST_SUITE_P(Encoders, ConverterQuietSound,
                         ::testing::Values(QuietCase{"pcm_f32le", "mka", ".mka"},
                                           QuietCase{"pcm_f32le", "ac3", ".ac3"},
                                           QuietCase{"pcm_s24le", "mka", ".mka"}),
                         [](const ::testing::TestParamInfo<QuietCase>& info) {
                           return std::string(info.param.sourceCodec) + "_to_" + info.param.profile;
                         });

}  // namespace
