// The converter on DVD-Video discs: `info` lists the titles, `convert` takes
// the main title (or the one asked for, or some of its chapters) from a
// folder, VIDEO_TS or an image with pictures and sound in step, `batch`
// takes discs among its inputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "support/dvd_fixture.h"
#include "tools/converter_cli.h"
#include "tools/flash_and_beep.h"
#include "support/case_name.h"

namespace {

// Title 2's flash and beep come at 0, 1 and 2 s.
constexpr size_t kMainTitleFlashes = 3;
// 25 ms, less than the 40 ms a picture lasts at 25 a second, so a slip of one whole picture fails.
constexpr double kSyncTolerance = 0.025;

// Parsing without exceptions turns bad output into a discarded value, which the caller's check for
// "titles" then rejects. The status is checked with EXPECT because ASSERT needs a function that
// returns void.
nlohmann::json infoJson(const std::string& path) {
  ZeCliRun r = ZeRunConverter("info --json " + ZeQuote(path));
  EXPECT_EQ(r.status, 0) << r.output;
  return nlohmann::json::parse(r.output, nullptr, false);
}

// Durations in seconds as the probe reports them, and the number of pictures it counted by reading
// the file.
struct Lengths {
  double video;
  double audio;
  double pictures;
};

Lengths lengthsOf(const std::string& path) {
  nlohmann::json p = ZeProbe(path);
  const nlohmann::json* v = ZeStreamOf(p, "video");
  const nlohmann::json* a = ZeStreamOf(p, "audio");
  // ADD_FAILURE does not leave the function. Returning zeros avoids using a null stream, and the
  // callers' length checks then fail as well.
  if (!v || !a) {
    ADD_FAILURE() << path << " lacks a stream";
    return {};
  }
  return {ZeProbeNumber(*v, "duration"), ZeProbeNumber(*a, "duration"), ZeProbeNumber(*v, "nb_read_frames")};
}

TEST(ConverterDvd, InfoListsTheTitlesInTextAndJson) {
  nlohmann::json j = infoJson(ZeDvdFixtures().folder);
  ASSERT_TRUE(j.contains("titles")) << j.dump();
  ASSERT_EQ(j["titles"].size(), 2u);
  // With no title asked for, the report settles on title 2, the longer of the two.
  EXPECT_EQ(j["title"], 2);
  const double lengths[] = {2.0, 3.0};
  // The expected values follow from the index: i = 0 is title 1 with 2 chapters and 2 s, i = 1 is
  // title 2 with 3 chapters and 3 s, the one marked main.
  for (int i = 0; i < 2; ++i) {
    const nlohmann::json& t = j["titles"][i];
    EXPECT_EQ(t["index"], i + 1);
    EXPECT_NEAR(t["length_seconds"].get<double>(), lengths[i], 0.05);
    EXPECT_EQ(t["chapters"], i + 2);
    EXPECT_EQ(t["main"], i == 1);
    ASSERT_EQ(t["audio"].size(), 1u);
    EXPECT_EQ(t["audio"][0]["name"], "English AC-3 2.0");
    EXPECT_EQ(t["audio"][0]["language"], "en");
    EXPECT_EQ(t["subtitles"].size(), 0u);
  }
  // The streams are the main title's, named by the disc.
  EXPECT_NEAR(j["length_seconds"].get<double>(), 3.0, 0.05);
  // Any stream may carry the name, so the check does not depend on the order of the streams.
  bool namedAudio = false;
  for (const nlohmann::json& s : j["streams"]) namedAudio |= s["name"] == "English AC-3 2.0";
  EXPECT_TRUE(namedAudio) << j["streams"].dump();

  ZeCliRun text = ZeRunConverter("info " + ZeQuote(ZeDvdFixtures().folder));
  ASSERT_EQ(text.status, 0) << text.output;
  // Each fragment is searched for on its own, so the order of the lines is not checked.
  for (const char* line : {"DVD-Video, 2 titles", "title 1: 2.00 s, 2 chapters", "title 2: 3.00 s, 3 chapters",
                           "audio: English AC-3 2.0", "\"English AC-3 2.0\": AC-3, 48000 Hz, 2 channels"})
    EXPECT_NE(text.output.find(line), std::string::npos) << line << "\n" << text.output;
}

// The path is a function, not a string: the fixtures are asked for when a test runs, not when the
// cases are registered. Lambdas without captures convert to this pointer.
struct DiscForm {
  const char* name;
  std::string (*path)();
};

void PrintTo(const DiscForm& form, std::ostream* out) { *out << form.name; }

class ConverterDvdMainTitle : public ::testing::TestWithParam<DiscForm> {};

TEST_P(ConverterDvdMainTitle, ConvertsInStepForTheTitlesLength) {
  std::string out = ZeTestOutputPath(std::string("dvd_main_") + GetParam().name + ".mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(GetParam().path()) + " " + ZeQuote(out) + " -y --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  Lengths l = lengthsOf(out);
  EXPECT_NEAR(l.video, 3.0, 0.05);
  EXPECT_NEAR(l.audio, 3.0, 0.05);
  // 3 s at 25 pictures a second, and exact: one lost or repeated picture fails.
  EXPECT_EQ(l.pictures, 75);
  ZeExpectInStep(out, kMainTitleFlashes, kSyncTolerance);
}

INSTANTIATE_TEST_SUITE_P(Forms, ConverterDvdMainTitle,
                         ::testing::Values(DiscForm{"folder", [] { return ZeDvdFixtures().folder; }},
                                           DiscForm{"video_ts", [] { return ZeDvdFixtures().folder + "/VIDEO_TS"; }},
                                           DiscForm{"iso", [] { return ZeDvdFixtures().iso; }},
                                           DiscForm{"split_vob", [] { return ZeDvdFixtures().split; }}),
                         ZeNameOfCase());

// The options go into the command unquoted, so one string can hold several arguments. The seconds
// follow from the chapter marks: chapters 2 to 3 run from 1.04 s to the end at 3.0 s, which is
// 1.96 s, and chapter 2 alone from 1.04 s to 2.04 s, which is 1.0 s.
struct PartCase {
  const char* name;
  const char* options;
  double seconds;
  size_t flashes;  // 0: the title without flashes
};

void PrintTo(const PartCase& c, std::ostream* out) { *out << c.name; }

class ConverterDvdParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(ConverterDvdParts, ConvertTheTitleOrChaptersAskedFor) {
  const PartCase& c = GetParam();
  std::string out = ZeTestOutputPath(std::string("dvd_part_") + c.name + ".mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(ZeDvdFixtures().iso) + " " + ZeQuote(out) + " " + c.options +
                              " -y --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  Lengths l = lengthsOf(out);
  EXPECT_NEAR(l.video, c.seconds, 0.05);
  EXPECT_NEAR(l.audio, c.seconds, 0.05);
  // One picture of leeway: 1.96 s makes 49, so 48 to 50 pass.
  EXPECT_NEAR(l.pictures, c.seconds * 25, 1);
  if (c.flashes > 0) ZeExpectInStep(out, c.flashes, kSyncTolerance);
}

// dvdauthor puts the chapter marks of title 2 at 1.04 s and 2.04 s: only
// the flash at 2 s is in chapters 2 and 3.
INSTANTIATE_TEST_SUITE_P(Parts, ConverterDvdParts,
                         ::testing::Values(PartCase{"title1", "--title 1", 2.0, 0},
                                           PartCase{"title2", "--title 2", 3.0, 3},
                                           PartCase{"chapters2to3", "--chapters 2-3", 1.96, 1},
                                           PartCase{"chapter2", "--title 2 --chapters 2", 1.0, 1}),
                         ZeNameOfCase());

// The length, the picture count (5 s at 25 a second is 125) and the sync are checked together,
// since a clock that restarts at the second VOB could upset each of them.
TEST(ConverterDvd, TitleOfTwoVobsWithTheirOwnClocksStaysInStep) {
  std::string out = ZeTestOutputPath("dvd_joined.mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(ZeDvdFixtures().joined) + " " + ZeQuote(out) +
                              " -y --progress none");
  ASSERT_EQ(r.status, 0) << r.output;
  Lengths l = lengthsOf(out);
  EXPECT_NEAR(l.video, 5.0, 0.05);
  EXPECT_NEAR(l.audio, 5.0, 0.05);
  EXPECT_EQ(l.pictures, 125);
  ZeExpectInStep(out, 3, kSyncTolerance);
}

TEST(ConverterDvd, RefusesTitlesAndChaptersTheInputLacks) {
  struct Refusal {
    std::string input;
    const char* options;
    const char* message;
  };
  const std::string disc = ZeDvdFixtures().folder;
  // The cases cover a title past the last, a chapter past the title's last, a reversed range, a
  // title number below 1, and a title asked of an input that is no disc.
  for (const Refusal& c : {Refusal{disc, "--title 3", "title 3: the disc has titles 1-2"},
                           Refusal{disc, "--title 1 --chapters 3", "title 1 has chapters 1-2"},
                           Refusal{disc, "--chapters 3-2", "--chapters wants A-B"},
                           Refusal{disc, "--title 0", "--title counts"},
                           Refusal{ZeTestDataPath("converter_rate_25.mp4"), "--title 1", "DVD-Video discs only"}}) {
    std::string out = ZeTestOutputPath("dvd_refused.mp4");
    ZeCliRun r = ZeRunConverter("convert " + ZeQuote(c.input) + " " + ZeQuote(out) + " " + c.options +
                                " -y --progress none");
    // Status 2 marks a request the converter refuses; a disc it cannot read gives 1, as the test
    // of damaged discs expects.
    EXPECT_EQ(r.status, 2) << c.options << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

TEST(ConverterDvd, BatchTakesDiscsAmongItsInputs) {
  std::string dir = ZeTestOutputPath("dvd_batch");
  // Clears what an earlier run left, so the files probed below come from this batch.
  ZeRunCommand("rm -rf " + ZeQuote(dir));
  ZeCliRun r = ZeRunConverter("batch --profile mp4-h264-aac --output-dir " + ZeQuote(dir) + " --progress none " +
                              ZeQuote(ZeDvdFixtures().iso) + " " + ZeQuote(ZeDvdFixtures().split + "/VIDEO_TS"));
  ASSERT_EQ(r.status, 0) << r.output;
  // The second input's path ends in /VIDEO_TS, yet its output is expected as split.mp4 and not
  // under that folder's name.
  for (const char* name : {"disc.mp4", "split.mp4"}) {
    Lengths l = lengthsOf(dir + "/" + name);
    EXPECT_NEAR(l.video, 3.0, 0.05) << name;
    EXPECT_NEAR(l.audio, 3.0, 0.05) << name;
  }
}

// The name is both the entry in the fixtures' hostile folder and part of the output's name; the
// reason is a piece of text the message must contain.
struct HostileCase {
  const char* name;
  const char* reason;
};

TEST(ConverterDvd, DamagedDiscsFailWithTheirReasonAndNoOutput) {
  for (const HostileCase& c : {HostileCase{"damaged-ifo", "IFO file of title 1 is damaged"},
                               HostileCase{"no-video-ts.iso", "no readable VIDEO_TS.IFO"},
                               HostileCase{"truncated-vob", "truncated"},
                               HostileCase{"encrypted", "encrypted (CSS)"}}) {
    std::string in = ZeDvdFixtures().hostile + "/" + c.name;
    std::string out = ZeTestOutputPath(std::string("dvd_hostile_") + c.name + ".mp4");
    // Both commands read the disc, so both must fail with the same status and reason; only convert
    // is given an output path.
    for (const std::string& command : {"info " + ZeQuote(in),
                                       "convert " + ZeQuote(in) + " " + ZeQuote(out) + " -y --progress none"}) {
      ZeCliRun r = ZeRunConverter(command);
      EXPECT_EQ(r.status, 1) << command << "\n" << r.output;
      EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    }
    // access returns 0 for a file that exists, so any other result means that the failed
    // conversion left no output behind.
    EXPECT_NE(access(out.c_str(), F_OK), 0) << out;
  }
}

}  // namespace
