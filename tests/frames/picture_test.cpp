/*
 * Checks filling, copying, cropping and centred blitting of raw pictures against bytes worked out
 * by hand. The fill, crop and blit tests paint their pictures with known values, make a call and
 * read the planes back byte by byte. Destinations are painted beforehand so that bytes left alone
 * can be told from bytes written. YUV420P chroma is checked apart from luma, because its halved
 * sizes and offsets are where rounding shows.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include <duvizeziru/frames/picture.h>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "core/legacy_ids.h"

namespace {

// A picture laid out by FFmpeg (rows packed) in a buffer of its own; every
// byte of plane p, row r, column c starts as a known pattern.
struct TestPicture {
  // The buffer gets its size before the planes are laid out, since picture holds raw pointers into
  // it. Resizing it later, or copying the struct, could leave picture aimed at memory other than
  // its own buffer.
  TestPicture(ZePixFormat format, int width, int height) {
    AVPixelFormat av = ZeToAVPixelFormat(format);
    buffer.resize(av_image_get_buffer_size(av, width, height, 1));
    av_image_fill_arrays(picture.data, picture.linesize, buffer.data(), av, width, height, 1);
  }
  // The column counts bytes, not pixels: channel k of pixel c in a BGRA picture is column 4 * c +
  // k.
  unsigned char& at(int plane, int row, int column) {
    return picture.data[plane][row * picture.linesize[plane] + column];
  }
  // Neighbouring columns differ by 1 and neighbouring rows by 7, so a copy that is off by one
  // either way shows. Values wrap at 256.
  void fillPattern(int planes, int rows[], int seed) {
    for (int p = 0; p < planes; ++p)
      for (int r = 0; r < rows[p]; ++r)
        for (int c = 0; c < picture.linesize[p]; ++c) at(p, r, c) = static_cast<unsigned char>(seed + p * 50 + r * 7 + c);
  }
  std::vector<unsigned char> buffer;
  ZePicture picture = {};
};

TEST(PictureFill, Yuv420pGetsBlackLumaAndNeutralChromaOverWholeLines) {
  // Odd sizes make the chroma round up to 4x3; filling only 7 / 2 = 3 columns or 5 / 2 = 2 rows
  // would leave 0x33 behind.
  TestPicture pic(ZE_PIX_FMT_YUV420P, 7, 5);
  memset(pic.buffer.data(), 0x33, pic.buffer.size());
  ZeFillPictureColor(&pic.picture, ZE_PIX_FMT_YUV420P, 7, 5, 0);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(pic.at(0, r, c), 0);
  for (int p = 1; p <= 2; ++p)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(pic.at(p, r, c), 0x80) << p << " " << r << " " << c;
}

// Both buffers are walked whole, so a stray write in any plane fails the test.
TEST(PictureFill, OtherColoursAndNonYuvFormatsLeaveThePicture) {
  TestPicture yuv(ZE_PIX_FMT_YUV420P, 8, 8);
  memset(yuv.buffer.data(), 0x33, yuv.buffer.size());
  ZeFillPictureColor(&yuv.picture, ZE_PIX_FMT_YUV420P, 8, 8, 1);
  TestPicture bgra(ZE_PIX_FMT_BGRA, 8, 8);
  memset(bgra.buffer.data(), 0x33, bgra.buffer.size());
  ZeFillPictureColor(&bgra.picture, ZE_PIX_FMT_BGRA, 8, 8, 0);
  for (unsigned char b : yuv.buffer) ASSERT_EQ(b, 0x33);
  for (unsigned char b : bgra.buffer) ASSERT_EQ(b, 0x33);
}

TEST(PictureFill, PaddedLinesAreFilledBeyondTheWidth) {
  // Lines are longer than the picture: 16 bytes for 6 luma pixels, 12 for 3 chroma pixels. A
  // chroma plane takes 2 lines, so the second one starts at byte 24. A fill by width alone would
  // leave 0x33 in the padding.
  std::vector<unsigned char> luma(16 * 4, 0x33), chroma(12 * 2 * 2, 0x33);
  ZePicture picture = {{luma.data(), chroma.data(), chroma.data() + 24, nullptr}, {16, 12, 12, 0}};
  ZeFillPictureColor(&picture, ZE_PIX_FMT_YUV420P, 6, 4, 0);
  for (unsigned char b : luma) EXPECT_EQ(b, 0);
  for (unsigned char b : chroma) EXPECT_EQ(b, 0x80);
}

// Pointers and line sizes are copied, not pixels: the destination ends up sharing byte with the
// source. The two null calls only have to return.
TEST(PictureCopy, CopiesTheRecordAndIgnoresNull) {
  unsigned char byte = 0;
  ZePicture source = {{&byte, nullptr, nullptr, nullptr}, {3, 0, 0, 0}};
  ZePicture destination = {};
  ZeCopyAVPicture(&destination, &source);
  EXPECT_EQ(destination.data[0], &byte);
  EXPECT_EQ(destination.linesize[0], 3);
  ZeCopyAVPicture(nullptr, &source);
  ZeCopyAVPicture(&destination, nullptr);
}

TEST(PictureCrop, CopiesTheRectangleOfEachPlane) {
  TestPicture source(ZE_PIX_FMT_YUV420P, 100, 100);
  int rows[] = {100, 50, 50};
  source.fillPattern(3, rows, 1);
  TestPicture crop(ZE_PIX_FMT_YUV420P, 20, 10);
  // After the source size come the rectangle's left and top, then its width and height. In the
  // chroma planes this halves to 10x5 from column 5, row 10.
  ASSERT_TRUE(ZeCropAVPicture(&crop.picture, &source.picture, ZE_PIX_FMT_YUV420P, 100, 100, 10, 20, 20, 10));
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 20; ++c) ASSERT_EQ(crop.at(0, r, c), source.at(0, 20 + r, 10 + c));
  for (int p = 1; p <= 2; ++p)
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 10; ++c) ASSERT_EQ(crop.at(p, r, c), source.at(p, 10 + r, 5 + c));
}

// Chroma rows are taken one row higher when the rectangle reaches the bottom.
TEST(PictureCrop, ChromaRowsShiftUpAtTheBottomEdge) {
  TestPicture source(ZE_PIX_FMT_YUV420P, 100, 100);
  int rows[] = {100, 50, 50};
  source.fillPattern(3, rows, 1);
  TestPicture crop(ZE_PIX_FMT_YUV420P, 100, 49);
  // Top 51 plus height 49 reaches the source's end at 100. 51 / 2 is 25, but the expected first
  // chroma row is 24, so the crop's 25 chroma rows come from source rows 24 to 48.
  ASSERT_TRUE(ZeCropAVPicture(&crop.picture, &source.picture, ZE_PIX_FMT_YUV420P, 100, 100, 0, 51, 100, 49));
  for (int r = 0; r < 49; ++r) ASSERT_EQ(crop.at(0, r, 3), source.at(0, 51 + r, 3));
  for (int r = 0; r < 25; ++r) ASSERT_EQ(crop.at(1, r, 3), source.at(1, 24 + r, 3)) << r;
}

// The whole height must not reach before the first chroma row.
TEST(PictureCrop, FullHeightReadsChromaFromTheFirstRow) {
  TestPicture source(ZE_PIX_FMT_YUV420P, 64, 64);
  int rows[] = {64, 32, 32};
  source.fillPattern(3, rows, 5);
  TestPicture crop(ZE_PIX_FMT_YUV420P, 32, 64);
  // This rectangle touches the bottom too, but starts at row 0, where one row higher would be row
  // -1.
  ASSERT_TRUE(ZeCropAVPicture(&crop.picture, &source.picture, ZE_PIX_FMT_YUV420P, 64, 64, 16, 0, 32, 64));
  for (int p = 1; p <= 2; ++p)
    for (int r = 0; r < 32; ++r) ASSERT_EQ(crop.at(p, r, 0), source.at(p, r, 8));
}

// In 16x16 pixels each index from 0 to 255 occurs once, so a value names its place: 6 * 16 + 4 =
// 100 is row 6, column 4. The 256 palette entries of 4 bytes are expected whole, whatever the
// rectangle.
TEST(PictureCrop, PaletteCopiesIndexesAndThePalette) {
  TestPicture source(ZE_PIX_FMT_PAL8, 16, 16);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) source.at(0, r, c) = static_cast<unsigned char>(r * 16 + c);
  for (int i = 0; i < 1024; ++i) source.picture.data[1][i] = static_cast<unsigned char>(i * 3);
  TestPicture crop(ZE_PIX_FMT_PAL8, 8, 8);
  ASSERT_TRUE(ZeCropAVPicture(&crop.picture, &source.picture, ZE_PIX_FMT_PAL8, 16, 16, 4, 6, 8, 8));
  EXPECT_EQ(crop.at(0, 0, 0), 6 * 16 + 4);
  EXPECT_EQ(crop.at(0, 7, 7), 13 * 16 + 11);
  EXPECT_EQ(memcmp(crop.picture.data[1], source.picture.data[1], 1024), 0);
}

// The refusals are a negative left, a negative width, a bottom at 9 + 8 = 17 of 16 rows, and a
// null source. The arguments have to be checked before the first row is copied, or 0x11 would be
// overwritten.
TEST(PictureCrop, RefusedRectanglesCopyNothing) {
  TestPicture source(ZE_PIX_FMT_BGRA, 16, 16);
  memset(source.buffer.data(), 0x55, source.buffer.size());
  TestPicture crop(ZE_PIX_FMT_BGRA, 8, 8);
  memset(crop.buffer.data(), 0x11, crop.buffer.size());
  EXPECT_FALSE(ZeCropAVPicture(&crop.picture, &source.picture, ZE_PIX_FMT_BGRA, 16, 16, -1, 0, 8, 8));
  EXPECT_FALSE(ZeCropAVPicture(&crop.picture, &source.picture, ZE_PIX_FMT_BGRA, 16, 16, 0, 0, -8, 8));
  // Rows below the source would be read from outside it.
  EXPECT_FALSE(ZeCropAVPicture(&crop.picture, &source.picture, ZE_PIX_FMT_BGRA, 16, 16, 0, 9, 8, 8));
  EXPECT_FALSE(ZeCropAVPicture(&crop.picture, nullptr, ZE_PIX_FMT_BGRA, 16, 16, 0, 0, 8, 8));
  for (unsigned char b : crop.buffer) ASSERT_EQ(b, 0x11);
}

// Pixel value of a BGRA test picture: its column and row in two channels.
void paintCoordinates(TestPicture& pic, int width, int height) {
  // A coordinate is stored in one byte, so it is unambiguous only up to 256 pixels a side.
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      pic.at(0, r, 4 * c) = static_cast<unsigned char>(c);
      pic.at(0, r, 4 * c + 1) = static_cast<unsigned char>(r);
      pic.at(0, r, 4 * c + 2) = 1;
      pic.at(0, r, 4 * c + 3) = 1;
    }
}

struct BltCase {
  int sourceSize;
  int firstColumn;  // where the source starts in the destination (or -1: it is cut)
  int sourceStart;  // first source row/column copied
  int copied;       // rows/columns copied
};

class PictureBlt : public ::testing::TestWithParam<BltCase> {};

TEST_P(PictureBlt, CentresTheSourceInA100x100Destination) {
  const BltCase& c = GetParam();
  TestPicture source(ZE_PIX_FMT_BGRA, c.sourceSize, c.sourceSize);
  paintCoordinates(source, c.sourceSize, c.sourceSize);
  TestPicture destination(ZE_PIX_FMT_BGRA, 100, 100);
  memset(destination.buffer.data(), 0xEE, destination.buffer.size());
  ASSERT_TRUE(ZeBltAVPicture(&destination.picture, &source.picture, ZE_PIX_FMT_BGRA, 100, 100,
                             c.sourceSize, c.sourceSize));
  int start = c.firstColumn;
  for (int r = 0; r < 100; ++r) {
    for (int col = 0; col < 100; ++col) {
      // The copied area is the half-open square from start to start + copied. Painted coordinates
      // stay below 150, so none can be mistaken for the background 0xEE, which is 238.
      bool inside = r >= start && r < start + c.copied && col >= start && col < start + c.copied;
      if (inside) {
        ASSERT_EQ(destination.at(0, r, 4 * col), c.sourceStart + col - start) << r << "," << col;
        ASSERT_EQ(destination.at(0, r, 4 * col + 1), c.sourceStart + r - start) << r << "," << col;
      } else {
        ASSERT_EQ(destination.at(0, r, 4 * col), 0xEE) << r << "," << col;
      }
    }
  }
}

// The margin is (100 - source) / 2, cut towards zero: 51 gives 24 before and 25 after. A larger
// source is skipped into by the same half difference: 150 is copied from 25 to 124, and 101 loses
// just its last row and column.
INSTANTIATE_TEST_SUITE_P(Sizes, PictureBlt,
                         ::testing::Values(BltCase{50, 25, 0, 50},     // smaller: equal margins
                                           BltCase{51, 24, 0, 51},     // odd: extra pixel right and down
                                           BltCase{101, 0, 0, 100},    // (100 - 101) / 2 = 0
                                           BltCase{150, 0, 25, 100}),  // larger: its centre
                         [](const ::testing::TestParamInfo<BltCase>& info) {
                           return "source" + std::to_string(info.param.sourceSize);
                         });

// The luma margin is (40 - 20) / 2 = 10 and the chroma margin (20 - 10) / 2 = 5, so chroma fills
// rows and columns 5 to 14. The points checked sit at those edges, just inside and just outside.
TEST(PictureBltChroma, Yuv420pPlanesAreCentredByTheirOwnSize) {
  TestPicture source(ZE_PIX_FMT_YUV420P, 20, 20);
  memset(source.buffer.data(), 0x10, source.buffer.size());
  TestPicture destination(ZE_PIX_FMT_YUV420P, 40, 40);
  memset(destination.buffer.data(), 0xEE, destination.buffer.size());
  ASSERT_TRUE(ZeBltAVPicture(&destination.picture, &source.picture, ZE_PIX_FMT_YUV420P, 40, 40, 20, 20));
  EXPECT_EQ(destination.at(0, 10, 10), 0x10);
  EXPECT_EQ(destination.at(0, 9, 10), 0xEE);
  EXPECT_EQ(destination.at(1, 5, 5), 0x10);
  EXPECT_EQ(destination.at(1, 14, 14), 0x10);
  EXPECT_EQ(destination.at(1, 15, 14), 0xEE);
  EXPECT_EQ(destination.at(2, 4, 5), 0xEE);
}

// A source width of 0, a destination height of -1 and a null destination are each refused.
TEST(PictureBltRefusal, ZeroSizesAndNullPicturesGiveFalse) {
  TestPicture source(ZE_PIX_FMT_BGRA, 8, 8);
  TestPicture destination(ZE_PIX_FMT_BGRA, 8, 8);
  EXPECT_FALSE(ZeBltAVPicture(&destination.picture, &source.picture, ZE_PIX_FMT_BGRA, 8, 8, 0, 8));
  EXPECT_FALSE(ZeBltAVPicture(&destination.picture, &source.picture, ZE_PIX_FMT_BGRA, 8, -1, 8, 8));
  EXPECT_FALSE(ZeBltAVPicture(nullptr, &source.picture, ZE_PIX_FMT_BGRA, 8, 8, 8, 8));
}

}  // namespace
