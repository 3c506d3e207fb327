// DPG files as the converter writes them: the decoder opens the MPEG-1
// video section and the MP2 audio section as two streams, times the pictures
// by the header's count and rate, and seeks through its table of sequence
// headers.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "conversion/dpg_header.h"
#include "decoder/decoding_support.h"
#include "support/dpg_fixture.h"
#include "support/case_name.h"

namespace {

// The table's entries: (pictures before the header, its offset).
std::vector<std::pair<uint32_t, uint32_t>> sequenceTable(const std::string& path, const DpgHeader& h) {
  // An entry is two 32-bit numbers, so the table size divided by 8 is the number of entries. A
  // file that can't be opened gives an empty table and a short read ends it early; callers check
  // the size before relying on it.
  std::vector<std::pair<uint32_t, uint32_t>> table;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return table;
  fseek(f, h.tableOffset, SEEK_SET);
  uint32_t entry[2];
  for (uint32_t i = 0; i < h.tableSize / 8 && fread(entry, 4, 2, f) == 2; ++i) table.push_back({entry[0], entry[1]});
  fclose(f);
  return table;
}

class DpgRates : public ::testing::TestWithParam<int> {};

TEST_P(DpgRates, BothSectionsDecodeWithTheHeadersPicturesAndRate) {
  const int fps = GetParam();
  std::string path = ZeDpgFixture(fps);
  DpgHeader h;
  ASSERT_TRUE(ReadDpgHeader(path, h));
  // The fixture lasts four seconds: 96 pictures at 24 a second, 60 at 15.
  ASSERT_EQ(h.frames, static_cast<uint32_t>(4 * fps));
  CZeStartedDecoder decoder(path);
  ASSERT_EQ(decoder.getLastError(), 0u);
  ASSERT_EQ(decoder.GetVideoStreamCount(), 1);
  ASSERT_EQ(decoder.GetAudioStreamCount(), 1);
  EXPECT_EQ(ZeUtf16ToUtf8(decoder.GetVideoCodecName()), "mpeg1video");
  EXPECT_NEAR(decoder.GetVideoFrameRate(), fps, 0.01);
  EXPECT_NEAR(decoder.GetVideoLength() / 1e7, h.frames / h.framesPerSecond, 0.01);
  EXPECT_EQ(decoder.GetAudioSampleRate(), static_cast<int>(h.sampleRate));
  // The table is the last section, so its end is also the end of the file.
  EXPECT_EQ(decoder.GetFileSize(), static_cast<long long>(h.tableOffset + h.tableSize));
  ASSERT_TRUE(decoder.StartDecoder());
  ZeDecodedTotals totals = ZePullEverything(decoder);
  EXPECT_EQ(totals.videoFrames, static_cast<int>(h.frames));
  // The steps are 416,667 ticks at 24 pictures a second and 666,667 at 15, each allowed to be off
  // by 1000 ticks, a tenth of a millisecond.
  for (size_t i = 1; i < totals.videoTimestamps.size(); ++i)
    EXPECT_NEAR(totals.videoTimestamps[i] - totals.videoTimestamps[i - 1], 1e7 / fps, 1000) << "picture " << i;
  // MP2 frames of 1152 samples: the sound ends within one of the pictures' end.
  EXPECT_NEAR(static_cast<double>(totals.audioSamples) / h.sampleRate, 4.0, 1152.0 / h.sampleRate + 0.001);
}

INSTANTIATE_TEST_SUITE_P(Rates, DpgRates, ::testing::Values(24, 15),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "fps"; });

TEST(DpgInput, SeekStartsAtTheSequenceHeaderAtOrBeforeTheTime) {
  const int fps = 24;
  std::string path = ZeDpgFixture(fps);
  DpgHeader h;
  ASSERT_TRUE(ReadDpgHeader(path, h));
  std::vector<std::pair<uint32_t, uint32_t>> table = sequenceTable(path, h);
  ASSERT_GE(table.size(), 3u);
  for (double seconds : {2.0, 0.5, 3.9}) {
    SCOPED_TRACE(seconds);
    // The last entry that is not past the wanted picture wins, which relies on the table being in
    // rising order. For 2.0 seconds the limit is picture 48, for 0.5 it is 12, and for 3.9 it is
    // 93.6.
    uint32_t expected = 0;
    for (const auto& entry : table)
      if (entry.first <= seconds * fps) expected = entry.first;
    // A new decoder for each time, so one seek can't influence the next. The seek comes after
    // StartDecoder and before anything is pulled.
    CZeStartedDecoder decoder(path);
    ASSERT_EQ(decoder.getLastError(), 0u);
    ASSERT_TRUE(decoder.StartDecoder());
    ASSERT_TRUE(decoder.SeekMediaFile(static_cast<long long>(seconds * 1e7)));
    ZeDecodedTotals totals = ZePullEverything(decoder);
    ASSERT_FALSE(totals.videoTimestamps.empty());
    EXPECT_NEAR(totals.videoTimestamps.front() / 1e7, static_cast<double>(expected) / fps, 0.002);
    // Play runs from the found header to the end: if it had 48 pictures before it, 96 - 48 = 48
    // would remain.
    EXPECT_EQ(totals.videoFrames, static_cast<int>(h.frames - expected));
    ASSERT_FALSE(totals.audioTimestamps.empty());
    // The sound has to start where the pictures do, not at the time that was asked for.
    EXPECT_NEAR(totals.audioTimestamps.front() / 1e7, static_cast<double>(expected) / fps, 0.05);
  }
}

TEST(DpgInput, TruncatedFileIsRefusedWithItsReason) {
  std::string path = ZeDpgFixture(15);
  DpgHeader h;
  ASSERT_TRUE(ReadDpgHeader(path, h));
  std::string cut = ZeTestOutputPath("dpg_truncated.dpg");
  int status = -1;
  // The cut falls in the middle of the video section, so the header survives but promises more
  // data than the file holds.
  ZeRunCommand("head -c " + std::to_string(h.videoOffset + h.videoSize / 2) + " '" + path + "' > '" + cut + "'",
               &status);
  ASSERT_EQ(status, 0);
  CZeStartedDecoder decoder(cut);
  EXPECT_NE(decoder.getLastError(), 0u);
  EXPECT_NE(std::string(decoder.GetOpenFailure()).find("truncated or damaged DPG"), std::string::npos)
      << decoder.GetOpenFailure();
}

}  // namespace
