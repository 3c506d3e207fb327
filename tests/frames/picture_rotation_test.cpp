// Quarter turns of pictures, plane by plane.
#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "frames/picture_rotation.h"

namespace {

TEST(ZePictureRotation, WhichFormatsTurnPlaneByPlane) {
  struct Case { AVPixelFormat format; int degrees; bool turns; };
  const Case cases[] = {
      {AV_PIX_FMT_YUV420P, 90, true},   {AV_PIX_FMT_YUV420P, 180, true},
      {AV_PIX_FMT_YUV420P, 270, true},  {AV_PIX_FMT_NV12, 90, true},
      {AV_PIX_FMT_BGRA, 270, true},     {AV_PIX_FMT_RGB24, 90, true},
      {AV_PIX_FMT_GRAY16LE, 90, true},  {AV_PIX_FMT_YUV444P, 90, true},
      // A quarter turn would swap the chroma's horizontal and vertical halving.
      {AV_PIX_FMT_YUV422P, 90, false},  {AV_PIX_FMT_YUV422P, 180, true},
      {AV_PIX_FMT_YUV411P, 270, false},
      // Pixels packed in pairs, bits or a palette.
      {AV_PIX_FMT_YUYV422, 180, false}, {AV_PIX_FMT_MONOBLACK, 180, false},
      {AV_PIX_FMT_PAL8, 90, false},
      {AV_PIX_FMT_YUV420P, 45, false},  {AV_PIX_FMT_YUV420P, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CZePictureRotator::CanRotate(c.format, c.degrees), c.turns)
        << av_get_pix_fmt_name(c.format) << " by " << c.degrees;
}

// Every byte of a picture gets a value of its own place (wrapping at 251,
// a prime, so neighbours differ in every plane).
AVFrame* numberedPicture(int width, int height, AVPixelFormat format) {
  AVFrame* f = av_frame_alloc();
  f->width = width;
  f->height = height;
  f->format = format;
  EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
  int value = 0;
  for (int p = 0; p < 4 && f->data[p]; ++p) {
    const int rows = p == 0 || p == 3 ? height : AV_CEIL_RSHIFT(height, av_pix_fmt_desc_get(format)->log2_chroma_h);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < f->linesize[p]; ++x) f->data[p][y * f->linesize[p] + x] = (value++) % 251;
  }
  return f;
}

// The bytes of pixel (x, y) of plane p.
std::vector<uint8_t> pixelAt(const AVFrame* f, int p, int x, int y, int bytes) {
  const uint8_t* at = f->data[p] + y * f->linesize[p] + x * bytes;
  return std::vector<uint8_t>(at, at + bytes);
}

struct Corner { int x, y; };

struct TurnCase {
  int degrees;
  // Where the source's top-left and top-right pixels land, in a turned
  // picture of w x h: -1 stands for the last column or row.
  Corner topLeft, topRight;
};

class ZePictureTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ZePictureTurn, CornersLandWhereTheTurnPutsThem) {
  const TurnCase& c = GetParam();
  struct Format { AVPixelFormat format; int plane; int bytes; int width, height; };
  // The plane checked, its pixel size and its size in a 6x4 picture.
  const Format formats[] = {{AV_PIX_FMT_YUV420P, 0, 1, 6, 4}, {AV_PIX_FMT_YUV420P, 2, 1, 3, 2},
                            {AV_PIX_FMT_NV12, 1, 2, 3, 2},    {AV_PIX_FMT_BGRA, 0, 4, 6, 4},
                            {AV_PIX_FMT_RGB24, 0, 3, 6, 4},   {AV_PIX_FMT_GRAY16LE, 0, 2, 6, 4}};
  for (const Format& f : formats) {
    AVFrame* source = numberedPicture(6, 4, f.format);
    CZePictureRotator rotator;
    AVFrame* turned = rotator.Rotate(source, 6, 4, f.format, c.degrees);
    ASSERT_NE(turned, nullptr) << av_get_pix_fmt_name(f.format);
    const bool quarter = c.degrees != 180;
    EXPECT_EQ(turned->width, quarter ? 4 : 6);
    EXPECT_EQ(turned->height, quarter ? 6 : 4);
    const int w = quarter ? f.height : f.width, h = quarter ? f.width : f.height;
    auto place = [&](Corner k) { return Corner{k.x < 0 ? w - 1 : k.x, k.y < 0 ? h - 1 : k.y}; };
    Corner tl = place(c.topLeft), tr = place(c.topRight);
    EXPECT_EQ(pixelAt(turned, f.plane, tl.x, tl.y, f.bytes), pixelAt(source, f.plane, 0, 0, f.bytes))
        << av_get_pix_fmt_name(f.format) << " plane " << f.plane;
    EXPECT_EQ(pixelAt(turned, f.plane, tr.x, tr.y, f.bytes),
              pixelAt(source, f.plane, f.width - 1, 0, f.bytes))
        << av_get_pix_fmt_name(f.format) << " plane " << f.plane;
    av_frame_free(&source);
  }
}

INSTANTIATE_TEST_SUITE_P(Clockwise, ZePictureTurn,
                         ::testing::Values(TurnCase{90, {-1, 0}, {-1, -1}},
                                           TurnCase{180, {-1, -1}, {0, -1}},
                                           TurnCase{270, {0, -1}, {0, 0}}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) {
                           return std::to_string(info.param.degrees) + "_degrees";
                         });

// A quarter turn one way and then the other gives back every byte, on a
// picture larger than the copy's tiles and of odd size.
TEST(ZePictureRotation, TurnThereAndBackKeepsEveryPixel) {
  const int width = 77, height = 45;
  AVFrame* source = numberedPicture(width, height, AV_PIX_FMT_YUV420P);
  CZePictureRotator there, back;
  AVFrame* turned = there.Rotate(source, width, height, AV_PIX_FMT_YUV420P, 90);
  ASSERT_NE(turned, nullptr);
  AVFrame* again = back.Rotate(turned, height, width, AV_PIX_FMT_YUV420P, 270);
  ASSERT_NE(again, nullptr);
  for (int p = 0; p < 3; ++p) {
    const int w = p ? (width + 1) / 2 : width, h = p ? (height + 1) / 2 : height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(again->data[p][y * again->linesize[p] + x], source->data[p][y * source->linesize[p] + x])
            << "plane " << p << " at " << x << "," << y;
  }
  av_frame_free(&source);
}

TEST(ZePictureRotation, RefusedFormatsAndAnglesGiveNoPicture) {
  AVFrame* source = numberedPicture(6, 4, AV_PIX_FMT_YUV422P);
  CZePictureRotator rotator;
  EXPECT_EQ(rotator.Rotate(source, 6, 4, AV_PIX_FMT_YUV422P, 90), nullptr);
  EXPECT_EQ(rotator.Rotate(source, 6, 4, AV_PIX_FMT_YUV422P, 45), nullptr);
  EXPECT_NE(rotator.Rotate(source, 6, 4, AV_PIX_FMT_YUV422P, 180), nullptr);
  av_frame_free(&source);
}

}  // namespace
