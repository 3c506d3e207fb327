// The converter's sound: which audio stream it takes, a stream that gives
// nothing, the stereo down-mix of loud 5.1, 5.1 kept in its channel order,
// the channel and rate choices, lossless outputs that keep the source's
// rate and depth, and paths far longer than other platforms allow.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/empty_track_vob.h"
#include "support/long_path.h"
#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The output's sound, mixed to mono at 8 kHz by the ffmpeg CLI.
std::vector<int16_t> monoSamples(const std::string& path) {
  std::string raw = ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(path) +
                                 " -map 0:a:0 -ac 1 -ar 8000 -f s16le -");
  std::vector<int16_t> samples(raw.size() / 2);
  memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// One channel of the output, named as FFmpeg names it ("FL", "LFE", "BL"),
// alone at 8 kHz; empty when the output has no such channel.
std::vector<int16_t> channelSamples(const std::string& path, const std::string& channel) {
  std::string raw = ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(path) + " -map 0:a:0 -af 'pan=mono|c0=" +
                                 channel + "' -ar 8000 -f s16le - 2>/dev/null");
  std::vector<int16_t> samples(raw.size() / 2);
  memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// The pitch of a pure tone from its zero crossings.
double toneFrequency(const std::vector<int16_t>& samples) {
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  return samples.empty() ? 0 : crossings / 2.0 / (samples.size() / 8000.0);
}

// Two seconds of small video with three tones as three audio tracks (440,
// 880 and 660 Hz), made with the given extra output options.
std::string threeTracks(const std::string& name, const std::string& options) {
  std::string path = ZeTestOutputPath(name);
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
               "-f lavfi -i sine=frequency=440:duration=2 -f lavfi -i sine=frequency=880:duration=2 "
               "-f lavfi -i sine=frequency=660:duration=2 -map 0:v -map 1:a -map 2:a -map 3:a "
               "-c:v mpeg4 -c:a mp2 " + options + " " + ZeQuote(path),
               &status);
  EXPECT_EQ(status, 0) << name;
  return path;
}

// Without --audio-stream the converter takes the track the file marks
// default, else the first track that holds sound (the library's own choice,
// the last track, is the 660 Hz one in the three-track files and the empty
// MP2 track of the DVD dump).
TEST(ConverterAudio, TakesTheDefaultTrackElseTheFirstWithSound) {
  auto tracks = [](const char* name, const char* options) {
    return [=] { return threeTracks(name, options); };
  };
  const struct {
    const char* name;
    std::function<std::string()> make;
    double frequency;
    double seconds;
    int chosen;  // the audio kind index info marks
  } cases[] = {
      {"second default", tracks("second_default.mkv", "-disposition:a:0 0 -disposition:a:1 default "
                                                      "-disposition:a:2 0"), 880, 2, 1},
      {"first empty", tracks("first_empty.mkv", "-frames:a:0 0 -disposition:a:0 0 -disposition:a:1 0 "
                                                "-disposition:a:2 0"), 880, 2, 1},
      {"first default", tracks("first_default.mkv", "-disposition:a:0 default -disposition:a:1 0 "
                                                    "-disposition:a:2 0"), 440, 2, 0},
      {"dvd dump", [] {
         std::string path = ZeTestOutputPath("empty_mp2_first.vob");
         EXPECT_TRUE(ZeMakeVobWithEmptyTrack(path));
         return path;
       }, 880, 3, 1},
  };
  for (const auto& c : cases) {
    std::string source = c.make();
    std::string out = ZeTestOutputPath(std::string(c.name) + ".mp4");
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " --progress none");
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.output;
    std::vector<int16_t> sound = monoSamples(out);
    EXPECT_NEAR(toneFrequency(sound), c.frequency, 15) << c.name;
    EXPECT_NEAR(sound.size() / 8000.0, c.seconds, 0.1) << c.name;
    ZeCliRun info = ZeRunConverter("info " + ZeQuote(source) + " --json");
    nlohmann::json j = nlohmann::json::parse(info.output, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << info.output;
    int chosen = -1;
    for (const nlohmann::json& s : j["streams"])
      if (s["type"] == "audio" && s["chosen"] == true) chosen = s["kind_index"];
    EXPECT_EQ(chosen, c.chosen) << c.name;
  }
}

