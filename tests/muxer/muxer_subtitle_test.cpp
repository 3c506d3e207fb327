// Bitmap subtitles through the DVD, DVB and XSUB encoders, read back by
// FFmpeg's decoders.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/frames/subtitle_frame.h>

#include "muxer/subtitle_copy.h"
#include "muxer_test_helpers.h"
#include "support/log_capture.h"
#include "support/case_name.h"

namespace {

// The decoder's RGB to YUV palette conversion, which the muxer undoes.
uint32_t toYuvEntry(uint32_t argb) {
  // The casts truncate, so a channel can come back slightly low. The U and V formulas stay within
  // 0 to 255, so no field spills into its neighbour. Opaque red 0xFFFF0000 gives Y 76.2, U 84.97
  // and V 255.5, stored as 76, 84 and 255, which makes 0xFF4C54FF.
  double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  uint32_t y = static_cast<uint32_t>(0.299 * r + 0.587 * g + 0.114 * b);
  uint32_t u = static_cast<uint32_t>(0.5 * b - (0.33126 * g + 0.16874 * r) + 128);
  uint32_t v = static_cast<uint32_t>(0.5 * r - 0.41869 * g - 0.08131 * b + 128);
  return (argb & 0xFF000000u) | (y << 16) | (u << 8) | v;
}

// Columns 16 to 47 and rows 8 to 23, well inside the 176x144 test picture. The colour test reads a
// pixel 8 in from the left and top edges, so shrinking the rectangle to 8 or less would miss it.
const int kRectLeft = 16, kRectTop = 8, kRectWidth = 32, kRectHeight = 16;

// One bitmap rectangle in a single colour (index 1), palette as decoded.
void fillSubtitle(CZeSubtitleFrame& frame, int64_t ptsMicroseconds, uint32_t argb) {
  AVSubtitle* s = frame.GetSubtitle();
  s->format = 0;
  s->pts = ptsMicroseconds;
  // Display times are milliseconds counted from pts, which is in microseconds: with pts 1000000
  // the subtitle shows from 1.5 s to 3.5 s.
  s->start_display_time = 500;
  s->end_display_time = 2500;
  s->num_rects = 1;
  // FFmpeg's avsubtitle_free releases the rectangles and their planes with its own allocator, so
  // each block here has to come from the av_ functions.
  s->rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
  AVSubtitleRect* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  s->rects[0] = rect;
  rect->type = SUBTITLE_BITMAP;
  rect->x = kRectLeft;
  rect->y = kRectTop;
  rect->w = kRectWidth;
  rect->h = kRectHeight;
  rect->nb_colors = 4;
  rect->linesize[0] = kRectWidth;
  rect->data[0] = static_cast<uint8_t*>(av_malloc(kRectWidth * kRectHeight));
  // One byte per pixel, each holding index 1, so palette[1] alone decides the visible colour.
  memset(rect->data[0], 1, kRectWidth * kRectHeight);
  rect->data[1] = static_cast<uint8_t*>(av_mallocz(256 * 4));
  uint32_t* palette = reinterpret_cast<uint32_t*>(rect->data[1]);
  palette[0] = toYuvEntry(0x00000000);
  palette[1] = toYuvEntry(argb);
  palette[2] = toYuvEntry(0xFFFFFFFF);
  palette[3] = toYuvEntry(0xFF000000);
}

TEST(ZeSubtitleCopy, PalettesGoBackToArgbOnACopy) {
  CZeSubtitleFrame frame;
  fillSubtitle(frame, 0, 0xFFFF0000);
  // Saved before assign() so that a conversion done in place on the caller's palette would show up
  // below.
  uint32_t decodedEntry = reinterpret_cast<uint32_t*>(frame.GetSubtitle()->rects[0]->data[1])[1];
  CZeSubtitleEncodeCopy copy;
  ASSERT_TRUE(copy.assign(*frame.GetSubtitle()));
  const uint32_t* argb = reinterpret_cast<const uint32_t*>(copy.get()->rects[0]->data[1]);
  // Within one step of each channel after the truncating forward conversion.
  const uint32_t expected[4] = {0x00000000u, 0xFFFF0000u, 0xFFFFFFFFu, 0xFF000000u};
  for (int c = 0; c < 4; ++c) {
    for (int shift : {24, 16, 8, 0}) {
      int got = (argb[c] >> shift) & 0xFF, want = (expected[c] >> shift) & 0xFF;
      EXPECT_NEAR(got, want, 2) << "entry " << c << " shift " << shift;
    }
  }
  // The caller's record keeps its YUV palette and shares the bitmap.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(frame.GetSubtitle()->rects[0]->data[1])[1], decodedEntry);
  // Compares addresses, not contents. The copy borrows the frame's pixels, so the frame has to
  // outlive it; declaring the frame first gives that order of destruction.
  EXPECT_EQ(copy.get()->rects[0]->data[0], frame.GetSubtitle()->rects[0]->data[0]);
}

struct ZeSubtitleCase {
  ZeCodecID codec;
  ZeMuxerID muxer;
  const char* name;
  const char* codecName;
  // DVB needs two, one page to show the bitmap and one to clear it.
  int packetsPerSubtitle;
  bool containerTimes;  // AVI keeps no times for XSUB: they are in its packets
};

class ZeMuxerSubtitles : public ::testing::TestWithParam<ZeSubtitleCase> {
protected:
  void SetUp() override { ZeInitialiduVizezIru(); }
};

// Pixel (x, y) of the first subtitle drawn by FFmpeg over a black picture.
std::string renderedPixel(const std::string& path, int x, int y) {
  std::string command = "ffmpeg -v error -i '" + path +
                        "' -filter_complex \"[0:v:0][0:s:0]overlay\" -ss 1.6 -frames:v 1 "
                        "-f rawvideo -pix_fmt rgb24 - 2>/dev/null | od -An -tu1 -v -w3 | sed -n '" +
                        std::to_string(y * 176 + x + 1) + "p'";
  return ZeRunCommand(command);
}

TEST_P(ZeMuxerSubtitles, EncodesBitmapsInTheirColours) {
  const ZeSubtitleCase& c = GetParam();
  ZeTestVideo v;
  v.codec = ZE_CODEC_MPEG4;
  auto profile = ZeMakeProfile(c.muxer, &v, nullptr, c.codec);
  std::string path = ZeTestOutputPath(std::string("sub_") + c.name + ZeUtf16ToUtf8(profile->getMuxerExtension()));
  {
    // Declared before the muxer, so it also catches what the constructor logs.
    ZeLogCapture log;
    CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
    ASSERT_TRUE(muxer.isMuxerOK());
    CZeVideoFrame picture(176, 144, ZE_PIX_FMT_YUV420P);
    CZeSubtitleFrame subtitle;
    fillSubtitle(subtitle, 1000000, 0xFFFF0000);
    // 75 pictures of 40 ms make 3 s, enough to cover the 1.6 s moment that renderedPixel() looks
    // at.
    for (int i = 0; i < 75; ++i) {
      picture.SetDisplayFormat(176, 144, ZE_PIX_FMT_YUV420P);
      ZePaintPattern(picture, 0);
      // Flattens the bar to black luma. The chroma planes keep the pattern's 138 and 148, a faint
      // tint far below the red threshold tested at the end.
      memset(picture.GetAVPicture()->data[0], 16, picture.GetAVPicture()->linesize[0] * 144);
      ASSERT_EQ(muxer.writeVideoFrame(&picture), 1);
      if (i == 20) {
        // Picture 20 stands at 0.8 s, so the subtitle is handed over before its 1.5 s start. The
        // write changes the caller's record: 500 ms go from the display start into pts, and the
        // end drops from 2500 to 2000.
        EXPECT_EQ(muxer.writeSubpFrame(&subtitle), 1);
        // The display start moved into the time.
        EXPECT_EQ(subtitle.GetSubtitle()->start_display_time, 0u);
        EXPECT_EQ(subtitle.GetSubtitle()->end_display_time, 2000u);
        EXPECT_EQ(subtitle.GetSubtitle()->pts, 1500000);
      }
    }
    EXPECT_TRUE(muxer.finishMuxer());
    EXPECT_TRUE(log.Lines().empty());
  }
  EXPECT_EQ(ZeProbe(path, "s:0", "codec_name"), c.codecName);
  std::string packets = ZeRunCommand("ffprobe -v error -select_streams s:0 -show_entries packet=pts_time "
                                     "-of csv=p=0 '" + path + "' 2>/dev/null");
  std::istringstream lines(packets);
  std::vector<double> times;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) times.push_back(atof(line.c_str()));
  // Has to stop the test on a mismatch, because times[0] is read next.
  ASSERT_EQ(static_cast<int>(times.size()), c.packetsPerSubtitle) << packets;
  if (c.containerTimes) {
    EXPECT_NEAR(times[0], 1.5, 0.05) << packets;
    // DVB's second, empty page takes the subtitle off at its end.
    if (times.size() > 1) {
      EXPECT_NEAR(times[1], 3.5, 0.05) << packets;
    }
  }
  // If the command prints nothing, the three values stay 0 and the red check fails. The bounds are
  // loose because the colour passes through YUV and the codec's palette, yet swapped red and blue
  // would still fail.
  std::istringstream inside(renderedPixel(path, kRectLeft + 8, kRectTop + 8));
  int r = 0, g = 0, b = 0;
  inside >> r >> g >> b;
  EXPECT_GT(r, 180) << r << " " << g << " " << b;
  EXPECT_LT(g, 80);
  EXPECT_LT(b, 80);
}

