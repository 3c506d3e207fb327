// Drawing on video frames in place and exporting them as PNG images.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/video_frame.h>

#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

// Draws outlines and text on video frames and exports frames as PNG, checking the results pixel by
// pixel. Drawing goes through a graphics context taken from the frame: a BGRA frame lends its own
// pixels, while a YUV frame or one with non-square pixels is converted first and stays converted.
// Exporting works on a copy, so the frame keeps its format and size. Saved files are read back
// with the ffmpeg and ffprobe commands, which those tests need on the machine. Paths stay in UTF-8
// for the commands and are widened to UTF-16 for the saving calls.
std::u16string Wide(const std::string& path) { return ZeUtf8ToUtf16(path); }

// Every pixel of a BGRA frame as 0xAARRGGBB.
uint32_t BgraPixel(const CZeVideoFrame& frame, int x, int y) {
  const unsigned char* p = frame.GetPanelData(0) + y * frame.GetStrideSize(0) + x * 4;
  // The cast matters for alpha: 255 << 24 does not fit a signed int, while the other three shifts
  // do.
  return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

// Fills a planar 4:2:0 frame with one grey when chroma is 128. Rows are set one at a time because
// the stride may exceed the width, and chroma sizes round up so that odd frames are covered to
// their last column and row.
void FillYuv(CZeVideoFrame& frame, uint8_t luma, uint8_t chroma) {
  int h = frame.GetFrameHeight(), w = frame.GetFrameWidth();
  for (int y = 0; y < h; ++y) memset(frame.GetPanelData(0) + y * frame.GetStrideSize(0), luma, w);
  for (int plane = 1; plane < 3; ++plane)
    for (int y = 0; y < (h + 1) / 2; ++y)
      memset(frame.GetPanelData(plane) + y * frame.GetStrideSize(plane), chroma, (w + 1) / 2);
}

// The raw 4:2:0 fixture loaded into a frame of its size.
void LoadYuvFixture(CZeVideoFrame& frame, const std::string& name, int w, int h) {
  std::ifstream in(ZeTestDataPath(name), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 64x48 needs 3072 luma bytes plus two chroma planes of 768, 4608 in all. A failed ASSERT leaves
  // only this helper, so the calling test would carry on with an unfilled frame.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(w * h * 3 / 2));
  const char* source = bytes.data();
  for (int plane = 0; plane < 3; ++plane) {
    int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
    // The file is packed without padding, so the source moves on by the plane width and the
    // destination by the stride.
    for (int y = 0; y < ph; ++y, source += pw)
      memcpy(frame.GetPanelData(plane) + y * frame.GetStrideSize(plane), source, pw);
  }
}

// Returns the picture as tightly packed RGBA bytes. The size comes from a separate ffprobe call
// that prints a line such as "64,48"; if nothing can be parsed, both stay 0 and the callers' size
// checks fail.
std::string DecodeRgba(const std::string& path, int* width, int* height) {
  std::string probe = ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                   "stream=width,height -of csv=p=0 '" + path + "'");
  *width = *height = 0;
  sscanf(probe.c_str(), "%d,%d", width, height);
  return ZeRunCommand("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgba -");
}

// Bounding box with inclusive edges. It starts inside out, so the first Add sets all four edges
// without a special case.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
  void Add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    ++count;
  }
};

TEST(FrameGraphics, DrawableFramesAreNotConverted) {
  CZeVideoFrame frame(64, 32, ZE_PIX_FMT_BGRA);
  unsigned char* pixels = frame.GetPanelData(0);
  CZeGraphics* graphics = frame.GetGraphicContextRef();
  ASSERT_NE(graphics, nullptr);
  EXPECT_TRUE(graphics->IsValid());
  // Equal addresses mean that drawing on the context writes straight into the frame, with no
  // copying back.
  EXPECT_EQ(graphics->GetBitmap()->GetScan0(), pixels);
  EXPECT_EQ(graphics->GetBitmap()->GetPixelFormat(), ZE_BITMAP_FORMAT_32BPP_ARGB);
  frame.ReleaseGraphicContextRef(graphics);
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_BGRA);
  frame.ReleaseGraphicContextRef(nullptr);  // harmless
}

