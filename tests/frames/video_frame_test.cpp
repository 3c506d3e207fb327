/*
 * Checks what a video frame does to its buffer, size, pixel format, sample ratio and timestamp as
 * it is created, converted, cropped, padded, deinterlaced, copied and filled from FFmpeg pictures.
 * Tests write known values through pixel and fillPlane, run an operation and read back single
 * bytes whose expected values follow from arithmetic. For refusals, a log capture is opened before
 * the call to count its messages, and a FrameState taken beforehand shows whether the frame
 * changed. The buffer address serves as evidence too: a new one means a conversion took place, a
 * returning one that a buffer was reused.
 */
#include <gtest/gtest.h>

#include <set>

#include <string.h>

#include <duvizeziru/frames/video_frame.h>

#include "frames/frame_test_support.h"
#include "support/case_name.h"
#include "support/log_capture.h"

namespace {

// Plane p of a frame, row r, byte c.
unsigned char& pixel(CZeVideoFrame& frame, int plane, int row, int column) {
  // Returns a reference, so tests write through it as well as read. The column counts bytes, not
  // pixels: in BGRA, pixel c begins at 4 * c. Row and column are not checked and must lie within
  // the plane.
  return frame.GetPanelData(plane)[row * frame.GetStrideSize(plane) + column];
}

void fillPlane(CZeVideoFrame& frame, int plane, int rows, int value) {
  memset(frame.GetPanelData(plane), value, static_cast<size_t>(rows) * frame.GetStrideSize(plane));
}

// Everything a refused operation must leave as it was.
struct FrameState {
  explicit FrameState(const CZeVideoFrame& f)
      : data(f.GetPanelData(0)), size(f.GetDataSize()), width(f.GetFrameWidth()),
        height(f.GetFrameHeight()), format(f.GetPixFormat()) {}
  // Compares the buffer address, not the pixels: a conversion into a new buffer shows up even when
  // size and format match, but a pixel altered in place does not. The pointer is not owned and is
  // not dereferenced here.
  bool operator==(const FrameState& o) const {
    return data == o.data && size == o.size && width == o.width && height == o.height && format == o.format;
  }
  unsigned char* data;
  int size, width, height;
  ZePixFormat format;
};

TEST(VideoFrameBasics, DefaultFrameIsEmptyBgra) {
  CZeVideoFrame frame;
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_BGRA);
  EXPECT_EQ(frame.GetFrameWidth(), 0);
  EXPECT_EQ(frame.GetFrameHeight(), 0);
  EXPECT_FALSE(frame.IsvalidFrame());
  EXPECT_EQ(frame.GetDataSize(), 0);
  EXPECT_EQ(frame.GetDisplayWidth(), 0);
  EXPECT_DOUBLE_EQ(frame.GetSampleRatio(), 1.0);
  EXPECT_EQ(frame.GetPanelData(0), nullptr);
  EXPECT_EQ(frame.GetTimestamp(), 0);
}

TEST(VideoFrameBasics, SizedFrameIsZeroedAndLaidOut) {
  CZeVideoFrame frame(640, 480, ZE_PIX_FMT_YUV420P);
  EXPECT_TRUE(frame.IsvalidFrame());
  // 307200 luma bytes and two chroma planes of 320 x 240 = 76800 give 460800.
  ASSERT_EQ(frame.GetDataSize(), 640 * 480 * 3 / 2);
  EXPECT_EQ(frame.GetStrideSize(0), 640);
  EXPECT_EQ(frame.GetStrideSize(1), 320);
  EXPECT_EQ(frame.GetPanelData(1), frame.GetPanelData(0) + 640 * 480);
  const unsigned char* bytes = frame.GetPanelData(0);
  for (int i = 0; i < frame.GetDataSize(); ++i) ASSERT_EQ(bytes[i], 0);
}

// One refused call on a 640x480 YUV420P frame, with the log text and level it has to produce
// exactly once. The operation is a plain function pointer, so the lambdas in the table can't
// capture.
struct RefusalCase {
  const char* name;
  bool (*operation)(CZeVideoFrame&);
  const char* message;
  int level;
};

class VideoFrameRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(VideoFrameRefusal, LogsAndLeavesTheFrame) {
  const RefusalCase& c = GetParam();
  CZeVideoFrame frame(640, 480, ZE_PIX_FMT_YUV420P);
  FrameState before(frame);
  ZeLogCapture log;
  EXPECT_FALSE(c.operation(frame));
  EXPECT_EQ(log.Count(c.message, c.level), 1) << (log.Lines().empty() ? "" : log.Lines()[0].message);
  EXPECT_TRUE(FrameState(frame) == before);
}