// A chosen track that gives no sound fails the run with a clear message and
// leaves no output, instead of a file of padding silence reported as written.
TEST(ConverterAudio, ChosenTrackWithoutSoundFailsTheRun) {
  std::string source = threeTracks("silent_first.mkv", "-frames:a:0 0");
  std::string out = ZeTestOutputPath("silent_first.mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) +
                              " --audio-stream 0 --progress none");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("audio stream 0 delivers no sound; choose another with --audio-stream"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(exists(out));
}

// Six loud channels, each near full scale, mixed to stereo: no sample clips,
// and the mix keeps the source's level.
TEST(ConverterAudio, LoudSurroundToStereoNeverClips) {
  std::string source = ZeTestOutputPath("loud51.wav");
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=0.9*sin(2*PI*300*t)|"
               "0.9*sin(2*PI*300*t+1)|0.9*sin(2*PI*300*t)|0.9*sin(2*PI*50*t)|"
               "0.9*sin(2*PI*300*t+0.5)|0.9*sin(2*PI*300*t+1.5):s=48000:d=2:c=5.1(side)' "
               "-c:a pcm_s16le " + ZeQuote(source),
               &status);
  ASSERT_EQ(status, 0);
  std::string out = ZeTestOutputPath("loud_stereo.wav");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) +
                              " --profile wav --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string raw = ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(out) + " -f s16le -");
  std::vector<int16_t> samples(raw.size() / 2);
  memcpy(samples.data(), raw.data(), samples.size() * 2);
  ASSERT_EQ(samples.size(), 2u * 96000);
  int clipped = 0, peak = 0;
  for (int16_t s : samples) {
    clipped += s == 32767 || s == -32768;
    peak = std::max(peak, std::abs(int(s)));
  }
  EXPECT_EQ(clipped, 0);
  EXPECT_GT(peak, 0.8 * 32768) << "the mix keeps the level of its inputs";
}

// Two seconds of 5.1 at 48 kHz whose six channels each carry their own tone,
// in FFmpeg's order for the layout: front left 400 Hz, front right 600,
// centre 800, LFE 60 (below the low-pass AC-3 applies to it), the left
// surround 1000 and the right 1200.
std::string distinctTones51(const std::string& name, const std::string& layout, const std::string& codec) {
  return ZeMakeFixture(name, "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*400*t)|0.5*sin(2*PI*600*t)|0.5*sin(2*PI*800*t)|"
                             "0.5*sin(2*PI*60*t)|0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1200*t):s=48000:d=2:c=" +
                             layout + "' " + codec);
}

// 5.1 asked for stays six channels, each carrying its source channel's tone
// in the output's own layout (AAC names its surrounds back, AC-3 and FLAC
// side), whichever layout and decoder the source had.
TEST(ConverterAudio, SurroundKeepsEachChannelInItsPlace) {
  const std::string side = distinctTones51("tones51_side.wav", "5.1(side)", "-c:a pcm_s16le");
  const std::string back = distinctTones51("tones51_back.flac", "5.1", "-c:a flac");
  const std::string ac3 = distinctTones51("tones51.ac3", "5.1(side)", "-c:a ac3 -b:a 448k");
  const char* const sideNames[] = {"FL", "FR", "FC", "LFE", "SL", "SR"};
  const char* const backNames[] = {"FL", "FR", "FC", "LFE", "BL", "BR"};
  const double tones[] = {400, 600, 800, 60, 1000, 1200};
  const struct {
    const std::string& source;
    const char* output;
    const char* layout;
    const char* const* names;
    const char* bitrate;
  } cases[] = {
      {side, "side51.ac3", "5.1(side)", sideNames, "--audio-bitrate 448000"},
      {ac3, "ac3_51.ac3", "5.1(side)", sideNames, "--audio-bitrate 448000"},
      {back, "back51.m4a", "5.1", backNames, "--audio-bitrate 320000"},
      {side, "side51.m4a", "5.1", backNames, "--audio-bitrate 320000"},
      {back, "back51_out.flac", "5.1(side)", sideNames, ""},
  };
  for (const auto& c : cases) {
    std::string out = ZeTestOutputPath(c.output);
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(c.source) + " " + ZeQuote(out) +
                                " --channels 6 " + c.bitrate + " -y --progress none");
    ASSERT_EQ(r.status, 0) << c.output << "\n" << r.output;
    nlohmann::json probe = ZeProbe(out);
    const nlohmann::json* a = ZeStreamOf(probe, "audio");
    ASSERT_TRUE(a) << c.output;
    EXPECT_EQ((*a)["channels"], 6) << c.output;
    EXPECT_EQ((*a)["channel_layout"], c.layout) << c.output;
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(toneFrequency(channelSamples(out, c.names[i])), tones[i], 8) << c.output << " " << c.names[i];
  }
}

