// A converted file keeps what its source says about itself: its title,
// its chapters on the output's timeline, and the chosen audio track's
// language and title.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

// Ten seconds with two audio tracks (English, then a French commentary),
// a title and two chapters: "Opening" 0–4 s, "Ending" 4–10 s. Each test
// makes its own (tests run at once).
std::string taggedSource(const std::string& name) {
  std::string metadata = ZeTestOutputPath("tags_metadata_" + name + ".txt");
  std::ofstream(metadata) << ";FFMETADATA1\ntitle=My Film\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\ntitle=Opening\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=10000\ntitle=Ending\n";
  return ZeMakeFixture("tags_source_" + name + ".mkv",
                       "-f lavfi -i testsrc2=size=160x120:rate=25:duration=10 -f lavfi -i "
                       "sine=sample_rate=48000:duration=10 -f lavfi -i "
                       "sine=frequency=800:sample_rate=48000:duration=10 -i " + ZeQuote(metadata) +
                           " -map 0 -map 1 -map 2 -map_metadata 3 -map_chapters 3"
                           " -metadata:s:a:0 language=eng -metadata:s:a:1 language=fra"
                           " -metadata:s:a:1 title=Commentary -c:v libx264 -c:a aac");
}

struct Chapter {
  double start, end;
  std::string title;
};

struct TagsCase {
  const char* name;
  const char* extension;
  const char* cut;
  std::vector<Chapter> chapters;
};

void PrintTo(const TagsCase& c, std::ostream* os) { *os << c.name; }

class ConverterTags : public ::testing::TestWithParam<TagsCase> {};

TEST_P(ConverterTags, TitleChaptersAndLanguageCarryOver) {
  const TagsCase& c = GetParam();
  std::string out = ZeTestOutputPath(std::string("tags_") + c.name + "." + c.extension);
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(taggedSource(c.name)) + " " + ZeQuote(out) +
                              " --audio-stream 1 --progress none -y " + c.cut);
  ASSERT_EQ(r.status, 0) << r.output;
  int status = 0;
  std::string text = ZeRunCommand("ffprobe -v error -show_chapters -show_format -show_streams -of json " +
                                      ZeQuote(out),
                                  &status);
  ASSERT_EQ(status, 0) << text;
  nlohmann::json probe = nlohmann::json::parse(text);
  EXPECT_EQ(probe["format"]["tags"].value("title", ""), "My Film");
  const nlohmann::json* audio = ZeStreamOf(probe, "audio");
  ASSERT_TRUE(audio);
  EXPECT_EQ((*audio)["tags"].value("language", ""), "fra");
  ASSERT_EQ(probe["chapters"].size(), c.chapters.size()) << text;
  for (size_t i = 0; i < c.chapters.size(); ++i) {
    const nlohmann::json& got = probe["chapters"][i];
    EXPECT_NEAR(ZeProbeNumber(got, "start_time"), c.chapters[i].start, 0.001) << i;
    EXPECT_NEAR(ZeProbeNumber(got, "end_time"), c.chapters[i].end, 0.001) << i;
    EXPECT_EQ(got["tags"].value("title", ""), c.chapters[i].title) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ConverterTags,
    ::testing::Values(
        TagsCase{"mkv", "mkv", "", {{0, 4, "Opening"}, {4, 10, "Ending"}}},
        TagsCase{"mp4", "mp4", "", {{0, 4, "Opening"}, {4, 10, "Ending"}}},
        // A cut moves the chapters with it and clips them at its ends...
        TagsCase{"cut_across", "mkv", "--start 2 --duration 5", {{0, 2, "Opening"}, {2, 5, "Ending"}}},
        // ...and leaves out those it does not reach.
        TagsCase{"cut_after_first", "mp4", "--start 5 --duration 3", {{0, 3, "Ending"}}}),
    ZeNameOfCase());

}  // namespace