// Sides are valid from 8 to 2048, so 7 and 2049 sit just outside. A crop is refused when it runs
// past an edge, as 600 + 200 = 800 does on 640, or starts below 0. ZE_PIX_FMT_NB, logged as 67, is
// refused like no format at all. The VDPAU format fails at the resize buffer instead, hence the
// different message.
INSTANTIATE_TEST_SUITE_P(
    Operations, VideoFrameRefusal,
    ::testing::Values(
        RefusalCase{"Width7", [](CZeVideoFrame& f) { return f.SetFrameWidth(7); }, "Error Frame Width: 7(8-2048)", ZE_LOG_ERROR},
        RefusalCase{"Width2049", [](CZeVideoFrame& f) { return f.SetFrameWidth(2049); }, "Error Frame Width: 2049(8-2048)", ZE_LOG_ERROR},
        RefusalCase{"Height0", [](CZeVideoFrame& f) { return f.SetFrameHeight(0); }, "Error Frame Height: 0(8-2048)", ZE_LOG_ERROR},
        RefusalCase{"Size", [](CZeVideoFrame& f) { return f.SetFrameSize(640, 4000); }, "Failed Set Frame Size(640x4000), Min-Max(8-2048)", ZE_LOG_WARNING},
        RefusalCase{"Stretch", [](CZeVideoFrame& f) { return f.StretchToSize(CZeSize(2, 2)); }, "Failed Set Frame Size(2x2), Min-Max(8-2048)", ZE_LOG_WARNING},
        RefusalCase{"Format67", [](CZeVideoFrame& f) { return f.SetFrameFormat(640, 480, ZE_PIX_FMT_NB); }, "Failed Set Frame format(640x480), Min-Max(8-2048), pix format: 67,", ZE_LOG_WARNING},
        RefusalCase{"FormatNone", [](CZeVideoFrame& f) { return f.SetDisplayFormat(640, 480, ZE_PIX_FMT_NONE); }, "Failed Set Frame format(640x480), Min-Max(8-2048), pix format: -1,", ZE_LOG_WARNING},
        RefusalCase{"PixNone", [](CZeVideoFrame& f) { return f.SetPixFormat(ZE_PIX_FMT_NONE); }, "Error Pix format: none", ZE_LOG_ERROR},
        RefusalCase{"PixCount", [](CZeVideoFrame& f) { return f.SetPixFormat(ZE_PIX_FMT_NB); }, "Error Pix format: none", ZE_LOG_ERROR},
        RefusalCase{"Hardware", [](CZeVideoFrame& f) { return f.SetPixFormat(ZE_PIX_FMT_VDPAU_H264); }, "Can't not malloc resize buf.", ZE_LOG_ERROR},
        RefusalCase{"CropOut", [](CZeVideoFrame& f) { return f.CropFrame(600, 0, 200, 100); }, "Out of Crop Range(640x480->200x100)", ZE_LOG_ERROR},
        RefusalCase{"CropNegative", [](CZeVideoFrame& f) { return f.CropFrame(CZeRect(-1, 0, 10, 10)); }, "Out of Crop Range(640x480->10x10)", ZE_LOG_ERROR},
        RefusalCase{"ExtendZero", [](CZeVideoFrame& f) { return f.ExtensionSize(0, 576); }, "Can't extend(640x480) to size(0x576)", ZE_LOG_ERROR},
        RefusalCase{"ExtendHuge", [](CZeVideoFrame& f) { return f.ExtensionSize(CZeSize(4096, 576)); }, "Error Frame Size(4096x576)", ZE_LOG_ERROR}),
    ZeNameOfCase());

// Asking for what the frame already has succeeds with the same buffer. This holds here because the
// pixels are square; with another sample ratio, a request for the present size does convert, as
// the 720x576 case of VideoFrameResizeRatio shows.
TEST(VideoFrameRefusal, UnchangedRequestsNeedNoConversion) {
  CZeVideoFrame frame(640, 480, ZE_PIX_FMT_YUV420P);
  FrameState before(frame);
  ZeLogCapture log;
  EXPECT_TRUE(frame.SetFrameWidth(640));
  EXPECT_TRUE(frame.SetFrameHeight(480));
  EXPECT_TRUE(frame.SetFrameSize(640, 480));
  EXPECT_TRUE(frame.SetFrameFormat(640, 480, ZE_PIX_FMT_YUV420P));
  EXPECT_TRUE(frame.SetPixFormat(ZE_PIX_FMT_YUV420P));
  EXPECT_TRUE(frame.ExtensionSize(640, 480));
  EXPECT_TRUE(log.Empty());
  EXPECT_TRUE(FrameState(frame) == before);
}