INSTANTIATE_TEST_SUITE_P(
    BitmapCodecs, ZeMuxerSubtitles,
    ::testing::Values(ZeSubtitleCase{ZE_CODEC_DVDSUB, ZE_MUXER_MKV, "dvd", "dvd_subtitle", 1, true},
                      ZeSubtitleCase{ZE_CODEC_DVBSUB, ZE_MUXER_TS, "dvb", "dvb_subtitle", 2, true},
                      ZeSubtitleCase{ZE_CODEC_XSUB, ZE_MUXER_AVI, "xsub", "xsub", 1, false}),
    ZeNameOfCase());

TEST(ZeMuxerSubtitleStream, NoSubtitleStreamWritesNothing) {
  ZeInitialiduVizezIru();
  ZeTestAudio a;
  auto profile = ZeMakeProfile(ZE_MUXER_MP2, nullptr, &a);
  std::string path = ZeTestOutputPath("nosub.mp2");
  ZeLogCapture log;
  CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
  CZeSubtitleFrame subtitle;
  fillSubtitle(subtitle, 0, 0xFFFF0000);
  // The result is 0 rather than the 1 of a written subtitle, with nothing logged. The untouched
  // 500 below shows that the record was left before its times were shifted.
  EXPECT_EQ(muxer.writeSubpFrame(&subtitle), 0);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(subtitle.GetSubtitle()->start_display_time, 500u);
}

}  // namespace
