// PNG export of surfaces, checked by decoding the files with the ffmpeg CLI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/image_export.h>

#include "frames/bitmap_layout_name.h"
#include "support/test_paths.h"

namespace {

// Saves small surfaces as PNG or JPEG and checks the files by decoding them with ffmpeg. Each
// export first looks up an encoder id by MIME type, then passes surface, UTF-16 path and id to the
// save call. The PNG tests compare every pixel across the surface layouts, while the JPEG test
// allows for lossy coding by sampling flat areas. Refused arguments must give false and leave no
// file behind.
ZeGUID PngClsid() {
  ZeGUID clsid = {};
  // An EXPECT, because ASSERT can only be used in functions returning void.
  EXPECT_EQ(ZeGetEncoderClsid(u"image/png", &clsid), 0);
  return clsid;
}

// The file decoded by ffmpeg as RGBA bytes, with its size.
std::string DecodeRgba(const std::string& path, int* width, int* height) {
  std::string probe = ZeRunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries stream=width,height,codec_name "
      "-of csv=p=0 '" + path + "'");
  // Room for the 31 characters the scan format allows plus the terminator.
  char codec[32] = {};
  *width = *height = 0;
  // ffprobe prints fields in its own order, not the requested one, so the codec comes first, as in
  // "png,37,11".
  sscanf(probe.c_str(), "%31[^,],%d,%d", codec, width, height);
  EXPECT_STREQ(codec, "png") << probe;
  return ZeRunCommand("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgba -");
}

TEST(EncoderClsid, PngAndJpegAreKnown) {
  ZeGUID clsid = {};
  EXPECT_EQ(ZeGetEncoderClsid(u"image/png", &clsid), 0);
  EXPECT_EQ(clsid.Data1, 0x557CF406u);
  EXPECT_EQ(clsid.Data4[7], 0x2E);
  // The result is the encoder's index, 0 for PNG and 1 for JPEG, or -1 if unknown. The id pointer
  // may be null when only the index is wanted.
  EXPECT_EQ(ZeGetEncoderClsid(u"image/png", nullptr), 0);
  EXPECT_EQ(ZeGetEncoderClsid(u"image/jpeg", &clsid), 1);
  EXPECT_EQ(clsid.Data1, 0x557CF401u);
  EXPECT_EQ(ZeGetEncoderClsid(u"image/gif", &clsid), -1);
  // The MIME type has to match in full; a prefix finds nothing.
  EXPECT_EQ(ZeGetEncoderClsid(u"image", &clsid), -1);
  EXPECT_EQ(ZeGetEncoderClsid(nullptr, &clsid), -1);
}