TEST(VideoFrameRefusal, EmptyFrameCannotConvert) {
  CZeVideoFrame frame;
  ZeLogCapture log;
  EXPECT_FALSE(frame.SetPixFormat(ZE_PIX_FMT_YUV420P));
  EXPECT_EQ(log.Count("Error Frame Size(0x0)", ZE_LOG_ERROR), 1);
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_BGRA);
}

TEST(VideoFrameSampleRatio, DisplayWidthFollowsTheRatio) {
  CZeVideoFrame frame(720, 576, ZE_PIX_FMT_YUV420P);
  // The arguments are stored width to shown width: 15:16 turns 720 into 720 * 16 / 15 = 768, and
  // 360 into 384. GetSampleRatio gives the inverse fraction, and the height is not scaled.
  frame.SetSampleRatio(15, 16);
  EXPECT_EQ(frame.GetDisplayWidth(), 768);
  EXPECT_DOUBLE_EQ(frame.GetSampleRatio(), 16.0 / 15.0);
  EXPECT_EQ(frame.ConvertToSampleSize(360), 384);
  EXPECT_EQ(ZeGetFrameDisplayWidth(&frame), 768);
  EXPECT_EQ(ZeGetFrameDisplayHeight(&frame), 576);
}

struct RatioCase {
  int width, height;
  int displayWidth;
  double ratio;
};

class VideoFrameResizeRatio : public ::testing::TestWithParam<RatioCase> {};

// 720 x 576 shown as 768 x 576: a conversion keeps that display aspect.
TEST_P(VideoFrameResizeRatio, KeepsTheDisplayAspect) {
  const RatioCase& c = GetParam();
  CZeVideoFrame frame(720, 576, ZE_PIX_FMT_YUV420P);
  frame.SetSampleRatio(15, 16);
  unsigned char* before = frame.GetPanelData(0);
  ASSERT_TRUE(frame.SetFrameSize(c.width, c.height));
  EXPECT_EQ(frame.GetFrameWidth(), c.width);
  EXPECT_EQ(frame.GetFrameHeight(), c.height);
  EXPECT_EQ(frame.GetDisplayWidth(), c.displayWidth);
  EXPECT_DOUBLE_EQ(frame.GetSampleRatio(), c.ratio);
  EXPECT_NE(frame.GetPanelData(0), before);  // went through the scaler
}

// The shown width is the new height times 4 / 3. At 720x480 that is 640, so the ratio is 640 /
// 720; at 640x480 it equals the stored width and the ratio becomes 1. At 720x576 the size stays,
// yet the scaler still runs.
INSTANTIATE_TEST_SUITE_P(Sizes, VideoFrameResizeRatio,
                         ::testing::Values(RatioCase{720, 480, 640, 640.0 / 720.0},
                                           RatioCase{640, 480, 640, 1.0},
                                           RatioCase{720, 576, 768, 768.0 / 720.0}),
                         [](const ::testing::TestParamInfo<RatioCase>& info) {
                           const RatioCase& c = info.param;
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "_shown" +
                                  std::to_string(c.displayWidth);
                         });

TEST(VideoFrameSampleRatio, FailedConversionKeepsTheNewRatio) {
  CZeVideoFrame frame(720, 576, ZE_PIX_FMT_YUV420P);
  frame.SetSampleRatio(15, 16);
  // The ratio is recomputed for 720x480 before the conversion fails, and the failure doesn't put
  // it back. So the frame keeps its 576 rows but reports 480 * 4 / 3 = 640 as its display width,
  // until SetDisplayFormat makes the pixels square.
  EXPECT_FALSE(frame.SetFrameFormat(720, 480, ZE_PIX_FMT_VDPAU_H264));
  EXPECT_EQ(frame.GetFrameHeight(), 576);
  EXPECT_EQ(frame.GetDisplayWidth(), 640);  // the ratio is already (720, 640)
  EXPECT_TRUE(frame.SetDisplayFormat(720, 576, ZE_PIX_FMT_YUV420P));
  EXPECT_DOUBLE_EQ(frame.GetSampleRatio(), 1.0);
}

