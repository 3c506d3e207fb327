// The converter on DPG files: info shows both of a DPG's streams with the
// header's facts, and a DPG converts back with its pictures and its sound.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "conversion/dpg_header.h"
#include "support/dpg_fixture.h"
#include "tools/converter_cli.h"

namespace {

// Runs the converter as a command on generated DPG files and checks both what it prints and what
// it writes. The info test reads one 15 fps file through the JSON report and again through the
// plain text one. The parameterised test turns a file of each rate into an MP4, probes the streams
// and has ffmpeg measure the loudness. The exit status is asserted before the JSON report or the
// MP4 is read, so a failed run stops there and shows the converter's own output.
TEST(ConverterDpgInput, InfoShowsBothStreamsWithTheHeadersFacts) {
  std::string path = ZeDpgFixture(15);
  ZeCliRun r = ZeRunConverter("info --json " + ZeQuote(path));
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json j = nlohmann::json::parse(r.output);
  ASSERT_EQ(j["streams"].size(), 2u) << j.dump(2);
  const nlohmann::json& video = j["streams"][0];
  const nlohmann::json& audio = j["streams"][1];
  EXPECT_EQ(video["codec"], "mpeg1video");
  EXPECT_NEAR(video["frame_rate"].get<double>(), 15.0, 0.01);
  EXPECT_NEAR(video["length_seconds"].get<double>(), 4.0, 0.01);
  EXPECT_EQ(audio["type"], "audio");
  EXPECT_EQ(audio["sample_rate"], 32000);
  EXPECT_EQ(audio["channels"], 2);
  EXPECT_NEAR(audio["length_seconds"].get<double>(), 4.0, 0.05);
  // 60 frames at 15 a second give the 4.0 s expected of the video stream.
  EXPECT_EQ(j["dpg"]["frames"], 60);
  ZeCliRun text = ZeRunConverter("info " + ZeQuote(path));
  EXPECT_NE(text.output.find("video 0 \"video stream 1\": mpeg1video, 256x192"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("audio 0 \"audio stream 1\""), std::string::npos) << text.output;
}

struct BackCase {
  int fps;
  double pictures;  // in the MP4, whose profile has no 15 fps: 24 a second
};

void PrintTo(const BackCase& c, std::ostream* out) { *out << c.fps << " fps"; }

class ConverterDpgBack : public ::testing::TestWithParam<BackCase> {};

TEST_P(ConverterDpgBack, ConvertsToMp4WithItsPicturesAndSound) {
  std::string path = ZeDpgFixture(GetParam().fps);
  DpgHeader h;
  ASSERT_TRUE(ReadDpgHeader(path, h));
  std::string out = ZeTestOutputPath("dpg_back_" + std::to_string(GetParam().fps) + ".mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(path) + " " + ZeQuote(out) + " -y --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json p = ZeProbe(out);
  const nlohmann::json* video = ZeStreamOf(p, "video");
  const nlohmann::json* audio = ZeStreamOf(p, "audio");
  ASSERT_TRUE(video && audio) << p.dump(2);
  // Both rates end at 96 pictures, 4 s at 24 a second: the 15 fps file holds only 60, so the count
  // has to grow while the length stays.
  EXPECT_EQ(ZeProbeNumber(*video, "nb_read_frames"), GetParam().pictures);
  EXPECT_NEAR(ZeProbeNumber(*video, "duration"), h.frames / h.framesPerSecond, 0.05);
  // The sound of the DPG's audio section, not silence: its length, and a
  // level well above zero.
  EXPECT_NEAR(ZeProbeNumber(*audio, "duration"), 4.0, 0.06);
  // ffmpeg writes the volumedetect report to stderr, hence 2>&1 before the grep; the null output
  // discards the decoded sound.
  std::string level = ZeRunCommand("ffmpeg -nostdin -hide_banner -i " + ZeQuote(out) +
                                   " -map 0:a -af volumedetect -f null - 2>&1 | grep mean_volume");
  double mean = 0;
  // 12 is the length of "mean_volume:", so the scan starts right after the label and %lf skips the
  // blank before the number.
  ASSERT_EQ(sscanf(level.c_str() + level.find("mean_volume:") + 12, "%lf", &mean), 1) << level;
  // The level is in dB below full scale, so it is negative; 16-bit silence reads about -91.
  EXPECT_GT(mean, -40) << level;
}

INSTANTIATE_TEST_SUITE_P(Rates, ConverterDpgBack, ::testing::Values(BackCase{24, 96}, BackCase{15, 96}),
                         [](const ::testing::TestParamInfo<BackCase>& p) {
                           return "fps" + std::to_string(p.param.fps);
                         });

}  // namespace