// --channels and --sample-rate take entries of the profile's lists; any
// other value is a usage error naming the ones offered.
TEST(ConverterAudio, ChannelAndRateChoicesComeFromTheProfile) {
  const std::string source = distinctTones51("choices51.wav", "5.1(side)", "-c:a pcm_s16le");
  const struct {
    const char* output;
    const char* options;
    int status;
    int channels, rate;   // of the output, when written
    const char* message;  // of the refusal
  } cases[] = {
      {"stereo.ac3", "--channels 2", 0, 2, 48000, ""},
      {"stereo.m4a", "--channels 2 --sample-rate 32000", 0, 2, 32000, ""},
      {"mono.mp3", "--channels 1 --sample-rate 22050", 0, 1, 22050, ""},
      {"rate.m4a", "--sample-rate 22050", 2, 0, 0,
       "--sample-rate 22050 is not offered by this profile; allowed: 48000, 44100, 32000"},
      {"six.mp3", "--channels 6", 2, 0, 0, "--channels 6 is not offered by this profile; allowed: 2, 1"},
      {"zero.m4a", "--channels 0", 2, 0, 0, "--channels is a count of 1 to 8, not '0'"},
      {"word.m4a", "--sample-rate fast", 2, 0, 0, "--sample-rate"},
  };
  for (const auto& c : cases) {
    std::string out = ZeTestOutputPath(c.output);
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " " + c.options +
                                " -y --progress none");
    ASSERT_EQ(r.status, c.status) << c.output << "\n" << r.output;
    if (c.status != 0) {
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
      EXPECT_FALSE(exists(out)) << c.output;
      continue;
    }
    nlohmann::json probe = ZeProbe(out);
    const nlohmann::json* a = ZeStreamOf(probe, "audio");
    ASSERT_TRUE(a) << c.output;
    EXPECT_EQ((*a)["channels"], c.channels) << c.output;
    EXPECT_EQ(ZeProbeNumber(*a, "sample_rate"), c.rate) << c.output;
  }
}

// The source's samples as 32-bit integers, decoded by the ffmpeg CLI.
std::string samples32(const std::string& path) {
  return ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(path) + " -map 0:a:0 -f s32le -");
}

// FLAC and WAV keep a source rate their list offers and a depth up to 24
// bits, sample for sample; a rate the list lacks becomes the profile's own.
TEST(ConverterAudio, LosslessOutputsKeepTheSourcesRateAndDepth) {
  const std::string tone = "-f lavfi -i 'aevalsrc=0.6*sin(2*PI*440*t)|0.4*sin(2*PI*550*t):d=2:s=";
  const struct {
    std::string source;
    const char* output;
    const char* codec;
    int rate, bits;
    bool same;  // every sample as in the source
  } cases[] = {
      {ZeMakeFixture("deep48.flac", tone + "48000' -c:a flac -sample_fmt s32"), "kept48.flac", "flac", 48000, 24, true},
      {ZeMakeFixture("deep96.wav", tone + "96000' -c:a pcm_s24le"), "kept96.flac", "flac", 96000, 24, true},
      {ZeMakeFixture("deep44.wav", tone + "44100' -c:a pcm_s24le"), "kept44.wav", "pcm_s24le", 44100, 24, true},
      {ZeMakeFixture("plain32.wav", tone + "32000' -c:a pcm_s16le"), "kept32.wav", "pcm_s16le", 32000, 16, true},
      {ZeMakeFixture("plain32_f.wav", tone + "32000' -c:a pcm_s16le"), "listed44.flac", "flac", 44100, 16, false},
  };
  for (const auto& c : cases) {
    std::string out = ZeTestOutputPath(c.output);
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(c.source) + " " + ZeQuote(out) + " -y --progress none");
    ASSERT_EQ(r.status, 0) << c.output << "\n" << r.output;
    nlohmann::json probe = ZeProbe(out);
    const nlohmann::json* a = ZeStreamOf(probe, "audio");
    ASSERT_TRUE(a) << c.output;
    EXPECT_EQ((*a)["codec_name"], c.codec) << c.output;
    EXPECT_EQ(ZeProbeNumber(*a, "sample_rate"), c.rate) << c.output;
    // FLAC states its depth as the raw sample's, PCM as the coded sample's.
    double bits = ZeProbeNumber(*a, "bits_per_raw_sample");
    if (std::isnan(bits) || bits == 0) bits = ZeProbeNumber(*a, "bits_per_sample");
    EXPECT_EQ(bits, c.bits) << c.output;
    if (!c.same) continue;
    std::string expected = samples32(c.source), written = samples32(out);
    EXPECT_EQ(written.size(), expected.size()) << c.output;
    EXPECT_TRUE(written == expected) << c.output << ": the samples changed";
  }
}

// Source and output paths of about 1000 bytes convert like any others.
TEST(ConverterAudio, PathsBeyondTwoHundredSixtyBytesConvert) {
  std::string source = ZeLongTestPath("long_source", 1000, ".mkv");
  std::string out = ZeLongTestPath("long_output", 1100, ".mp4");
  ZeRunCommand("cp " + ZeQuote(threeTracks("long_source_tracks.mkv", "")) + " " + ZeQuote(source));
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(out) + " --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json p = ZeProbe(out);
  EXPECT_TRUE(ZeStreamOf(p, "video") && ZeStreamOf(p, "audio")) << p.dump();
}

}  // namespace