TEST(VideoFrameConvert, PaletteToBgraIsOpaque) {
  CZeVideoFrame frame(16, 16, ZE_PIX_FMT_PAL8);
  // Plane 1 of a PAL8 frame is the palette: 256 entries of 32 bits, alpha in the top byte, then
  // red, green and blue. The pixels are still zero from construction and pick entry 0. In BGRA,
  // byte 3 is alpha, which must become 255, and byte 2 is red.
  auto* palette = reinterpret_cast<uint32_t*>(frame.GetPanelData(1));
  for (int i = 0; i < 256; ++i) palette[i] = 0x00102030u;  // alpha 0
  ASSERT_TRUE(frame.SetPixFormat(ZE_PIX_FMT_BGRA));
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      ASSERT_EQ(pixel(frame, 0, r, 4 * c + 3), 255);
      ASSERT_EQ(pixel(frame, 0, r, 4 * c + 2), 0x10);
    }
}

TEST(VideoFrameCrop, PlanarFrameIsCroppedThroughBgra) {
  CZeVideoFrame frame(720, 576, ZE_PIX_FMT_YUV420P);
  // The luma changes along rows and columns, from 16 to 215, so a crop one row or one column off
  // gives other bytes.
  for (int r = 0; r < 576; ++r)
    for (int c = 0; c < 720; ++c) pixel(frame, 0, r, c) = static_cast<unsigned char>(16 + (r + c) % 200);
  fillPlane(frame, 1, 288, 128);
  fillPlane(frame, 2, 288, 128);
  CZeVideoFrame reference = frame;
  ASSERT_TRUE(reference.SetPixFormat(ZE_PIX_FMT_BGRA));

  ASSERT_TRUE(frame.CropFrame(40, 30, 100, 100));
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_BGRA);
  EXPECT_EQ(frame.GetFrameWidth(), 100);
  EXPECT_EQ(frame.GetFrameHeight(), 100);
  // Cropping must equal converting the whole picture and cutting it afterwards. Column 40 starts
  // at byte 40 * 4 = 160, and 100 pixels take 400 bytes.
  for (int r = 0; r < 100; ++r)
    ASSERT_EQ(memcmp(&pixel(frame, 0, r, 0), &pixel(reference, 0, 30 + r, 160), 400), 0) << r;
}

TEST(VideoFrameCrop, TooSmallCropFailsAfterBecomingBgra) {
  CZeVideoFrame frame(720, 576, ZE_PIX_FMT_YUV420P);
  ZeLogCapture log;
  // 4x4 lies inside the picture, so the range check passes and the frame is turned into BGRA
  // before the minimum side of 8 refuses it. The failure therefore leaves the format changed but
  // not the size.
  EXPECT_FALSE(frame.CropFrame(0, 0, 4, 4));
  EXPECT_EQ(log.Count("Error Frame Size(4x4)", ZE_LOG_ERROR), 1);
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_BGRA);
  EXPECT_EQ(frame.GetFrameWidth(), 720);
}

TEST(VideoFrameCrop, NonSquarePixelsAreCroppedAsDisplayed) {
  CZeVideoFrame frame(720, 576, ZE_PIX_FMT_BGRA);
  frame.SetSampleRatio(15, 16);
  ZeLogCapture log;
  EXPECT_FALSE(frame.CropFrame(700, 0, 100, 100));  // 800 > 768
  EXPECT_EQ(log.Count("Out of Crop Range(768x576->100x100)", ZE_LOG_ERROR), 1);
  // The rectangle is in displayed pixels and may touch the edges: 668 + 100 = 768 and 476 + 100 =
  // 576. Afterwards the pixels are square.
  ASSERT_TRUE(frame.CropFrame(668, 476, 100, 100));
  EXPECT_EQ(frame.GetFrameWidth(), 100);
  EXPECT_DOUBLE_EQ(frame.GetSampleRatio(), 1.0);
}

TEST(VideoFrameExtension, CentresOnBlackMargins) {
  CZeVideoFrame frame(640, 480, ZE_PIX_FMT_YUV420P);
  fillPlane(frame, 0, 480, 200);
  fillPlane(frame, 1, 240, 50);
  fillPlane(frame, 2, 240, 60);
  ASSERT_TRUE(frame.ExtensionSize(CZeSize(720, 576)));
  ASSERT_EQ(frame.GetFrameWidth(), 720);
  ASSERT_EQ(frame.GetFrameHeight(), 576);
  // Margins are half the difference: (720 - 640) / 2 = 40 columns and (576 - 480) / 2 = 48 rows.
  // The picture fills columns 40 to 679 and rows 48 to 527; the checks take two opposite corners
  // and bytes just outside them.
  EXPECT_EQ(pixel(frame, 0, 48, 40), 200);
  EXPECT_EQ(pixel(frame, 0, 527, 679), 200);
  EXPECT_EQ(pixel(frame, 0, 47, 40), 0);
  EXPECT_EQ(pixel(frame, 0, 48, 39), 0);
  EXPECT_EQ(pixel(frame, 0, 528, 679), 0);
  EXPECT_EQ(pixel(frame, 0, 48, 680), 0);
  // Chroma margins are half of those, 20 and 24, and hold 128, the neutral value; chroma 0 would
  // tint the black.
  EXPECT_EQ(pixel(frame, 1, 24, 20), 50);
  EXPECT_EQ(pixel(frame, 2, 263, 339), 60);
  EXPECT_EQ(pixel(frame, 1, 23, 20), 128);
  EXPECT_EQ(pixel(frame, 2, 24, 19), 128);
  EXPECT_EQ(pixel(frame, 2, 264, 339), 128);
}

