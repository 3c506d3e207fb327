/*
 * Checks the translation between the library's own numbers for pixel formats, sample formats and
 * codecs and FFmpeg's enums, in both directions. Sample rows are tied to the names FFmpeg reports,
 * so a shifted entry shows up even when both directions agree with each other. A value with no
 * counterpart must give the none value, or 0 for a codec number. Not every pair is symmetric:
 * planar sample formats come back as packed ones, and SubRip comes back as plain text.
 */
#include <gtest/gtest.h>

#include "core/legacy_ids.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <string>

namespace {

TEST(LegacyIds, PixelFormatsPairByName) {
  struct Case {
    ZePixFormat ze;
    const char* name;
  };
  const Case cases[] = {
      {ZE_PIX_FMT_YUV420P, "yuv420p"}, {ZE_PIX_FMT_BGR24, "bgr24"},
      {ZE_PIX_FMT_PAL8, "pal8"},       {ZE_PIX_FMT_UYYVYY411, "uyyvyy411"},
      {ZE_PIX_FMT_NV21, "nv21"},       {ZE_PIX_FMT_BGRA, "bgra"},
      {ZE_PIX_FMT_YUVA420P, "yuva420p"}, {ZE_PIX_FMT_RGB565LE, "rgb565le"},
      {ZE_PIX_FMT_BGR555LE, "bgr555le"}, {ZE_PIX_FMT_YUV444P16BE, "yuv444p16be"},
      {ZE_PIX_FMT_BGR444BE, "bgr444be"}, {ZE_PIX_FMT_Y400A, "ya8"},
  };
  // ASSERT_NE ends the test at the first unmapped format, before its name is looked up.
  // ZE_PIX_FMT_Y400A expects "ya8", the name FFmpeg uses for that layout.
  for (const Case& c : cases) {
    AVPixelFormat av = ZeToAVPixelFormat(c.ze);
    ASSERT_NE(av, AV_PIX_FMT_NONE) << c.name;
    EXPECT_STREQ(av_get_pix_fmt_name(av), c.name);
    EXPECT_EQ(ZeFromAVPixelFormat(av), c.ze);
  }
}

TEST(LegacyIds, EveryMappedPixelFormatRoundTripsAndGoneOnesMapToNone) {
  for (int i = 0; i < ZE_PIX_FMT_NB; ++i) {
    ZePixFormat ze = static_cast<ZePixFormat>(i);
    AVPixelFormat av = ZeToAVPixelFormat(ze);
    if (av != AV_PIX_FMT_NONE) {
      // Fails as well when two of the library's formats share one FFmpeg format, since the way
      // back can return only one of them.
      EXPECT_EQ(ZeFromAVPixelFormat(av), ze) << i;
    }
  }
  // Besides formats that no longer exist, this covers the none value, the end marker and a number
  // past the table, so the lookup has to check its range.
  for (ZePixFormat gone : {ZE_PIX_FMT_XVMC_MPEG2_MC, ZE_PIX_FMT_VDPAU_H264, ZE_PIX_FMT_VAAPI_MOCO,
                           ZE_PIX_FMT_NONE, ZE_PIX_FMT_NB, static_cast<ZePixFormat>(500)}) {
    EXPECT_EQ(ZeToAVPixelFormat(gone), AV_PIX_FMT_NONE) << gone;
  }
  // The other direction has gaps too: FFmpeg knows this 10-bit format and the library has no
  // number for it.
  EXPECT_EQ(ZeFromAVPixelFormat(AV_PIX_FMT_YUV420P10LE), ZE_PIX_FMT_NONE);
}

TEST(LegacyIds, SampleFormatsAndPlanarTwins) {
  struct Case {
    ZeSampleFormat ze;
    const char* packed;
    const char* planar;
  };
  const Case cases[] = {{ZE_SAMPLE_FMT_U8, "u8", "u8p"},
                        {ZE_SAMPLE_FMT_S16, "s16", "s16p"},
                        {ZE_SAMPLE_FMT_S32, "s32", "s32p"},
                        {ZE_SAMPLE_FMT_FLT, "flt", "fltp"},
                        {ZE_SAMPLE_FMT_DBL, "dbl", "dblp"}};
  // Packed and planar forms both lead back to the same library value, so the layout is lost on the
  // way back and a caller that needs it must keep it separately.
  for (const Case& c : cases) {
    EXPECT_STREQ(av_get_sample_fmt_name(ZeToAVSampleFormat(c.ze)), c.packed);
    EXPECT_STREQ(av_get_sample_fmt_name(ZeToAVPlanarSampleFormat(c.ze)), c.planar);
    EXPECT_EQ(ZeFromAVSampleFormat(av_get_sample_fmt(c.packed)), c.ze);
    EXPECT_EQ(ZeFromAVSampleFormat(av_get_sample_fmt(c.planar)), c.ze);
  }
  EXPECT_EQ(ZeToAVSampleFormat(ZE_SAMPLE_FMT_NONE), AV_SAMPLE_FMT_NONE);
  EXPECT_EQ(ZeToAVSampleFormat(static_cast<ZeSampleFormat>(5)), AV_SAMPLE_FMT_NONE);
  EXPECT_EQ(ZeFromAVSampleFormat(AV_SAMPLE_FMT_S64), ZE_SAMPLE_FMT_NONE);
}

// The numbers are written out instead of taken from the library's constants, so renumbering a
// constant cannot slip through. Each must give the codec of that name and come back unchanged.
TEST(LegacyIds, CodecIdentifiersPairByName) {
  struct Case {
    int legacy;
    const char* name;
  };
  const Case cases[] = {
      {1, "mpeg1video"},   {2, "mpeg2video"},  {4, "h261"},      {5, "h263"},
      {8, "mjpeg"},        {13, "mpeg4"},      {17, "msmpeg4v3"}, {22, "flv1"},
      {25, "dvvideo"},     {28, "h264"},       {31, "theora"},   {145, "vp8"},
      {153, "prores"},     {0x10000, "pcm_s16le"}, {0x10013, "pcm_dvd"},
      {0x1100e, "adpcm_yamaha"}, {0x13001, "ra_288"}, {0x15000, "mp2"},
      {0x15002, "aac"},    {0x15003, "ac3"},   {0x15004, "dts"},  {0x15012, "alac"},
      {0x17000, "dvd_subtitle"}, {0x17002, "text"}, {0x17003, "xsub"},
      {1000, "hevc"},      {1001, "vp9"},      {1002, "av1"},     {0x15100, "opus"},
      {0x17004, "ass"},    {0x17005, "mov_text"},
  };
  for (const Case& c : cases) {
    AVCodecID id = ZeToAVCodecID(c.legacy);
    ASSERT_NE(id, AV_CODEC_ID_NONE) << c.name;
    EXPECT_STREQ(avcodec_get_name(id), c.name);
    EXPECT_EQ(ZeFromAVCodecID(id), c.legacy) << c.name;
  }
  EXPECT_EQ(ZeToAVCodecID(0), AV_CODEC_ID_NONE);
  EXPECT_EQ(ZeToAVCodecID(3), AV_CODEC_ID_NONE) << "not a codec the library names";
  // A codec FFmpeg knows but the library has no number for gives 0, the same number that maps to
  // no codec above.
  EXPECT_EQ(ZeFromAVCodecID(AV_CODEC_ID_VVC), 0);
  // Current FFmpeg reads plain text tracks as SubRip: both are plain text here.
  EXPECT_EQ(ZeFromAVCodecID(AV_CODEC_ID_SUBRIP), 0x17002);
  // SubRip has an identifier of its own for its encoder; SSA is ASS's.
  EXPECT_EQ(ZeToAVCodecID(0x17008), AV_CODEC_ID_SUBRIP);
  // SSA and ASS share a number, so this one leads back to ASS.
  EXPECT_EQ(ZeFromAVCodecID(AV_CODEC_ID_SSA), 0x17004);
  // The two codecs that come back as 0x17002 are the ones that count as plain text; ASS, with its
  // own number, does not.
  EXPECT_TRUE(ZeIsPlainTextCodec(AV_CODEC_ID_SUBRIP));
  EXPECT_TRUE(ZeIsPlainTextCodec(AV_CODEC_ID_TEXT));
  EXPECT_FALSE(ZeIsPlainTextCodec(AV_CODEC_ID_ASS));
}

}  // namespace
