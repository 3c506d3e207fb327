/*
 * Checks when a resize context gets a scaler and when it carries an alpha fix. Each test builds a
 * context from source and destination size and format, then reads back its state. Refused formats
 * and an empty source show as a null scaler, not as an exception.
 */
#include <gtest/gtest.h>

#include "frames/resize_context.h"
#include "support/log_capture.h"

namespace {

TEST(ResizeContext, PaletteToBgraCarriesTheAlphaFix) {
  CZeResizeContext context(16, 16, ZE_PIX_FMT_PAL8, 32, 24, ZE_PIX_FMT_BGRA);
  ASSERT_NE(context.GetScaler(), nullptr);
  EXPECT_TRUE(context.HasAlphaFix());
  // The row count follows the destination height of 24, not the source's 16.
  EXPECT_EQ(context.GetAlphaRows(), 24);
}

TEST(ResizeContext, PaletteToRgbaHasNoAlphaFix) {
  CZeResizeContext context(16, 16, ZE_PIX_FMT_PAL8, 32, 24, ZE_PIX_FMT_RGBA);
  ASSERT_NE(context.GetScaler(), nullptr);
  EXPECT_FALSE(context.HasAlphaFix());
  EXPECT_EQ(context.GetAlphaRows(), 0);
}

// The error names the side at fault and the format's number, and a one-bit source still gets a
// scaler.
TEST(ResizeContext, UnsupportedFormatsAreLoggedAndGiveNoScaler) {
  ZeLogCapture log;
  CZeResizeContext output(16, 16, ZE_PIX_FMT_YUV420P, 16, 16, ZE_PIX_FMT_VDPAU_H264);
  EXPECT_EQ(output.GetScaler(), nullptr);
  EXPECT_EQ(log.Count("Can't support Output PixFormat: 36", ZE_LOG_ERROR), 1);
  CZeResizeContext input(16, 16, ZE_PIX_FMT_XVMC_MPEG2_MC, 16, 16, ZE_PIX_FMT_BGRA);
  EXPECT_EQ(input.GetScaler(), nullptr);
  EXPECT_EQ(log.Count("Can't support Input PixFormat: 15", ZE_LOG_ERROR), 1);
  CZeResizeContext ok(16, 16, ZE_PIX_FMT_MONOBLACK, 16, 16, ZE_PIX_FMT_BGRA);
  EXPECT_NE(ok.GetScaler(), nullptr);
}

TEST(ResizeContext, EmptySourceGivesNoScalerSilently) {
  ZeLogCapture log;
  CZeResizeContext context(0, 0, ZE_PIX_FMT_BGRA, 16, 16, ZE_PIX_FMT_BGRA);
  EXPECT_EQ(context.GetScaler(), nullptr);
  EXPECT_TRUE(log.Empty());
  ZePicture none = {};
  // Without a scaler, Scale returns 0 even for pictures with null planes.
  EXPECT_EQ(context.Scale(none, 0, none), 0);
}

// One differing value, here the output format or the source height, is enough to fail the match.
TEST(ResizeContext, MatchesOnlyItsOwnGeometry) {
  CZeResizeContext context(64, 48, ZE_PIX_FMT_YUV420P, 32, 24, ZE_PIX_FMT_BGRA);
  EXPECT_TRUE(context.Matches(64, 48, ZE_PIX_FMT_YUV420P, 32, 24, ZE_PIX_FMT_BGRA));
  EXPECT_FALSE(context.Matches(64, 48, ZE_PIX_FMT_YUV420P, 32, 24, ZE_PIX_FMT_RGBA));
  EXPECT_FALSE(context.Matches(64, 40, ZE_PIX_FMT_YUV420P, 32, 24, ZE_PIX_FMT_BGRA));
}

}  // namespace