// Rows of a non-square frame hold only the stored width; the frame is
// brought to square pixels before it is centred.
TEST(VideoFrameExtension, NonSquarePixelsBecomeSquareFirst) {
  CZeVideoFrame frame(704, 576, ZE_PIX_FMT_BGRA);
  fillPlane(frame, 0, 576, 200);
  frame.SetSampleRatio(11, 12);  // shown 768 wide
  // 704 * 12 / 11 = 768 square columns leave (1024 - 768) / 2 = 128 on both sides, so the picture
  // spans 128 to 895. Centring the stored 704 columns instead would put the left edge at 160.
  ASSERT_TRUE(frame.ExtensionSize(1024, 576));
  EXPECT_EQ(frame.GetFrameWidth(), 1024);
  EXPECT_DOUBLE_EQ(frame.GetSampleRatio(), 1.0);
  EXPECT_EQ(pixel(frame, 0, 300, 4 * 127), 0);
  EXPECT_EQ(pixel(frame, 0, 300, 4 * 128), 200);
  EXPECT_EQ(pixel(frame, 0, 300, 4 * 895), 200);
  EXPECT_EQ(pixel(frame, 0, 300, 4 * 896), 0);
}

TEST(VideoFrameExtension, RefusedSizeLeavesNonSquareFrame) {
  CZeVideoFrame frame(704, 576, ZE_PIX_FMT_BGRA);
  frame.SetSampleRatio(11, 12);
  FrameState before(frame);
  ZeLogCapture log;
  // The size has to be refused before the frame is brought to square pixels. The display width
  // alone would not tell, being 768 both ways, so the snapshot compares the stored width.
  EXPECT_FALSE(frame.ExtensionSize(4096, 576));
  EXPECT_EQ(log.Count("Error Frame Size(4096x576)", ZE_LOG_ERROR), 1);
  EXPECT_TRUE(FrameState(frame) == before);
  EXPECT_EQ(frame.GetDisplayWidth(), 768);
}

TEST(VideoFrameExtension, LargerPictureIsCutToItsCentre) {
  CZeVideoFrame frame(64, 64, ZE_PIX_FMT_GRAY8);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) pixel(frame, 0, r, c) = static_cast<unsigned char>(c);
  // The offset is (64 - 32) / 2 = 16, and since the bytes hold their column number, the 32 kept
  // columns read 16 to 47.
  ASSERT_TRUE(frame.ExtensionSize(32, 64));
  EXPECT_EQ(pixel(frame, 0, 10, 0), 16);
  EXPECT_EQ(pixel(frame, 0, 10, 31), 47);
}

TEST(VideoFrameDeinterlace, SecondFieldIsLowPassedFromItsNeighbours) {
  CZeVideoFrame frame(16, 16, ZE_PIX_FMT_YUV420P);
  for (int r = 0; r < 16; ++r) memset(&pixel(frame, 0, r, 0), r % 2 ? 40 : 200, 16);
  for (int r = 0; r < 8; ++r) {
    memset(&pixel(frame, 1, r, 0), r % 2 ? 0 : 100, 8);
    memset(&pixel(frame, 2, r, 0), 77, 8);
  }
  ASSERT_TRUE(frame.CanDeinterlaced());
  // Odd rows become (-a + 4b + 2c + 4d - e + 4) / 8 over the five rows centred on c, the 4
  // rounding the division; even rows stay as they are. Rows beyond the top or bottom are replaced
  // by the nearest edge row.
  ASSERT_TRUE(frame.Deinterlace());
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(pixel(frame, 0, 0, c), 200);
    EXPECT_EQ(pixel(frame, 0, 1, c), 180);   // (-200 + 4*200 + 2*40 + 4*200 - 40 + 4) / 8, top row repeated
    EXPECT_EQ(pixel(frame, 0, 7, c), 200);   // the taps on its own field cancel: (-40 + 2*40 - 40)
    EXPECT_EQ(pixel(frame, 0, 14, c), 200);
    EXPECT_EQ(pixel(frame, 0, 15, c), 120);  // last row repeated below
  }
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(pixel(frame, 1, 2, c), 100);
    // Row 1 gives (-100 + 400 + 0 + 400 - 0 + 4) / 8 = 88. Row 3 tells that the filter reads row 1
    // as it was: with the new 88 it would come to (-88 + 800 + 4) / 8 = 89, not 100.
    EXPECT_EQ(pixel(frame, 1, 1, c), 88);
    EXPECT_EQ(pixel(frame, 1, 3, c), 100);
    EXPECT_EQ(pixel(frame, 1, 7, c), 50);
    EXPECT_EQ(pixel(frame, 2, 5, c), 77);
  }
}