TEST(FrameGraphics, OtherFramesAreConvertedAndStaySo) {
  CZeVideoFrame yuv(64, 32, ZE_PIX_FMT_YUV420P);
  CZeGraphics* graphics = yuv.GetGraphicContextRef();
  ASSERT_NE(graphics, nullptr);
  yuv.ReleaseGraphicContextRef(graphics);
  // The conversion is not undone when the context is released, so callers must expect another
  // pixel format after drawing.
  EXPECT_EQ(yuv.GetPixFormat(), ZE_PIX_FMT_BGRA);

  CZeVideoFrame wide(720, 16, ZE_PIX_FMT_BGRA);
  // The shown width is the stored width times the second argument over the first: 720 * 16 / 15 =
  // 768. Taking a context stretches the frame to that width and resets its ratio to 1.
  wide.SetSampleRatio(15, 16);
  graphics = wide.GetGraphicContextRef();
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->GetBitmap()->GetWidth(), 768);
  wide.ReleaseGraphicContextRef(graphics);
  EXPECT_EQ(wide.GetFrameWidth(), 768);
  EXPECT_DOUBLE_EQ(wide.GetSampleRatio(), 1.0);
}

// A frame without a picture is an ordinary refusal: the result is false and the log stays empty,
// unlike a failed conversion.
TEST(FrameDrawing, EmptyFrameGivesFalseWithoutMessage) {
  ZeLogCapture log;
  CZeVideoFrame empty;
  EXPECT_FALSE(empty.DrawFrame(0, 0, 10, 10, 0xFFFF0000u, ZE_LINE_STYLE_SOLID));
  EXPECT_FALSE(empty.DrawTextW(u"x"));
  EXPECT_EQ(empty.GetPixFormat(), ZE_PIX_FMT_BGRA);
  EXPECT_TRUE(log.Empty());
}

