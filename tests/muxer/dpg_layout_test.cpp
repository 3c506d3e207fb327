/*
 * Checks the DPG header arithmetic on plain numbers, with no muxer or file: stream facts and
 * section sizes go in, a header with offsets comes out, and that header is turned into
 * little-endian bytes.
 */
#include <gtest/gtest.h>

#include "muxer/dpg_layout.h"

namespace {

struct FrameRateCase {
  int num;
  int den;
  uint32_t field;
};

// num/den is how long one frame lasts, so 1001/24000 gives 24000 * 256 / 1001 = 6137.86, rounded
// to 6138. A zero on either side gives 0 instead of a division by zero.
TEST(DpgLayout, FrameRateFieldIsFramesPerSecondTimes256Rounded) {
  const FrameRateCase cases[] = {
      {1001, 30000, 7672}, {1, 25, 6400}, {1001, 24000, 6138}, {1, 15, 3840}, {1, 5, 1280}, {0, 25, 0}, {1, 0, 0},
  };
  for (const FrameRateCase& c : cases)
    EXPECT_EQ(ZeDpgFrameRateField(c.num, c.den), c.field) << c.num << "/" << c.den;
}

TEST(DpgLayout, SectionsAreAlignedToFourBytes) {
  ZeDpgStreamFacts facts;
  facts.hasVideo = true;
  facts.frameCount = 7;
  facts.timeBaseNum = 1;
  facts.timeBaseDen = 24;
  ZeDpgHeader header;
  // Audio follows the 48-byte header: 48 + 1001 = 1049, rounded up to 1052 for the video.
  ASSERT_TRUE(ZeDpgMakeHeader(facts, 1001, 1030, &header));
  EXPECT_EQ(header.videoOffset, 1052u);
  EXPECT_EQ(header.tableOffset, 2084u);  // 1052 + 1030 = 2082, rounded up
  EXPECT_EQ(header.sampleRate, 0u);      // no audio: no rate, no codec
  EXPECT_EQ(header.frameCount, 7u);
  EXPECT_EQ(header.lastField, 3u);

  uint8_t bytes[ZE_DPG_HEADER_SIZE];
  ZeDpgSerializeHeader(header, bytes);
  const uint8_t start[] = {'D', 'P', 'G', '2', 7, 0, 0, 0, 0x00, 0x18, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12), std::vector<uint8_t>(start, start + 12));
  EXPECT_EQ(std::vector<uint8_t>(bytes + 28, bytes + 32), (std::vector<uint8_t>{0x1C, 0x04, 0, 0}));
}

TEST(DpgLayout, RefusesFilesBeyondThirtyTwoBitOffsets) {
  ZeDpgHeader header;
  // 48 + 0xFFFFFFF0 alone no longer fits in 32 bits.
  EXPECT_FALSE(ZeDpgMakeHeader(ZeDpgStreamFacts(), 0xFFFFFFF0ull, 0x100, &header));
}

}  // namespace