TEST(VideoFrameDeinterlace, ResultsAreClippedToBytes) {
  CZeVideoFrame frame(8, 12, ZE_PIX_FMT_GRAY8);
  // The other rows are zero from construction. Row 3 is an outer tap of weight -1 for rows 1 and
  // 5, whose negative sums would wrap round to a high byte without clipping.
  memset(&pixel(frame, 0, 3, 0), 255, 8);
  ASSERT_TRUE(frame.Deinterlace());
  EXPECT_EQ(pixel(frame, 0, 1, 0), 0);   // -255 / 8 clipped
  EXPECT_EQ(pixel(frame, 0, 3, 0), 64);  // (2*255 + 4) / 8
  EXPECT_EQ(pixel(frame, 0, 5, 0), 0);
  EXPECT_EQ(pixel(frame, 0, 2, 0), 0);
}

TEST(VideoFrameDeinterlace, RefusedFramesGiveFalseSilently) {
  ZeLogCapture log;
  CZeVideoFrame bgra(16, 16, ZE_PIX_FMT_BGRA);
  // 718 and 574 are even but leave 2 when divided by 4; the 8x12 frame above is accepted. BGRA is
  // refused for its format, as 16x16 works in YUV420P.
  CZeVideoFrame oddWidth(718, 576, ZE_PIX_FMT_YUV420P);
  CZeVideoFrame oddHeight(720, 574, ZE_PIX_FMT_YUV422P);
  EXPECT_FALSE(bgra.Deinterlace());
  EXPECT_FALSE(oddWidth.Deinterlace());
  EXPECT_FALSE(oddHeight.Deinterlace());
  EXPECT_TRUE(log.Empty());
}

TEST(VideoFrameCopy, AssignmentCopiesPixelsAndEqualityIgnoresThem) {
  CZeVideoFrame source(64, 48, ZE_PIX_FMT_YUV420P);
  fillPlane(source, 0, 48, 90);
  source.SetTimestamp(400000);
  source.SetSampleRatio(10, 11);
  CZeVideoFrame copy(16, 16, ZE_PIX_FMT_BGRA);
  copy = source;
  EXPECT_EQ(copy.GetFrameWidth(), 64);
  EXPECT_EQ(copy.GetPixFormat(), ZE_PIX_FMT_YUV420P);
  EXPECT_EQ(copy.GetDataSize(), source.GetDataSize());
  EXPECT_NE(copy.GetPanelData(0), source.GetPanelData(0));
  EXPECT_EQ(memcmp(copy.GetPanelData(0), source.GetPanelData(0), source.GetDataSize()), 0);
  EXPECT_DOUBLE_EQ(copy.GetSampleRatio(), 1.1);
  EXPECT_TRUE(copy == source);

  CZeVideoFrame constructed(source);
  EXPECT_TRUE(constructed == source);
  EXPECT_EQ(pixel(constructed, 0, 47, 63), 90);

  fillPlane(copy, 0, 48, 1);
  EXPECT_TRUE(copy == source);
  copy.SetTimestamp(1);
  EXPECT_FALSE(copy == source);
  const CZeVideoFrame& itself = copy;
  // Self-assignment through a reference: the pixels and the timestamp must survive, which they
  // would not if the old contents were dropped before the copy.
  copy = itself;
  EXPECT_EQ(pixel(copy, 0, 0, 0), 1);
  EXPECT_EQ(copy.GetTimestamp(), 1);
}

