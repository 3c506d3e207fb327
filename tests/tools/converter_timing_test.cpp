// The converter keeps every stream at its time: offsets between streams that
// start apart, the first picture at the audio's start in every container,
// cuts inside the last group of pictures, and snapshots at a time.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <duvizeziru/decoder/packet_queue_bounds.h>

#include "support/case_name.h"
#include "support/test_paths.h"
#include "tools/converter_cli.h"
#include "tools/flash_and_beep.h"

namespace {

std::string makeFlashAndBeep(const std::string& name, double delay) {
  std::ostringstream args;
  double videoDelay = delay < 0 ? -delay : 0, audioDelay = delay > 0 ? delay : 0;
  // Each input's own time t is file time t + delay: flash and beep when the
  // file time is a whole second.
  args << "-itsoffset " << videoDelay << " -f lavfi -i \"color=black:s=160x120:r=25:d="
       << 6 - videoDelay << ",drawbox=color=white:t=fill:enable='lt(mod(t+" << videoDelay
       << "+0.001\\,1)\\,0.02)'\" -itsoffset " << audioDelay
       << " -f lavfi -i \"sine=f=1000:sample_rate=48000:samples_per_frame=48:d=" << 6 - audioDelay
       << ",volume=6,volume=volume=0:enable='gte(mod(t+" << audioDelay
       << "\\,1)\\,0.04)'\" -c:v libx264 -g 25 -c:a pcm_s16le";
  return ZeMakeFixture(name, args.str());
}

struct SyncCase {
  const char* name;
  double delay;  // of the audio (positive) or of the video (negative)
  const char* profile;
  const char* extension;
  size_t together;  // whole seconds both streams cover
  double tolerance;
};

class ConverterSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(ConverterSync, EveryFlashWithinItsBeep) {
  const SyncCase& c = GetParam();
  std::string source = makeFlashAndBeep(std::string("sync_") + c.name + ".mkv", c.delay);
  // The fixture itself is in step, as the converter's output must be.
  ZeExpectInStep(source, c.together, 0.005);
  std::string out = ZeTestOutputPath(std::string("synced_") + c.name + "." + c.extension);
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " --profile " +
                        c.profile + " --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  ZeExpectInStep(out, c.together, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ConverterSync,
    // AVI records neither the MP3 encoder's delay (25 ms) nor the time of its
    // first picture exactly: the ffmpeg CLI's AVI is 23 ms apart as well.
    ::testing::Values(SyncCase{"together_mp4", 0, "mp4-h264-aac", "mp4", 6, 0.025},
                      SyncCase{"together_mkv", 0, "mkv-h264-aac", "mkv", 6, 0.025},
                      SyncCase{"together_ts", 0, "ts-h264-aac", "ts", 6, 0.025},
                      SyncCase{"together_mpg", 0, "mpg-mpeg2-mp2", "mpg", 6, 0.025},
                      SyncCase{"together_avi", 0, "avi-xvid-mp3", "avi", 6, 0.030},
                      SyncCase{"audio_late_mp4", 1.5, "mp4-h264-aac", "mp4", 4, 0.025},
                      SyncCase{"audio_late_mkv", 1.5, "mkv-h264-aac", "mkv", 4, 0.025},
                      SyncCase{"video_late_mp4", -1.6, "mp4-h264-aac", "mp4", 4, 0.025}),
    ZeNameOfCase());

// Streams of very different lengths. Reading on past the end of the short
// one fills the long one's packet queue to its bound while the short one's
// end is not known yet; the long one must still come whole. Audio in 2 ms
// packets passes the packet bound, raw pictures the byte bound, in small
// files.
struct LengthsCase {
  const char* name;
  const char* size;
  const char* videoCodec;  // and its options
  double videoSeconds;
  double audioSeconds;
  const char* audioCodec;
};

void PrintTo(const LengthsCase& c, std::ostream* os) { *os << c.name; }

class ConverterUnevenStreams : public ::testing::TestWithParam<LengthsCase> {};

TEST_P(ConverterUnevenStreams, TheLongerStreamComesWhole) {
  const LengthsCase& c = GetParam();
  std::ostringstream args;
  args << "-f lavfi -i testsrc2=size=" << c.size << ":rate=25:duration=" << c.videoSeconds
       << " -f lavfi -i sine=sample_rate=8000:samples_per_frame=16:duration=" << c.audioSeconds
       << " -c:v " << c.videoCodec << " -c:a " << c.audioCodec;
  std::string source = ZeMakeFixture(std::string("lengths_") + c.name + ".mkv", args.str());
  std::string out = ZeTestOutputPath(std::string("lengths_") + c.name + ".mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) +
                              " --profile mp4-h264-aac --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json probe = ZeProbe(out);
  const nlohmann::json* video = ZeStreamOf(probe, "video");
  const nlohmann::json* audio = ZeStreamOf(probe, "audio");
  ASSERT_TRUE(video && audio) << r.output;
  double longer = std::max(c.videoSeconds, c.audioSeconds);
  EXPECT_NEAR(ZeProbeNumber(*audio, "duration"), longer, 0.05);
  // The last picture stays up while the sound runs on.
  EXPECT_NEAR(ZeProbeNumber(*video, "nb_read_frames"), longer * 25, 1);
}

const double kManyAudioPackets = 1.25 * ZE_PACKET_QUEUE_MAX_PACKETS * 16 / 8000;
const double kManyPictureBytes = 1.25 * ZE_PACKET_QUEUE_MAX_BYTES / (320 * 240 * 3 / 2) / 25;

INSTANTIATE_TEST_SUITE_P(
    ShortAndLong, ConverterUnevenStreams,
    ::testing::Values(
        LengthsCase{"short_video", "64x64", "libx264", 1, std::ceil(kManyAudioPackets), "pcm_s16le"},
        LengthsCase{"short_audio", "320x240", "rawvideo -pix_fmt yuv420p",
                    std::ceil(kManyPictureBytes), 1, "pcm_s16le"}),
    ZeNameOfCase());

// 26 s of numbered pictures with one key frame every 10 s: the last group
// of pictures starts at 20 s. Each test makes its own (tests run at once).
std::string longGopSource(const std::string& name) {
  return ZeMakeFixture(name,
                    "-f lavfi -i testsrc=size=160x120:rate=25:duration=26 -f lavfi -i "
                    "sine=sample_rate=48000:duration=26 -c:v libx264 -g 250 -keyint_min 250 "
                    "-sc_threshold 0 -c:a aac");
}

// One picture of path in grey, picked by the ffmpeg CLI: the first one
// shown at or after `at` seconds of the file, or the first of the file.
// Decoded from the file's start, the CLI finds it in files it cannot seek
// in exactly (transport and program streams).
std::vector<unsigned char> greyPicture(const std::string& path, double at, bool fromStart = false) {
  std::string raw = ZeTestOutputPath("grey_" + std::to_string(std::hash<std::string>()(path)) + "_" +
                                     std::to_string(at) + (fromStart ? "_decoded" : "") + ".raw");
  std::string seek = at >= 0 ? "-ss " + std::to_string(at) + " " : "";
  std::string input = "-i " + ZeQuote(path) + " ";
  // Each picture as it comes, none repeated to fill the frame rate.
  if (fromStart) input = input + seek + "-fps_mode passthrough ";
  ZeRunCommand("ffmpeg -nostdin -v error -y " + (fromStart ? input : seek + input) +
               "-frames:v 1 -vf format=gray -f rawvideo " + ZeQuote(raw));
  std::ifstream in(raw, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / a.size();
}

TEST(ConverterSeek, StartInsideTheLastGroupOfPicturesCutsToThePicture) {
  std::string source = longGopSource("long_gop_cut_source.mp4");
  std::string out = ZeTestOutputPath("last_gop_cut.mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) +
                        " --profile mp4-h264-aac --frame-rate 25 --start 22 --duration 2 --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json p = ZeProbe(out);
  const nlohmann::json* v = ZeStreamOf(p, "video");
  ASSERT_TRUE(v);
  EXPECT_EQ(ZeProbeNumber(*v, "nb_read_frames"), 50);
  // The first picture written is the one shown at 22 s, not one after it.
  std::vector<unsigned char> first = greyPicture(out, -1);
  double exact = meanDifference(first, greyPicture(source, 22.0));
  EXPECT_LT(exact, meanDifference(first, greyPicture(source, 21.96)));
  EXPECT_LT(exact, meanDifference(first, greyPicture(source, 22.04)));
}

// Cuts 2 s out of source into out with the MP4 profile and the options
// (the start): 50 pictures and sound as long. probe is out's.
void expectTwoSecondCut(const std::string& source, const std::string& out, const std::string& options,
                        nlohmann::json& probe) {
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " --profile mp4-h264-aac " +
                              options + " --duration 2 --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  probe = ZeProbe(out);
  const nlohmann::json* v = ZeStreamOf(probe, "video");
  const nlohmann::json* a = ZeStreamOf(probe, "audio");
  ASSERT_TRUE(v && a) << r.output;
  EXPECT_EQ(ZeProbeNumber(*v, "nb_read_frames"), 50);
  double rate = ZeProbeNumber(*a, "sample_rate");
  // An AAC stream ends on a whole frame of 1024 samples.
  EXPECT_NEAR(ZeProbeNumber(*a, "nb_read_frames") * 1024 / rate, 2.0, 1024 / rate)
      << "sound as long as the pictures";
}

// A cut that starts between key frames: decoding starts at the key frame
// before it, and the sound decoded from there to the start is cut off, so
// both streams start at the output's zero, last as long, and stay in step.
TEST(ConverterSeek, CutSoundStartsAndEndsWithItsPictures) {
  std::string source = makeFlashAndBeep("cut_sound_source.mkv", 0);
  std::string out = ZeTestOutputPath("cut_sound.mp4");
  nlohmann::json p;
  ASSERT_NO_FATAL_FAILURE(expectTwoSecondCut(source, out, "--start 0.5", p));
  const nlohmann::json* v = ZeStreamOf(p, "video");
  const nlohmann::json* a = ZeStreamOf(p, "audio");
  EXPECT_NEAR(ZeProbeNumber(*a, "start_time"), ZeProbeNumber(*v, "start_time"), 0.025);
  // The flashes of 1 s and 2 s come out at 0.5 s and 1.5 s with their beeps.
  ZeExpectInStep(out, 2, 0.025);
}

// Files without an index seek by decode time and land on a picture that
// is no key picture, or past the only one: the cut still starts with the
// picture shown at the start time, decoded from the key picture before it,
// and keeps every picture after it and its sound.
struct UnindexedCutCase {
  const char* name;
  const char* extension;
  const char* audioInput;
  const char* codecs;
  double start;
};

void PrintTo(const UnindexedCutCase& c, std::ostream* os) { *os << c.name; }

class ConverterUnindexedCut : public ::testing::TestWithParam<UnindexedCutCase> {};

TEST_P(ConverterUnindexedCut, StartsWithThePictureShownAtTheStart) {
  const UnindexedCutCase& c = GetParam();
  // Each picture is 3 brighter than the one before (wrapping after 63): a
  // neighbour differs by 3 on average, the right picture by coding noise.
  std::string source = ZeMakeFixture(
      std::string("unindexed_") + c.name + "." + c.extension,
      std::string("-f lavfi -i \"testsrc=size=320x240:rate=25:duration=8,geq=lum='lum(X,Y)/4+mod(3*N\\,189)'"
                  ":cb='cb(X,Y)':cr='cr(X,Y)'\" ") + c.audioInput + " " + c.codecs);
  std::string out = ZeTestOutputPath(std::string("unindexed_cut_") + c.name + ".mp4");
  nlohmann::json p;
  ASSERT_NO_FATAL_FAILURE(
      expectTwoSecondCut(source, out, "--frame-rate 25 --start " + std::to_string(c.start), p));
  // The picture shown at the start is the one at or after it, or the one
  // before, whichever lies nearer to it.
  std::vector<unsigned char> first = greyPicture(out, -1);
  double difference = std::min(meanDifference(first, greyPicture(source, c.start, true)),
                               meanDifference(first, greyPicture(source, c.start - 0.04, true)));
  EXPECT_LT(difference, 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    LongGroupsOfPictures, ConverterUnindexedCut,
    ::testing::Values(
        UnindexedCutCase{"ts_one_key_picture", "ts", "-f lavfi -i sine=duration=8",
                         "-c:v libx264 -g 250 -c:a aac", 2.0},
        UnindexedCutCase{"ts_key_picture_every_5s", "ts", "-f lavfi -i sine=duration=8",
                         "-c:v libx264 -g 125 -keyint_min 125 -sc_threshold 0 -c:a aac", 0.5},
        // Sound that starts later leaves the pictures' start as the file's.
        UnindexedCutCase{"mpg_one_key_picture", "mpg", "-itsoffset 0.5 -f lavfi -i sine=duration=7.5",
                         "-c:v mpeg2video -g 250 -bf 2 -q:v 3 -c:a mp2", 2.0}),
    ZeNameOfCase());

// A start after the last picture is an error, not a one-picture file.
TEST(ConverterSeek, StartPastTheEndFailsClearly) {
  std::string source = longGopSource("long_gop_past_end_source.mp4");
  std::string out = ZeTestOutputPath("past_end.mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) +
                              " --profile mp4-h264-aac --start 40 --progress none");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("before the start time 40.00 s"), std::string::npos) << r.output;
  struct stat st;
  EXPECT_NE(stat(out.c_str(), &st), 0) << "no output is left";
}

// The same command gives the same picture every time: the one shown at T,
// nearer to it than to either neighbour.
TEST(ConverterSeek, SnapshotAtATimeIsThePictureShownThenEveryRun) {
  std::string source = longGopSource("long_gop_snapshot_source.mp4");
  for (double at : {25.0, 12.52}) {
    std::vector<unsigned char> expected = greyPicture(source, at);
    std::vector<unsigned char> before = greyPicture(source, at - 0.04);
    std::vector<unsigned char> after = greyPicture(source, at + 0.04);
    for (int run = 0; run < 20; ++run) {
      std::string png = ZeTestOutputPath("snapshot_run.png");
      ZeCliRun r = ZeRunConverter("snapshot " + ZeQuote(source) + " " + ZeQuote(png) + " --at " +
                            std::to_string(at));
      ASSERT_EQ(r.status, 0) << r.output;
      std::vector<unsigned char> got = greyPicture(png, -1);
      double exact = meanDifference(got, expected);
      ASSERT_LT(exact, meanDifference(got, before)) << "at " << at << ", run " << run;
      ASSERT_LT(exact, meanDifference(got, after)) << "at " << at << ", run " << run;
    }
  }
}

}  // namespace
