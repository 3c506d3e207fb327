/*
 * Pins down the layout facts reported for pixel formats: row width in bytes, channel count and
 * depth, storage type and whether a format counts as YUV. Row widths run from a table of cases,
 * one test each. The other facts are checked directly, first for known formats and then for values
 * that get the defaults.
 */
#include <gtest/gtest.h>

#include <duvizeziru/frames/pix_format_info.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "support/case_name.h"

namespace {

// The format is a plain number because it is cast to ZePixFormat for the call and to AVPixelFormat
// for the test's name.
struct RowWidthCase {
  int format;
  int width;
  int plane;
  int bytes;
};

class RowWidth : public ::testing::TestWithParam<RowWidthCase> {};

TEST_P(RowWidth, MatchesTheLayoutOfThePlane) {
  const RowWidthCase& c = GetParam();
  EXPECT_EQ(ZeGetPixelChannelBytesWidth(static_cast<ZePixFormat>(c.format), c.width, c.plane), c.bytes);
}

// Partial bytes round up: 5 pixels of 12 bits are 60 bits, so 8 bytes. Chroma rounds its pixels
// first: 5 become 3, then 6 bytes at 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Formats, RowWidth,
    ::testing::Values(RowWidthCase{0, 7, 1, 4},      // chroma width rounded up
                      RowWidthCase{0, 7, 0, 7},      // luma
                      RowWidthCase{30, 10, 0, 40},   // BGRA
                      RowWidthCase{18, 5, 0, 8},     // 12 bits a pixel
                      RowWidthCase{9, 10, 0, 2},     // 1 bit a pixel
                      RowWidthCase{44, 3, 0, 6},     // 16-bit 5:6:5
                      RowWidthCase{11, 100, 0, 100}, // palette indexes
                      RowWidthCase{11, 100, 1, -1},  // the palette has no row width
                      RowWidthCase{54, 5, 2, 6},     // 16-bit chroma
                      RowWidthCase{1, 5, 2, 10},     // packed ignores the plane
                      RowWidthCase{7, 9, 1, 3},      // 4:1:1 chroma
                      RowWidthCase{2, -4, 0, -12}),  // negative widths stay negative
    [](const ::testing::TestParamInfo<RowWidthCase>& info) {
      const RowWidthCase& c = info.param;
      // FFmpeg returns null for a number it does not know, and a std::string must not be built
      // from null.
      const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(c.format));
      return ZeCaseName(std::string(format ? format : "unknown") + "_width" +
                        (c.width < 0 ? "minus" + std::to_string(-c.width) : std::to_string(c.width)) + "_plane" +
                        std::to_string(c.plane));
    });

// NV12 counts 2 channels here, where FFmpeg's descriptor lists 3 components, so these answers
// cannot simply be read from the descriptors.
TEST(PixFormatFacts, FixedTableOverridesWhatFFmpegWouldSay) {
  EXPECT_EQ(ZeGetPixelChannelCount(ZE_PIX_FMT_NV12), 2);
  EXPECT_EQ(ZeGetPixelType(ZE_PIX_FMT_PAL8), ZE_PIXEL_TYPE_PALETTE);
  EXPECT_EQ(ZeGetPixelChannelDepth(ZE_PIX_FMT_BGR4), 4);
  EXPECT_FALSE(ZeIsYUVColorSpace(ZE_PIX_FMT_UYYVYY411));
  EXPECT_FALSE(ZeIsYUVColorSpace(ZE_PIX_FMT_NV21));
  EXPECT_TRUE(ZeIsYUVColorSpace(ZE_PIX_FMT_YUVA420P));
  EXPECT_TRUE(ZeIsYUVColorSpace(ZE_PIX_FMT_UYVY422));
  EXPECT_EQ(ZeGetPixelChannelCount(ZE_PIX_FMT_Y400A), 3);
  EXPECT_EQ(ZeGetPixelType(ZE_PIX_FMT_Y400A), ZE_PIXEL_TYPE_PLANAR);
  EXPECT_EQ(ZeGetPixelChannelCount(ZE_PIX_FMT_YUVA420P), 4);
  EXPECT_EQ(ZeGetPixelChannelDepth(ZE_PIX_FMT_RGB48LE), 16);
  EXPECT_EQ(ZeGetPixelType(ZE_PIX_FMT_BGR555LE), ZE_PIXEL_TYPE_PACKED);
}

// Such values get ordinary answers, not errors, so a caller cannot tell from them that the format
// is unknown.
TEST(PixFormatFacts, ValuesOutsideTheTableGetTheDefaults) {
  for (int value : {-1, 15, 36, 61, 67, 100, -5}) {
    ZePixFormat format = static_cast<ZePixFormat>(value);
    EXPECT_EQ(ZeGetPixelChannelCount(format), 3) << value;
    EXPECT_EQ(ZeGetPixelType(format), ZE_PIXEL_TYPE_PLANAR) << value;
    EXPECT_EQ(ZeGetPixelChannelDepth(format), 8) << value;
    EXPECT_FALSE(ZeIsYUVColorSpace(format)) << value;
  }
}

}  // namespace