// A JPEG is lossy: each 8x8 block of one colour comes back near that colour.
TEST(SurfaceExport, JpegHoldsTheSurfaceColours) {
  const int w = 64, h = 32;
  std::vector<uint8_t> memory(static_cast<size_t>(w) * h * 3, 0);
  CZeBitmap bitmap(w, h, w * 3, ZE_BITMAP_FORMAT_24BPP_RGB, memory.data());
  // Paints 16x16 cells of one colour. At (36, 20) the cell is column 2, row 1: red 120, green 200,
  // blue 90, or 0xFF78C85A.
  auto colourOf = [](int x, int y) {
    return 0xFF000000u | ((x / 16) * 60) << 16 | ((y / 16) * 200) << 8 | 90;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, colourOf(x, y));
  std::string path = ZeTestOutputPath("export.jpg");
  ZeGUID clsid = {};
  ASSERT_EQ(ZeGetEncoderClsid(u"image/jpeg", &clsid), 1);
  ASSERT_TRUE(ZeSaveBitmap(&bitmap, ZeUtf8ToUtf16(path).c_str(), &clsid));
  std::string codec = ZeRunCommand("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                                   path + "'");
  // ffprobe reports a still JPEG under the codec name mjpeg.
  EXPECT_EQ(codec, "mjpeg,64,32\n");
  std::string rgb = ZeRunCommand("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(rgb.size(), static_cast<size_t>(w) * h * 3);
  // Samples one pixel per cell, 4 in from its corner, away from the colour edges where JPEG errors
  // gather.
  for (int y = 4; y < h; y += 16)
    for (int x = 4; x < w; x += 16) {
      uint32_t want = colourOf(x, y);
      const unsigned char* got = reinterpret_cast<const unsigned char*>(&rgb[(y * w + x) * 3]);
      EXPECT_NEAR(got[0], (want >> 16) & 0xFF, 8) << x << "," << y;
      EXPECT_NEAR(got[1], (want >> 8) & 0xFF, 8) << x << "," << y;
      EXPECT_NEAR(got[2], want & 0xFF, 8) << x << "," << y;
    }
}

// One surface layout to export; exact is false for the 16-bit formats, whose widened values may
// differ by one.
struct ExportCase {
  ZeBitmapFormat format;
  ZeBitmapChannelOrder order;
  bool exact;
};

// Carries only the parameter type for TEST_P. The plain TEST cases with the same suite name do not
// use it.
class SurfaceExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(SurfaceExport, PngHoldsTheSurfacePixels) {
  const ExportCase& c = GetParam();
  const int w = 37, h = 11;  // odd sizes catch stride mistakes
  int bpp = CZeBitmap::BytesPerPixel(c.format);
  // Six spare bytes per row, filled with 0xAB: at 3 bytes per pixel a row holds 111 bytes and the
  // stride is 117. An export that took the rows as packed would pick up padding and skew the
  // picture.
  int stride = w * bpp + 6;
  std::vector<uint8_t> memory(static_cast<size_t>(stride) * h, 0xAB);
  CZeBitmap bitmap(w, h, stride, c.format, memory.data(), c.order);
  // The factors keep each channel within a byte: 36 * 7 = 252, 10 * 23 = 230 and 46 * 5 = 230.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bitmap.SetPixel(x, y, 0xFF000000u | (x * 7) << 16 | (y * 23) << 8 | ((x + y) * 5));
  // Format and order are part of the name so that the cases do not overwrite each other's files.
  std::string path = ZeTestOutputPath("export_" + std::to_string(c.format) + "_" +
                                      std::to_string(c.order) + ".png");
  ZeGUID clsid = PngClsid();
  ASSERT_TRUE(ZeSaveBitmap(&bitmap, ZeUtf8ToUtf16(path).c_str(), &clsid));
  int dw = 0, dh = 0;
  std::string rgba = DecodeRgba(path, &dw, &dh);
  ASSERT_EQ(dw, w);
  ASSERT_EQ(dh, h);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(w) * h * 4);
  // 16-bit layouts: the surface reports its narrowed values widened, which a
  // PNG reader may widen one step differently.
  int tolerance = c.exact ? 0 : 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Read back from the surface, not computed again, since a 16-bit surface has already dropped
      // the low bits.
      uint32_t want = bitmap.GetPixel(x, y);
      const unsigned char* got = reinterpret_cast<const unsigned char*>(&rgba[(y * w + x) * 4]);
      EXPECT_NEAR(got[0], (want >> 16) & 0xFF, tolerance) << x << "," << y;
      EXPECT_NEAR(got[1], (want >> 8) & 0xFF, tolerance) << x << "," << y;
      EXPECT_NEAR(got[2], want & 0xFF, tolerance) << x << "," << y;
      EXPECT_EQ(got[3], want >> 24) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SurfaceExport,
    ::testing::Values(ExportCase{ZE_BITMAP_FORMAT_24BPP_RGB, ZE_BITMAP_RED_HIGH, true},
                      ExportCase{ZE_BITMAP_FORMAT_32BPP_ARGB, ZE_BITMAP_RED_HIGH, true},
                      ExportCase{ZE_BITMAP_FORMAT_16BPP_RGB565, ZE_BITMAP_RED_HIGH, false},
                      ExportCase{ZE_BITMAP_FORMAT_16BPP_RGB555, ZE_BITMAP_RED_HIGH, false},
                      ExportCase{ZE_BITMAP_FORMAT_16BPP_RGB565, ZE_BITMAP_BLUE_HIGH, false},
                      ExportCase{ZE_BITMAP_FORMAT_16BPP_RGB555, ZE_BITMAP_BLUE_HIGH, false}),
    [](const ::testing::TestParamInfo<ExportCase>& info) {
      // Test names must be unique within the suite, so the channel order has to be part of them as
      // well as the format.
      return ZeBitmapLayoutName(info.param.format, info.param.order);
    });

TEST(SurfaceExport, AlphaIsKept) {
  std::vector<uint8_t> memory(8 * 8 * 4, 0);
  CZeBitmap bitmap(8, 8, 32, ZE_BITMAP_FORMAT_32BPP_ARGB, memory.data());
  bitmap.SetPixel(3, 3, 0x40102030u);
  std::string path = ZeTestOutputPath("export_alpha.png");
  ZeGUID clsid = PngClsid();
  ASSERT_TRUE(ZeSaveBitmap(&bitmap, ZeUtf8ToUtf16(path).c_str(), &clsid));
  int w = 0, h = 0;
  std::string rgba = DecodeRgba(path, &w, &h);
  ASSERT_EQ(rgba.size(), 8u * 8 * 4);
  // The pixel starts at byte (3 * 8 + 3) * 4 = 108. Its colour comes back unscaled by the alpha of
  // 0x40, so the file holds straight alpha.
  EXPECT_EQ(rgba.substr((3 * 8 + 3) * 4, 4), std::string("\x10\x20\x30\x40", 4));
  EXPECT_EQ(rgba[3], 0);
}

TEST(SurfaceExport, RefusedInputsGiveFalseAndWriteNothing) {
  std::vector<uint8_t> memory(8 * 8 * 3, 0);
  CZeBitmap bitmap(8, 8, 24, ZE_BITMAP_FORMAT_24BPP_RGB, memory.data());
  ZeGUID clsid = PngClsid();
  ZeGUID other = clsid;
  // Flipping one bit gives an id that belongs to neither known encoder.
  other.Data1 ^= 1;
  std::string path = ZeTestOutputPath("export_refused.png");
  std::u16string wide = ZeUtf8ToUtf16(path);
  EXPECT_FALSE(ZeSaveBitmap(nullptr, wide.c_str(), &clsid));
  EXPECT_FALSE(ZeSaveBitmap(&bitmap, nullptr, &clsid));
  EXPECT_FALSE(ZeSaveBitmap(&bitmap, wide.c_str(), nullptr));
  EXPECT_FALSE(ZeSaveBitmap(&bitmap, wide.c_str(), &other));
  // A row of 8 pixels needs 24 bytes, so a stride of 4 makes the bitmap invalid.
  CZeBitmap invalid(8, 8, 4, ZE_BITMAP_FORMAT_24BPP_RGB, memory.data());
  EXPECT_FALSE(ZeSaveBitmap(&invalid, wide.c_str(), &clsid));
  // Checked before the last case, which uses another path: none of the refusals above may leave
  // even an empty file.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  std::string missing = ZeTestOutputPath("no_such_folder") + "/x.png";
  EXPECT_FALSE(ZeSaveBitmap(&bitmap, ZeUtf8ToUtf16(missing).c_str(), &clsid));
}

}  // namespace