TEST(VideoFrameAccess, PlaneIndexesOutsideTheRecord) {
  CZeVideoFrame frame(64, 48, ZE_PIX_FMT_YUV420P);
  ZeLogCapture log;
  EXPECT_EQ(frame.GetStrideSize(4), 0);
  EXPECT_EQ(log.Count("Error panel Index: 4", ZE_LOG_ERROR), 1);
  EXPECT_EQ(ZeGetFramePanelStrideline(-1, &frame), 0);
  EXPECT_EQ(log.Count("Error panel Index: -1", ZE_LOG_ERROR), 1);
  // A bad index is logged by the stride lookups but not by the data lookups, so the two earlier
  // lines have to go before Empty is checked.
  log.Clear();
  EXPECT_EQ(frame.GetPanelData(-1), nullptr);
  EXPECT_EQ(ZeGetFramePanelData(4, &frame), nullptr);
  EXPECT_TRUE(log.Empty());
  EXPECT_EQ(ZeGetFramePanelData(2, &frame), frame.GetPanelData(2));
  EXPECT_EQ(ZeGetFramePanelStrideline(1, &frame), 32);
  EXPECT_EQ(ZeGetFrameDatasize(&frame), 64 * 48 * 3 / 2);
}

TEST(VideoFrameAccess, FlatFunctionsAcceptNull) {
  EXPECT_EQ(ZeGetFrameDisplayWidth(nullptr), 0);
  EXPECT_EQ(ZeGetFrameDisplayHeight(nullptr), 0);
  EXPECT_EQ(ZeGetFramePanelData(0, nullptr), nullptr);
  EXPECT_EQ(ZeGetFramePanelStrideline(0, nullptr), 0);
  EXPECT_EQ(ZeGetFrameDatasize(nullptr), 0);
  ZeSetFramePixelFormat(ZE_PIX_FMT_YUV420P, nullptr);
  CZeVideoFrame frame(32, 32, ZE_PIX_FMT_BGRA);
  ZeSetFramePixelFormat(ZE_PIX_FMT_YUV420P, &frame);
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_YUV420P);
  ZeLogCapture log;
  ZeSetFramePixelFormat(ZE_PIX_FMT_NB, &frame);
  EXPECT_EQ(log.Count("Error Pix format: none", ZE_LOG_ERROR), 1);
}

// A format (-1 or 67) or size the allocation refuses fails as the
// allocation does, before the source is compared with the frame, and leaves
// the frame as it was.
TEST(VideoFrameFill, FormatOrSizeTheAllocationRefusesFailsAsTheAllocation) {
  ZeFramePtr big = ZeMakeAVFrame(3840, 2160, AV_PIX_FMT_YUV420P, 9);
  ZeFramePtr small = ZeMakeAVFrame(64, 48, AV_PIX_FMT_YUV420P, 9);
  ASSERT_TRUE(big && small);
  const struct {
    AVFrame* source;
    int width, height;
    ZePixFormat format;
    const char* refusal;
  } cases[] = {
      {big.get(), 3840, 2160, ZE_PIX_FMT_YUV420P, "Error Frame Size(3840x2160)"},
      {small.get(), 64, 48, ZE_PIX_FMT_NONE, "Error Pix format: none"},
      {small.get(), 64, 48, ZE_PIX_FMT_NB, "Error Pix format: none"},
  };
  for (const auto& c : cases) {
    CZeVideoFrame frame(64, 48, ZE_PIX_FMT_YUV420P);
    FrameState before(frame);
    ZeLogCapture log;
    EXPECT_FALSE(frame.CopyFromAVFrame(c.source, c.width, c.height, 1, 1, c.format)) << c.refusal;
    auto lines = log.Lines();
    // Two lines in this order: the allocation's own reason, then the copy reporting that it got no
    // buffer.
    ASSERT_EQ(lines.size(), 2u) << c.refusal;
    EXPECT_EQ(lines[0].message, c.refusal);
    EXPECT_EQ(lines[1].message, "Failed to realloc data  buf.");
    EXPECT_TRUE(FrameState(frame) == before) << c.refusal;
  }
}

