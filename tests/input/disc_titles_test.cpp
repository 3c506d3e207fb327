// DVD-Video discs authored by dvdauthor: their titles read from the IFO files
// in every form a user hands over, a decoder on one title, a title whose VOB
// is split in two files, and damaged discs refused with their reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/api/last_error.h>
#include <duvizeziru/api/title_api.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/input/disc_titles.h>

#include "decoder/decoding_support.h"
#include "support/dvd_fixture.h"
#include "support/case_name.h"

namespace {

// 25 pictures a second, in 100 ns.
constexpr int64_t kPictureTicks = 400000;

// The path is a function instead of a string, so kForms can be set up before the tests run while
// the fixture is asked for its path when a test body calls path().
struct PathForm {
  const char* name;
  std::string (*path)();
};

// The listing test holds each of these forms to the same expected titles, so a new form must lead
// to a disc with the same two titles. The last one differs in content as well as in path: its VOB
// is split over two files.
const PathForm kForms[] = {
    {"folder", [] { return ZeDvdFixtures().folder; }},
    {"folder_slash", [] { return ZeDvdFixtures().folder + "/"; }},
    {"video_ts", [] { return ZeDvdFixtures().folder + "/VIDEO_TS"; }},
    {"video_ts_ifo", [] { return ZeDvdFixtures().folder + "/VIDEO_TS/VIDEO_TS.IFO"; }},
    {"iso", [] { return ZeDvdFixtures().iso; }},
    {"split_vob", [] { return ZeDvdFixtures().split; }},
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// PathForm. Without it a failing case would be printed as raw bytes.
void PrintTo(const PathForm& form, std::ostream* out) { *out << form.name; }

class DiscForms : public ::testing::TestWithParam<PathForm> {};

TEST_P(DiscForms, ListTheTitlesWithTheirLengthsChaptersAndTracks) {
  std::string path = GetParam().path();
  ASSERT_TRUE(ZeIsDiscPath(path));
  std::vector<ZeDiscTitle> titles;
  std::string error;
  ASSERT_TRUE(ZeReadDiscTitles(path, &titles, &error)) << error;
  // Fatal on purpose: the loop below indexes titles[0] and titles[1] without a further check. The
  // same holds for the audio count before audio[0] is read.
  ASSERT_EQ(titles.size(), 2u);
  const double lengths[] = {2.0, 3.0};
  const size_t chapters[] = {2, 3};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("title " + std::to_string(i + 1));
    EXPECT_EQ(titles[i].index, static_cast<int>(i + 1));
    EXPECT_NEAR(titles[i].lengthSeconds, lengths[i], 0.05);
    ASSERT_EQ(titles[i].chapterSeconds.size(), chapters[i]);
    // The chapter lengths must add up to the title's length, so a chapter that is missing, counted
    // twice or measured wrongly shows here even when the count is right.
    double sum = 0;
    for (double s : titles[i].chapterSeconds) sum += s;
    EXPECT_NEAR(sum, lengths[i], 0.05);
    ASSERT_EQ(titles[i].audio.size(), 1u);
    EXPECT_EQ(titles[i].audio[0].languageCode, "en");
    EXPECT_EQ(titles[i].audio[0].channels, 2);
    EXPECT_EQ(titles[i].audio[0].name, "English AC-3 2.0");
    EXPECT_TRUE(titles[i].subtitles.empty());
  }
  // The result is a title number counted from 1, not an index into the vector. Title 2 is the
  // longer one, 3 seconds against 2.
  EXPECT_EQ(ZeMainDiscTitle(titles), 2);
}

INSTANTIATE_TEST_SUITE_P(Forms, DiscForms, ::testing::ValuesIn(kForms),
                         ZeNameOfCase());

TEST(DiscTitles, OtherPathsAreNoDisc) {
  const std::string fixture = ZeDvdFixtures().folder;
  // These come close to a disc without being one: a VOB from inside the disc folder, the folder
  // next to VIDEO_TS, a plain MPEG file, and an .iso name with no file behind it. The C++ and the
  // C function must agree on each.
  for (const std::string& path : {fixture + "/VIDEO_TS/VTS_01_1.VOB", fixture + "/AUDIO_TS",
                                  ZeTestDataPath("decoder_mpeg2_ac3.mpg"), std::string("/nonexistent.iso")}) {
    EXPECT_FALSE(ZeIsDiscPath(path)) << path;
    EXPECT_EQ(ZeIsDiscPathUtf8(path.c_str()), 0) << path;
  }
}

TEST(DiscTitles, CListGivesTheSameFacts) {
  ZeTitleList* list = ZeOpenTitleList(ZeDvdFixtures().iso.c_str());
  ASSERT_NE(list, nullptr) << ZeGetLastErrorUtf8();
  EXPECT_EQ(ZeTitleCount(list), 2);
  EXPECT_EQ(ZeMainTitle(list), 2);
  ZeTitleInfo info;
  // The caller states the size of its struct before the call, since that size limits what gets
  // filled in, as the shorter struct further down shows.
  info.structSize = sizeof(info);
  ASSERT_EQ(ZeGetTitleInfo(list, 2, &info), 1);
  EXPECT_EQ(info.index, 2);
  EXPECT_NEAR(info.lengthSeconds, 3.0, 0.05);
  EXPECT_EQ(info.chapters, 3);
  EXPECT_EQ(info.angles, 1);
  EXPECT_EQ(info.audioTracks, 1);
  EXPECT_EQ(info.subtitleTracks, 0);
  EXPECT_EQ(info.isMain, 1);
  // Chapters count from 1 here. Title 2 has three, so 3 is the last valid number and 4 yields -1.
  EXPECT_GT(ZeGetTitleChapterSeconds(list, 2, 3), 0.5);
  EXPECT_EQ(ZeGetTitleChapterSeconds(list, 2, 4), -1);
  ZeTitleTrack track;
  track.structSize = sizeof(track);
  // Titles count from 1 but tracks from 0: title 1 has audio track 0, and asking for track 1
  // returns 0.
  ASSERT_EQ(ZeGetTitleAudioTrack(list, 1, 0, &track), 1);
  EXPECT_STREQ(track.name, "English AC-3 2.0");
  EXPECT_STREQ(track.language, "en");
  EXPECT_STREQ(track.format, "AC-3");
  EXPECT_EQ(track.channels, 2);
  EXPECT_EQ(ZeGetTitleAudioTrack(list, 1, 1, &track), 0);
  EXPECT_EQ(ZeGetTitleSubtitleTrack(list, 1, 0, &track), 0);
  EXPECT_EQ(ZeGetTitleInfo(list, 3, &info), 0);
  // A caller built against a shorter struct gets no more than it has.
  ZeTitleInfo shorter{};
  // The size ends right before the chapters field. Index lies inside it and is filled, while
  // chapters must keep the 0 from the initializer; title 1 has two chapters, so a write past the
  // stated size would show.
  shorter.structSize = offsetof(ZeTitleInfo, chapters);
  ASSERT_EQ(ZeGetTitleInfo(list, 1, &shorter), 1);
  EXPECT_EQ(shorter.index, 1);
  EXPECT_EQ(shorter.chapters, 0);
  ZeFreeTitleList(list);
}

// A decoder on a title whose threads end before it goes.
class TitleDecoder : public CZeDecoder {
public:
  TitleDecoder(const std::string& path, int title)
      : CZeDecoder(ZeUtf8ToUtf16(path).c_str(), ZeTitleChoice{title, 0, 0}) {}
  // A derived destructor's body runs before the base class is torn down, so the threads stop while
  // the CZeDecoder part is still whole.
  ~TitleDecoder() override { ExitDecodeThread(); }
};

// Asking for title 0 leaves the choice to the decoder, which is expected to open title 2, the main
// one. Other numbers open the title they name.
struct TitleCase {
  int asked;
  int opened;
  double seconds;
};

TEST(DiscDecoder, OpensTheChosenTitleWithTheDiscsStreamNames) {
  for (const TitleCase& c : {TitleCase{0, 2, 3.0}, TitleCase{1, 1, 2.0}, TitleCase{2, 2, 3.0}}) {
    SCOPED_TRACE("title " + std::to_string(c.asked));
    TitleDecoder decoder(ZeDvdFixtures().folder, c.asked);
    ASSERT_EQ(decoder.getLastError(), 0u);
    EXPECT_TRUE(decoder.IsDVD());
    EXPECT_EQ(decoder.GetDiscTitle(), c.opened);
    ASSERT_EQ(decoder.GetAudioStreamCount(), 1);
    EXPECT_EQ(ZeUtf16ToUtf8(decoder.GetAudioStreamName(0)), "English AC-3 2.0");
    EXPECT_EQ(ZeUtf16ToUtf8(decoder.GetVideoStreamName(0)), "video stream 1");
    // Times are in 100 ns units, hence 1e7 to a second. The time origin is subtracted to leave the
    // title's own duration.
    EXPECT_NEAR((decoder.GetFileLength() - decoder.GetTimeOrigin()) / 1e7, c.seconds, 0.1);
    ASSERT_TRUE(decoder.StartDecoder());
    ZeDecodedTotals totals = ZePullEverything(decoder);
    // Adding 0.5 before the cast rounds to the nearest picture: 3.0 seconds give 75.5, cut to 75,
    // and 2.0 seconds give 50.
    EXPECT_EQ(totals.videoFrames, static_cast<int>(c.seconds * 25 + 0.5));
    EXPECT_NEAR(totals.audioSamples / 48000.0, c.seconds, 0.05);
  }
}

// Plays title 2 and returns the times of its pictures. The audio index is set before StartDecoder,
// and -1 names no stream. The checks are EXPECT because the ASSERT macros need a function that
// returns void.
std::vector<int64_t> pictureTimes(const std::string& path) {
  TitleDecoder decoder(path, 2);
  EXPECT_EQ(decoder.getLastError(), 0u) << path;
  decoder.SetAudioStreamIndex(-1);
  EXPECT_TRUE(decoder.StartDecoder());
  return ZePullEverything(decoder).videoTimestamps;
}

TEST(DiscDecoder, TitleSplitOverTwoVobFilesHasNoGapOrJump) {
  std::vector<int64_t> whole = pictureTimes(ZeDvdFixtures().folder);
  std::vector<int64_t> split = pictureTimes(ZeDvdFixtures().split);
  // Three seconds at 25 pictures. Checking the size first keeps two empty lists from passing as
  // equal.
  ASSERT_EQ(whole.size(), 75u);
  EXPECT_EQ(split, whole);
  // The 90 kHz clock rounds a picture's time by a few microseconds at most.
  for (size_t i = 1; i < split.size(); ++i)
    EXPECT_NEAR(split[i] - split[i - 1], kPictureTicks, 1000) << "picture " << i;
}

TEST(DiscDecoder, TitleOfTwoVobsWithTheirOwnClocksPlaysThemBackToBack) {
  TitleDecoder decoder(ZeDvdFixtures().joined, 1);
  ASSERT_EQ(decoder.getLastError(), 0u);
  ASSERT_TRUE(decoder.StartDecoder());
  ZeDecodedTotals totals = ZePullEverything(decoder);
  // Five seconds at 25 pictures, over both VOBs. The loop below also measures the step across the
  // seam, where a clock taken over unadjusted from the second VOB would show as a jump.
  ASSERT_EQ(totals.videoFrames, 125);
  for (size_t i = 1; i < totals.videoTimestamps.size(); ++i)
    EXPECT_NEAR(totals.videoTimestamps[i] - totals.videoTimestamps[i - 1], kPictureTicks, 1000) << "picture " << i;
  EXPECT_NEAR(totals.audioSamples / 48000.0, 5.0, 0.05);
  EXPECT_TRUE(ZeNonDecreasing(totals.audioTimestamps));
}

struct HostileCase {
  const char* name;
  const char* reason;  // part of the error
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileDiscs : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDiscs, AreRefusedWithTheirReason) {
  std::string path = ZeDvdFixtures().hostile + "/" + GetParam().name;
  IZeDecoderInterface* decoder = ZeCreateDecoderTitle(path.c_str(), 0);
  EXPECT_EQ(decoder, nullptr);
  // The null check above is not fatal, so a decoder that opened against expectation is still
  // released. The error text is read after this call and must still be there.
  ZeDestroyDecoder(decoder);
  EXPECT_NE(std::string(ZeGetLastErrorUtf8()).find(GetParam().reason), std::string::npos)
      << ZeGetLastErrorUtf8();
}

INSTANTIATE_TEST_SUITE_P(Damage, HostileDiscs,
                         ::testing::Values(HostileCase{"damaged-ifo", "IFO file of title 1 is damaged"},
                                           HostileCase{"no-video-ts.iso", "no readable VIDEO_TS.IFO"},
                                           HostileCase{"truncated-vob", "truncated"},
                                           HostileCase{"encrypted", "encrypted (CSS)"}),
                         [](const ::testing::TestParamInfo<HostileCase>& p) {
                           // GoogleTest accepts only letters, digits and underscores in a case
                           // name, so "no-video-ts.iso" becomes "no_video_ts_iso".
                           std::string n = p.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(DiscDecoder, DamageTheDiscCanReadPastStillPlays) {
  std::vector<ZeDiscTitle> titles;
  std::string error;
  // The title set's IFO is garbled but its backup copy is whole.
  ASSERT_TRUE(ZeReadDiscTitles(ZeDvdFixtures().hostile + "/damaged-ifo-backup-good", &titles, &error)) << error;
  EXPECT_EQ(titles.size(), 2u);
  for (const char* name : {"damaged-ifo-backup-good", "bad-sectors-vob"}) {
    SCOPED_TRACE(name);
    TitleDecoder decoder(ZeDvdFixtures().hostile + "/" + name, 2);
    ASSERT_EQ(decoder.getLastError(), 0u);
    ASSERT_TRUE(decoder.StartDecoder());
    // The undamaged title has 75 pictures. Bad sectors may cost some of them, so the bound asks
    // just for more than one second's worth.
    EXPECT_GT(ZePullEverything(decoder).videoFrames, 25);
  }
}

TEST(DiscDecoder, TitleTheDiscLacksIsRefused) {
  // One past the last title and one below the first. Zero is left out because it is a valid
  // request for the decoder's own choice.
  for (int title : {3, -1}) {
    EXPECT_EQ(ZeCreateDecoderTitle(ZeDvdFixtures().folder.c_str(), title), nullptr);
    EXPECT_NE(std::string(ZeGetLastErrorUtf8()).find("no title " + std::to_string(title)), std::string::npos)
        << ZeGetLastErrorUtf8();
  }
}

}  // namespace
