// The media facts of every fixture against what ffprobe reads from the same
// file, with the library's own rules applied to ffprobe's numbers.
#include "decoder/decoder_probe.h"

#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

namespace {

using ZeFFprobeCompareTest = ZeDecoderTest;

// ffprobe's flat output: key=value lines, strings in quotes.
std::map<std::string, std::string> probe(const std::string& path) {
  // Starts as a failure, so a run that never reports a status does not pass as success.
  int status = -1;
  std::string out = ZeRunCommand(
      "ffprobe -v error -of flat -show_streams -show_format '" + path + "'", &status);
  EXPECT_EQ(status, 0) << path;
  std::map<std::string, std::string> facts;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Cuts at the first '=', so a value that itself holds '=' stays whole.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    facts[line.substr(0, eq)] = value;
  }
  return facts;
}

// Two whole numbers as ffprobe prints them; a zero den stands for "not known".
struct Ratio {
  long long num = 0, den = 0;
};

// Takes both forms, rates such as 30000/1001 and aspect ratios such as 16:15. Missing text gives
// 0/0, and so does "N/A": its slash splits it into two parts that atoll reads as 0.
Ratio parseRatio(const std::string& text) {
  Ratio r;
  size_t sep = text.find_first_of("/:");
  if (sep == std::string::npos) return r;
  r.num = atoll(text.substr(0, sep).c_str());
  r.den = atoll(text.substr(sep + 1).c_str());
  return r;
}

double ratioValue(Ratio r) { return r.den ? static_cast<double>(r.num) / r.den : 0.0; }

bool known(const std::string& value) { return !value.empty() && value != "N/A"; }

// The frame-rate rule on ffprobe's rates: a tick is 1 / (rate x ticks); the
// rate is den / num of that in integers, halved for two ticks; outside 1..200
// the real, then the average frame rate.
double expectedFrameRate(Ratio real, Ratio average, int ticks) {
  // The integer division comes before the conversion to double: 30000/1001 with one tick gives
  // 29.0, and with two ticks 60000/1001 gives 59, halved to 29.5.
  double r = 0.0;
  if (real.num > 0 && real.den > 0) {
    long long num = real.den, den = real.num * ticks;
    long long g = std::gcd(num, den);
    r = static_cast<double>((den / g) / (num / g));
    if (ticks == 2) r *= 0.5;
  }
  if (r >= 1.0 && r <= 200.0) return r;
  r = ratioValue(real);
  if (r >= 1.0 && r <= 200.0) return r;
  // The average is returned without a range check; 0/0 ends here as 0.0.
  return ratioValue(average);
}

// End time counted from time 0: start + duration of the stream, else the file's.
long long expectedLength(std::map<std::string, std::string>& facts, const std::string& prefix) {
  // Duration and start are replaced together below, so a stream's start is never added to the
  // file's duration. A key ffprobe left out reads as an empty string and counts as unknown.
  std::string duration = facts[prefix + "duration"], start = facts[prefix + "start_time"];
  if (!known(duration)) {
    duration = facts["format.duration"];
    start = facts["format.start_time"];
  }
  // An unknown start counts as 0. The result is in 100 ns units: 10 s from a start of 0.5 s gives
  // 105000000.
  double seconds = atof(duration.c_str()) + (known(start) ? atof(start.c_str()) : 0.0);
  return static_cast<long long>(std::llround(seconds * 1e7));
}

TEST_F(ZeFFprobeCompareTest, MediaFactsAgreeWithFFprobe) {
  const char* fixtures[] = {"decoder_two_video.mkv", "decoder_avs.mkv",     "decoder_mpeg2_ac3.mpg",
                            "decoder_dts.dts",       "decoder_h264_sar.mp4", "decoder_two_audio.mka",
                            "decoder_ünïcödé_文字.mkv"};
  for (const char* fixture : fixtures) {
    SCOPED_TRACE(fixture);
    auto d = Open(fixture);
    ASSERT_EQ(d->getLastError(), 0u);
    auto facts = probe(ZeTestDataPath(fixture));
    // The tolerance for both lengths is one video frame, or 40 ms when the file has no video.
    long long frame = d->VideoStreamValidate() ? d->GetVideoFrameDuration() : 400000;
    if (d->VideoStreamValidate()) {
      // ffprobe lists the streams of all kinds together, so the key needs the index within the
      // file; the codec_type check stops the test if that index names another kind.
      std::string v = "streams.stream." + std::to_string(d->GetVideoStreamFileIndex()) + ".";
      ASSERT_EQ(facts[v + "codec_type"], "video");
      int width = atoi(facts[v + "width"].c_str());
      EXPECT_EQ(d->GetVideoCodecWidth(), width);
      EXPECT_EQ(d->GetVideoCodecHeight(), atoi(facts[v + "height"].c_str()));
      Ratio sar = parseRatio(facts[v + "sample_aspect_ratio"]);
      // Either term being 0 means no usable aspect ratio, and the coded width stands. Otherwise
      // the product is truncated: 16:15 x 128 is 136.53, so 136.
      int display = sar.num && sar.den ? static_cast<int>(ratioValue(sar) * width) : width;
      EXPECT_EQ(d->GetVideoDisplayWidth(), display);
      EXPECT_DOUBLE_EQ(d->GetVideoFrameRate(),
                       expectedFrameRate(parseRatio(facts[v + "r_frame_rate"]),
                                         parseRatio(facts[v + "avg_frame_rate"]),
                                         d->IsinterlaceEncoded() ? 2 : 1));
      EXPECT_NEAR(d->GetVideoLength(), expectedLength(facts, v), frame);
    }
    if (d->AudioStreamValidate()) {
      std::string a = "streams.stream." + std::to_string(d->GetAudioStreamFileIndex()) + ".";
      ASSERT_EQ(facts[a + "codec_type"], "audio");
      EXPECT_EQ(d->GetAudioSampleRate(), atoi(facts[a + "sample_rate"].c_str()));
      EXPECT_EQ(d->GetAudioSampleChannel(), atoi(facts[a + "channels"].c_str()));
      EXPECT_NEAR(d->GetAudioLength(), expectedLength(facts, a), frame);
    }
    EXPECT_EQ(d->GetFileSize(), atoll(facts["format.size"].c_str()));
  }
}

}  // namespace