// Pictures that cannot supply the frame's planes would be read past their end.
TEST(VideoFrameFill, PictureThatCannotFillTheFrameIsRefused) {
  ZeFramePtr small = ZeMakeAVFrame(64, 48, AV_PIX_FMT_YUV420P, 9);
  ZeFramePtr grey = ZeMakeAVFrame(64, 48, AV_PIX_FMT_GRAY8, 9);
  CZeVideoFrame frame;
  ZeLogCapture log;
  EXPECT_FALSE(frame.CopyFromAVFrame(small.get(), 128, 96, 0, 0, ZE_PIX_FMT_YUV420P));
  EXPECT_EQ(log.Count("Decoded picture(64x48, yuv420p) can't fill frame(128x96, yuv420p)", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(frame.CopyFromAVFrame(grey.get(), 64, 48, 0, 0, ZE_PIX_FMT_YUV420P));
  EXPECT_EQ(log.Count("Decoded picture(64x48, gray) can't fill frame(64x48, yuv420p)", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(frame.CopyFromAVFrame(nullptr, 64, 48, 0, 0, ZE_PIX_FMT_YUV420P));
  EXPECT_EQ(frame.GetDataSize(), 0);
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_BGRA);
}

TEST(VideoFrameFill, CopiesPlanesAndTakesTheRatio) {
  ZeFramePtr source = ZeMakeAVFrame(64, 48, AV_PIX_FMT_YUV420P, 0);
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 64; ++c) source->data[0][r * source->linesize[0] + c] = static_cast<uint8_t>(r + c);
  memset(source->data[1], 33, static_cast<size_t>(source->linesize[1]) * 24);
  CZeVideoFrame frame;
  ASSERT_TRUE(frame.CopyFromAVFrame(source.get(), 64, 48, 15, 16, ZE_PIX_FMT_YUV420P));
  // 64 * 16 / 15 is 68.27, which becomes 68. The pixels checked below are the last of their
  // planes, 47 + 63 = 110 in the luma and row 23, byte 31 in the 32x24 chroma, so a copy that
  // stops short shows.
  EXPECT_EQ(frame.GetDisplayWidth(), 68);
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_YUV420P);
  EXPECT_EQ(pixel(frame, 0, 47, 63), 110);
  EXPECT_EQ(pixel(frame, 1, 23, 31), 33);
}

// A pooled frame decoding one size, converted after every decode, settles on
// two buffers and reuses them from then on.
TEST(VideoFrameFill, PooledFrameKeepsItsBuffers) {
  ZeFramePtr source = ZeMakeAVFrame(176, 144, AV_PIX_FMT_YUV420P, 100);
  CZeVideoFrame frame;
  ASSERT_TRUE(frame.CopyFromAVFrame(source.get(), 176, 144, 0, 0, ZE_PIX_FMT_YUV420P));
  unsigned char* decoded = frame.GetPanelData(0);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(frame.CopyFromAVFrame(source.get(), 176, 144, 0, 0, ZE_PIX_FMT_YUV420P));
    EXPECT_EQ(frame.GetPanelData(0), decoded);
  }
  // Conversion reads one buffer and writes another, so the decode buffer must be kept aside rather
  // than freed. From here the addresses have to alternate between these two.
  ASSERT_TRUE(frame.SetFrameFormat(88, 72, ZE_PIX_FMT_BGRA));
  unsigned char* converted = frame.GetPanelData(0);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(frame.CopyFromAVFrame(source.get(), 176, 144, 0, 0, ZE_PIX_FMT_YUV420P));
    EXPECT_EQ(frame.GetPanelData(0), decoded) << i;
    ASSERT_TRUE(frame.SetFrameFormat(88, 72, ZE_PIX_FMT_BGRA));
    EXPECT_EQ(frame.GetPanelData(0), converted) << i;
  }
}

// The muxer's fitting: a decoded HD picture scaled down, then padded to the
// encoder's size, after every decode. After the first round no conversion
// allocates: the same two buffers take turns.
TEST(VideoFrameFill, FittingAfterEveryDecodeAllocatesOnce) {
  ZeFramePtr source = ZeMakeAVFrame(1280, 720, AV_PIX_FMT_YUV420P, 100);
  CZeVideoFrame frame;
  std::set<unsigned char*> seen;
  auto note = [&](int round) {
    // Round 0 gathers the addresses left by decoding, scaling and padding, three at the most; a
    // later address outside that set would be a new allocation.
    if (round > 0) {
      EXPECT_TRUE(seen.count(frame.GetPanelData(0))) << "round " << round;
    }
    seen.insert(frame.GetPanelData(0));
  };
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(frame.CopyFromAVFrame(source.get(), 1280, 720, 0, 0, ZE_PIX_FMT_YUV420P));
    note(i);
    // 1280x720 at 720 wide is 405 rows, here 404, an even number because YUV420P chroma has half
    // the rows. Padding to 480 then adds 38 rows above and below.
    ASSERT_TRUE(frame.SetFrameFormat(720, 404, ZE_PIX_FMT_YUV420P));
    note(i);
    ASSERT_TRUE(frame.ExtensionSize(720, 480));
    note(i);
  }
  EXPECT_LE(seen.size(), 3u);
}

}  // namespace