TEST(FrameDrawing, NoContextLogsItsMessage) {
  ZeLogCapture log;
  // Shown 4000 wide: bringing it to square pixels is refused.
  CZeVideoFrame unconvertible(2000, 8, ZE_PIX_FMT_BGRA);
  unconvertible.SetSampleRatio(1, 2);
  // Each call logs its own text exactly once. The text call fails as well, so the first failure
  // has not left the frame drawable.
  EXPECT_FALSE(unconvertible.DrawFrame(CZeRect(0, 0, 4, 4), 0xFFFF0000u, ZE_LINE_STYLE_DOT));
  EXPECT_EQ(log.Count("Failed to Create Graphics Context.", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(unconvertible.DrawTextW(u"x", CZeFont(), CZeRect(0, 0, 4, 4)));
  EXPECT_EQ(log.Count("Failed to create Graphics Context(video frame draw text).", ZE_LOG_ERROR), 1);
}

TEST(FrameDrawing, RectangleLandsInTheFramesOwnPixels) {
  CZeVideoFrame frame(32, 16, ZE_PIX_FMT_BGR24);
  ASSERT_TRUE(frame.DrawFrame(2, 3, 5, 4, 0xFF102030u, ZE_LINE_STYLE_SOLID));
  // Three bytes per pixel put column 2 at offset 6. The colour is given as 0xAARRGGBB but stored
  // blue first, hence 0x30, 0x20, 0x10.
  const unsigned char* p = frame.GetPanelData(0) + 3 * frame.GetStrideSize(0) + 2 * 3;
  EXPECT_EQ(p[0], 0x30);
  EXPECT_EQ(p[1], 0x20);
  EXPECT_EQ(p[2], 0x10);
  // Partly outside the frame: cut, nothing written past the buffer.
  EXPECT_TRUE(frame.DrawFrame(-5, -5, 100, 100, 0xFFFFFFFFu, ZE_LINE_STYLE_DASH));
  // A rectangle wholly outside still counts as success; clipping to nothing is no error.
  EXPECT_TRUE(frame.DrawFrame(CZeRect(500, 500, 4, 4), 0xFFFFFFFFu, ZE_LINE_STYLE_SOLID));
}

// Frames in FFmpeg's BGR565LE/BGR555LE keep blue in the top bits: a red
// outline must stay red when the frame is converted on.
TEST(FrameDrawing, SixteenBitFramesKeepTheirColours) {
  for (ZePixFormat format : {ZE_PIX_FMT_BGR565LE, ZE_PIX_FMT_BGR555LE}) {
    CZeVideoFrame frame(16, 16, format);
    ASSERT_TRUE(frame.DrawFrame(0, 0, 15, 15, 0xFFFF0000u, ZE_LINE_STYLE_SOLID));
    EXPECT_EQ(frame.GetPixFormat(), format);
    ASSERT_TRUE(frame.SetPixFormat(ZE_PIX_FMT_BGRA));
    // The mask drops alpha, which these formats cannot carry through. Red at its 5-bit maximum of
    // 31 must widen back to 255; swapped channels would give 0x000000FF here.
    EXPECT_EQ(BgraPixel(frame, 0, 0) & 0x00FFFFFFu, 0x00FF0000u) << format;
  }
}

TEST(FrameDrawing, DefaultTextIsYellowFromTheTop) {
  CZeVideoFrame shortText(320, 120, ZE_PIX_FMT_BGRA), longText(320, 120, ZE_PIX_FMT_BGRA);
  ASSERT_TRUE(shortText.DrawTextW(u"Hi"));
  ASSERT_TRUE(longText.DrawTextW(u"Hello there, a much longer line of text"));
  Box boxes[2];
  CZeVideoFrame* frames[2] = {&shortText, &longText};
  for (int i = 0; i < 2; ++i) {
    int solid = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 320; ++x) {
        uint32_t p = BgraPixel(*frames[i], x, y);
        // Zero marks an untouched pixel, so this relies on a new frame being blank.
        if (!p) continue;
        boxes[i].Add(x, y);
        EXPECT_EQ(p & 0xFF, 0u);                     // no blue
        EXPECT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF);  // red equals green
        // Glyph edges are only partly covered, so each touched pixel is tested for hue alone, and
        // just the fully opaque, fully bright ones count as solid.
        solid += (p >> 16 & 0xFF) == 255 && p >> 24 == 255;
      }
    EXPECT_GT(solid, 10) << i;
    EXPECT_LT(boxes[i].top, 8) << i;
  }
  // Lines are centred; a text filling the line starts near the left edge.
  EXPECT_GT(boxes[1].right - boxes[1].left, 3 * (boxes[0].right - boxes[0].left));
  EXPECT_LT(boxes[1].left, 20);
  // Equal margins mean left is about 319 - right, 319 being the last column: a text ending at 169
  // should start near 150.
  EXPECT_NEAR(boxes[0].left, 319 - boxes[0].right, 2);
}

TEST(FrameExport, ConvertToBitmapLeavesTheFrameAlone) {
  CZeVideoFrame frame(64, 32, ZE_PIX_FMT_YUV420P);
  // Luma 16 with neutral chroma is black in limited-range video, and 235 further down is white.
  FillYuv(frame, 16, 128);
  CZeBitmap* first = frame.ConvertToBitmap();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPixelFormat(), ZE_BITMAP_FORMAT_32BPP_ARGB);
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_YUV420P);
  EXPECT_EQ(first->GetPixel(5, 5) & 0x00FFFFFFu, 0u);
  // A second conversion reuses the copy: the first surface shows it too.
  FillYuv(frame, 235, 128);
  CZeBitmap* second = frame.ConvertToImageRef();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetScan0(), first->GetScan0());
  // Reading the first surface after the second conversion proves the sharing: a bitmap from an
  // earlier call is no snapshot and changes with the next conversion.
  EXPECT_EQ(first->GetPixel(5, 5), 0xFFFFFFFFu);
  // Each returned surface is released once, by the call that pairs with the way it was obtained;
  // null is accepted.
  CZeVideoFrame::DeallocBitmap(first);
  DeallocZeImageRef(second);
  CZeVideoFrame::DeallocBitmap(nullptr);
}

