// What `info` reports of ordinary files: per-stream facts from the container
// and parameters, lengths from the streams' own start, interlacing by field
// order, samples as delivered; and progress that ends at 100%.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/case_name.h"
#include "support/test_paths.h"
#include "tools/converter_cli.h"

using nlohmann::json;

namespace {

json info(const std::string& path) {
  ZeCliRun r = ZeRunConverter("info " + ZeQuote(path) + " --json");
  EXPECT_EQ(r.status, 0) << r.output;
  size_t brace = r.output.find('{');
  if (brace == std::string::npos) return json();
  return json::parse(r.output.substr(brace), nullptr, false);
}

const json& streamOf(const json& j, const std::string& type) {
  static const json none;
  for (const json& s : j["streams"])
    if (s.value("type", "") == type) return s;
  return none;
}

// A film-like Matroska: 29.97 fps H.264 with 4:3 pixels, tagged, and a
// commentary-style AC-3 5.1 track; the video carries the statistics tag a
// Matroska writer puts there.
TEST(ConverterInfo, StreamFactsFromContainerAndParameters) {
  std::string path = ZeMakeFixture(
      "info_film.mkv",
      "-f lavfi -i testsrc=size=160x120:rate=30000/1001:duration=2 -f lavfi -i "
      "sine=sample_rate=48000:duration=2 -vf setsar=4/3 -c:v libx264 -pix_fmt yuv420p -c:a ac3 "
      "-ac 6 -metadata:s:v:0 language=eng -metadata:s:v:0 title=Feature -metadata:s:v:0 BPS=123456 -disposition:v:0 default "
      "-metadata:s:a:0 language=fra -metadata:s:a:0 title=Commentary -disposition:a:0 0");
  json j = info(path);
  const json& v = streamOf(j, "video");
  const json& a = streamOf(j, "audio");
  ASSERT_TRUE(v.is_object() && a.is_object()) << j.dump();
  struct Expect {
    const json& stream;
    const char* key;
    json value;
  } table[] = {
      {v, "language", "eng"},
      {v, "title", "Feature"},
      {v, "default", true},
      {v, "codec_long", "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10"},
      {v, "pixel_format", "yuv420p"},
      {v, "sample_aspect", "4:3"},
      {v, "display_aspect", "16:9"},
      {v, "frame_rate_ratio", "30000/1001"},
      {v, "rotation", 0},
      {v, "interlaced", false},  // H.264 counts two ticks a frame, yet is progressive
      {v, "bitrate", 123456},    // the stream's own, not the file's
      {a, "language", "fra"},
      {a, "title", "Commentary"},
      {a, "default", false},
      {a, "codec_long", "ATSC A/52A (AC-3)"},
      {a, "channel_layout", "5.1(side)"},
      {a, "sample_format", "s16"},  // as the built-in decoder delivers it
      {a, "bitrate", 448000},       // from the AC-3 headers, not the file's
  };
  for (const Expect& e : table)
    EXPECT_EQ(e.stream.value(e.key, json("<missing>")), e.value) << e.key << " in " << e.stream.dump();
}

TEST(ConverterInfo, RotationOfAPhoneClip) {
  std::string plain = ZeMakeFixture("info_phone_plain.mp4",
                                 "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 -c:v libx264");
  // A stream copy turns the tag into a display matrix; ffprobe reads -90.
  std::string phone = ZeMakeFixture("info_phone.mp4", "-i " + ZeQuote(plain) + " -c copy -metadata:s:v:0 rotate=270");
  EXPECT_EQ(streamOf(info(phone), "video").value("rotation", -1), 90);
}

// Transport and program streams start their clocks after 0: lengths count
// from the streams' start, and progress reaches 100%.
struct LengthCase {
  const char* name;
  const char* format;
};

class ConverterLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ConverterLengths, LengthsWithoutTheStartAndProgressToTheEnd) {
  const LengthCase& c = GetParam();
  std::string path = ZeMakeFixture(std::string("length_") + c.name,
                                "-f lavfi -i testsrc=size=160x120:rate=25:duration=20 -f lavfi -i "
                                "sine=sample_rate=48000:duration=20 -c:v mpeg2video -c:a mp2 -f " +
                                    std::string(c.format));
  json j = info(path);
  EXPECT_NEAR(j.value("length_seconds", 0.0), 20.0, 0.05) << j.dump();
  EXPECT_NEAR(streamOf(j, "video").value("length_seconds", 0.0), 20.0, 0.05);
  EXPECT_NEAR(streamOf(j, "audio").value("length_seconds", 0.0), 20.0, 0.05);

  std::string out = ZeTestOutputPath(std::string("length_") + c.name + ".mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(path) + " " + ZeQuote(out) +
                              " --profile mp4-h264-aac --progress json");
  ASSERT_EQ(r.status, 0) << r.output;
  // The last event that tells the figures.
  json last;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    json event = json::parse(line, nullptr, false);
    if (!event.is_discarded() && event.contains("seconds_total")) last = event;
  }
  ASSERT_TRUE(last.is_object()) << r.output;
  EXPECT_NEAR(last.value("seconds_total", 0.0), 20.0, 0.05) << last.dump();
  if (last.contains("percent")) {
    EXPECT_GE(last.value("percent", 0.0), 99.95) << last.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, ConverterLengths,
                         ::testing::Values(LengthCase{"ts", "mpegts"}, LengthCase{"ps", "vob"},
                                           LengthCase{"mkv", "matroska"}),
                         ZeNameOfCase());

}  // namespace