TEST(FrameExport, SavedPngMatchesTheFrameInRgb) {
  CZeVideoFrame frame(64, 48, ZE_PIX_FMT_YUV420P);
  LoadYuvFixture(frame, "drawing_testsrc_64x48.yuv", 64, 48);
  std::string path = ZeTestOutputPath("frame_testsrc.png");
  ASSERT_TRUE(frame.SaveAsImage(Wide(path).c_str()));
  EXPECT_EQ(frame.GetPixFormat(), ZE_PIX_FMT_YUV420P);
  int w = 0, h = 0;
  std::string png = DecodeRgba(path, &w, &h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  // The same picture converted to RGB by the ffmpeg CLI.
  std::string reference = ZeRunCommand(
      "ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 64x48 -i '" +
      ZeTestDataPath("drawing_testsrc_64x48.yuv") + "' -f rawvideo -pix_fmt rgba -");
  // The loops below index both strings with one counter, so equal sizes are a precondition.
  ASSERT_EQ(png.size(), reference.size());
  int worst = 0;
  for (size_t i = 0; i < png.size(); ++i)
    worst = std::max(worst, std::abs(static_cast<unsigned char>(png[i]) -
                                     static_cast<unsigned char>(reference[i])));
  EXPECT_LE(worst, 40);  // chroma upsampling differs at colour edges
  long long total = 0;
  for (size_t i = 0; i < png.size(); ++i)
    total += std::abs(static_cast<unsigned char>(png[i]) - static_cast<unsigned char>(reference[i]));
  // The mean bounds the overall error where the worst case alone would let many pixels drift. It
  // runs over 64 * 48 * 4 = 12288 bytes, alpha included, so the sum must stay below 36864.
  EXPECT_LT(static_cast<double>(total) / png.size(), 3.0);
}

TEST(FrameExport, SavedPngHasTheDisplaySize) {
  CZeVideoFrame frame(64, 48, ZE_PIX_FMT_YUV420P);
  FillYuv(frame, 100, 128);
  frame.SetSampleRatio(15, 16);
  std::string path = ZeTestOutputPath("frame_wide.png");
  ASSERT_TRUE(frame.SaveAsImage(Wide(path).c_str()));
  EXPECT_EQ(frame.GetFrameWidth(), 64);
  int w = 0, h = 0;
  DecodeRgba(path, &w, &h);
  // 64 * 16 / 15 = 68.27, which becomes 68. Only the exported copy is widened; the frame remains
  // 64 wide.
  EXPECT_EQ(w, 68);
  EXPECT_EQ(h, 48);
}

TEST(FrameExport, SixteenBitPngKeepsRedRed) {
  CZeVideoFrame frame(16, 16, ZE_PIX_FMT_BGRA);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      unsigned char* p = frame.GetPanelData(0) + y * frame.GetStrideSize(0) + x * 4;
      p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
    }
  ASSERT_TRUE(frame.SetPixFormat(ZE_PIX_FMT_BGR565LE));
  std::string path = ZeTestOutputPath("frame_565.png");
  ASSERT_TRUE(frame.SaveAsImage(Wide(path).c_str()));
  int w = 0, h = 0;
  std::string rgba = DecodeRgba(path, &w, &h);
  ASSERT_EQ(rgba.size(), 16u * 16 * 4);
  // The explicit length is needed because the zero bytes would otherwise end the string after its
  // first character.
  EXPECT_EQ(rgba.substr(0, 4), std::string("\xFF\x00\x00\xFF", 4));
}

TEST(FrameExport, RefusedSavesGiveFalse) {
  CZeVideoFrame frame(16, 16, ZE_PIX_FMT_BGRA);
  std::string path = ZeTestOutputPath("never.png");
  EXPECT_FALSE(CZeVideoFrame::SaveBitmap(nullptr, Wide(path).c_str()));
  std::string missing = ZeTestOutputPath("missing_folder") + "/frame.png";
  EXPECT_FALSE(frame.SaveAsImage(Wide(missing).c_str()));
  CZeBitmap* bitmap = frame.ConvertToBitmap();
  EXPECT_FALSE(CZeVideoFrame::SaveBitmap(bitmap, Wide(missing).c_str()));
  // The same bitmap saves correctly after the refused attempt, so a failed save leaves it usable.
  // This is the one call here that writes a file.
  EXPECT_TRUE(CZeVideoFrame::SaveBitmap(bitmap, Wide(path).c_str()));
  CZeVideoFrame::DeallocBitmap(bitmap);
  CZeVideoFrame empty;
  EXPECT_FALSE(empty.SaveAsImage(Wide(path + "2").c_str()));
}

}  // namespace
