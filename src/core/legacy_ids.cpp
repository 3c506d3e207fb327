/*
 * Translates pixel formats, sample formats and codec identifiers between the interface's numbers
 * and those of the linked FFmpeg, in both directions. Pixel formats go through an array indexed by
 * our number, codecs through a list of pairs, and sample formats through switches. The reverse
 * lookups scan the same tables, so one edit serves both directions. The functions keep no state
 * and report an unknown value with the target's own "none" value, which callers have to check.
 * Several mappings are many-to-one, so a round trip may not return the value it began with.
 */
#include "core/legacy_ids.h"

#include <iterator>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Index = ZePixFormat value. Formats the linked FFmpeg no longer has (the
// per-codec hardware surfaces) have no counterpart.
const AVPixelFormat kPixFormats[ZE_PIX_FMT_NB] = {
    AV_PIX_FMT_YUV420P,     AV_PIX_FMT_YUYV422,     AV_PIX_FMT_RGB24,
    AV_PIX_FMT_BGR24,       AV_PIX_FMT_YUV422P,     AV_PIX_FMT_YUV444P,
    AV_PIX_FMT_YUV410P,     AV_PIX_FMT_YUV411P,     AV_PIX_FMT_GRAY8,
    AV_PIX_FMT_MONOWHITE,   AV_PIX_FMT_MONOBLACK,   AV_PIX_FMT_PAL8,
    AV_PIX_FMT_YUVJ420P,    AV_PIX_FMT_YUVJ422P,    AV_PIX_FMT_YUVJ444P,
    AV_PIX_FMT_NONE,        AV_PIX_FMT_NONE,        // XVMC_MPEG2_MC, _IDCT
    AV_PIX_FMT_UYVY422,     AV_PIX_FMT_UYYVYY411,   AV_PIX_FMT_BGR8,
    AV_PIX_FMT_BGR4,        AV_PIX_FMT_BGR4_BYTE,   AV_PIX_FMT_RGB8,
    AV_PIX_FMT_RGB4,        AV_PIX_FMT_RGB4_BYTE,   AV_PIX_FMT_NV12,
    AV_PIX_FMT_NV21,        AV_PIX_FMT_ARGB,        AV_PIX_FMT_RGBA,
    AV_PIX_FMT_ABGR,        AV_PIX_FMT_BGRA,        AV_PIX_FMT_GRAY16BE,
    AV_PIX_FMT_GRAY16LE,    AV_PIX_FMT_YUV440P,     AV_PIX_FMT_YUVJ440P,
    AV_PIX_FMT_YUVA420P,
    AV_PIX_FMT_NONE,        AV_PIX_FMT_NONE,        AV_PIX_FMT_NONE,  // VDPAU H264, MPEG1, MPEG2
    AV_PIX_FMT_NONE,        AV_PIX_FMT_NONE,                          // VDPAU WMV3, VC1
    AV_PIX_FMT_RGB48BE,     AV_PIX_FMT_RGB48LE,     AV_PIX_FMT_RGB565BE,
    AV_PIX_FMT_RGB565LE,    AV_PIX_FMT_RGB555BE,    AV_PIX_FMT_RGB555LE,
    AV_PIX_FMT_BGR565BE,    AV_PIX_FMT_BGR565LE,    AV_PIX_FMT_BGR555BE,
    AV_PIX_FMT_BGR555LE,
    AV_PIX_FMT_NONE,        AV_PIX_FMT_NONE,                          // VAAPI MOCO, IDCT
    AV_PIX_FMT_VAAPI,                                                 // VAAPI VLD
    AV_PIX_FMT_YUV420P16LE, AV_PIX_FMT_YUV420P16BE, AV_PIX_FMT_YUV422P16LE,
    AV_PIX_FMT_YUV422P16BE, AV_PIX_FMT_YUV444P16LE, AV_PIX_FMT_YUV444P16BE,
    AV_PIX_FMT_NONE,                                                  // VDPAU MPEG4
    AV_PIX_FMT_DXVA2_VLD,
    AV_PIX_FMT_RGB444LE,    AV_PIX_FMT_RGB444BE,    AV_PIX_FMT_BGR444LE,
    AV_PIX_FMT_BGR444BE,    AV_PIX_FMT_YA8,
};

// Both lookups take the first matching row. The legacy number 0x17004 appears twice, so the ASS
// row has to stay ahead of the SSA row: 0x17004 becomes ASS, while ASS and SSA both become
// 0x17004. Each number in ZeLegacyCodecId also has a row here with the same value, so the two must
// change together.
struct CodecPair {
  int legacy;
  AVCodecID id;
};

// Legacy identifiers of every codec the library names, paired by codec.
const CodecPair kCodecs[] = {
    {1, AV_CODEC_ID_MPEG1VIDEO},     {2, AV_CODEC_ID_MPEG2VIDEO},
    {4, AV_CODEC_ID_H261},           {5, AV_CODEC_ID_H263},
    {6, AV_CODEC_ID_RV10},           {7, AV_CODEC_ID_RV20},
    {8, AV_CODEC_ID_MJPEG},          {13, AV_CODEC_ID_MPEG4},
    {15, AV_CODEC_ID_MSMPEG4V1},     {16, AV_CODEC_ID_MSMPEG4V2},
    {17, AV_CODEC_ID_MSMPEG4V3},     {18, AV_CODEC_ID_WMV1},
    {19, AV_CODEC_ID_WMV2},          {22, AV_CODEC_ID_FLV1},
    {25, AV_CODEC_ID_DVVIDEO},       {28, AV_CODEC_ID_H264},
    {30, AV_CODEC_ID_VP3},           {31, AV_CODEC_ID_THEORA},
    {88, AV_CODEC_ID_FLASHSV},       {92, AV_CODEC_ID_VP5},
    {93, AV_CODEC_ID_VP6},           {94, AV_CODEC_ID_VP6F},
    {109, AV_CODEC_ID_VP6A},         {145, AV_CODEC_ID_VP8},
    {153, AV_CODEC_ID_PRORES},
    // Codecs the original numbering lacks, on identifiers it never used.
    {1000, AV_CODEC_ID_HEVC},        {1001, AV_CODEC_ID_VP9},
    {1002, AV_CODEC_ID_AV1},         {0x15100, AV_CODEC_ID_OPUS},
    {0x10000, AV_CODEC_ID_PCM_S16LE}, {0x10001, AV_CODEC_ID_PCM_S16BE},
    {0x10013, AV_CODEC_ID_PCM_DVD},
    {0x11000, AV_CODEC_ID_ADPCM_IMA_QT}, {0x11001, AV_CODEC_ID_ADPCM_IMA_WAV},
    {0x11006, AV_CODEC_ID_ADPCM_MS},  {0x1100d, AV_CODEC_ID_ADPCM_SWF},
    {0x1100e, AV_CODEC_ID_ADPCM_YAMAHA},
    {0x12000, AV_CODEC_ID_AMR_NB},    {0x12001, AV_CODEC_ID_AMR_WB},
    {0x13000, AV_CODEC_ID_RA_144},    {0x13001, AV_CODEC_ID_RA_288},
    {0x15000, AV_CODEC_ID_MP2},       {0x15001, AV_CODEC_ID_MP3},
    {0x15002, AV_CODEC_ID_AAC},       {0x15003, AV_CODEC_ID_AC3},
    {0x15004, AV_CODEC_ID_DTS},       {0x15005, AV_CODEC_ID_VORBIS},
    {0x15007, AV_CODEC_ID_WMAV1},     {0x15008, AV_CODEC_ID_WMAV2},
    {0x1500e, AV_CODEC_ID_FLAC},      {0x15012, AV_CODEC_ID_ALAC},
    {0x17000, AV_CODEC_ID_DVD_SUBTITLE}, {0x17001, AV_CODEC_ID_DVB_SUBTITLE},
    {0x17002, AV_CODEC_ID_TEXT},      {0x17003, AV_CODEC_ID_XSUB},
    // SSA and ASS share the older generation's one identifier.
    {0x17004, AV_CODEC_ID_ASS},       {0x17004, AV_CODEC_ID_SSA},
    {0x17005, AV_CODEC_ID_MOV_TEXT},  {0x17008, AV_CODEC_ID_SUBRIP},
};

}  // namespace

// The range check comes before the array access, since the number may come from a host. A number
// inside the range can still give AV_PIX_FMT_NONE where the table has a hole.
AVPixelFormat ZeToAVPixelFormat(ZePixFormat format) {
  if (format < 0 || format >= ZE_PIX_FMT_NB) return AV_PIX_FMT_NONE;
  return kPixFormats[format];
}

ZePixFormat ZeFromAVPixelFormat(AVPixelFormat format) {
  // The table marks its holes with AV_PIX_FMT_NONE, so without this test the scan would match the
  // first hole and return format 15.
  if (format == AV_PIX_FMT_NONE) return ZE_PIX_FMT_NONE;
  for (int i = 0; i < ZE_PIX_FMT_NB; ++i) {
    if (kPixFormats[i] == format) return static_cast<ZePixFormat>(i);
  }
  return ZE_PIX_FMT_NONE;
}

// Chooses by FFmpeg's description of the format rather than by a list, so yuv420p10 and yuv420p12
// both give YUV420P16LE in either byte order. It only names the format; converting the picture is
// up to the caller.
ZePixFormat ZeDeepPixFormatFor(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  const int planar = AV_PIX_FMT_FLAG_PLANAR;
  // Fewer than three components means grey. The RGB flag has to be tested because planar RGB such
  // as gbrp10 has unshifted chroma and would otherwise pass as 4:4:4.
  if (!d || d->nb_components < 3 || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) ||
      !(d->flags & planar) || d->comp[0].depth <= 8)
    return ZE_PIX_FMT_NONE;
  // The shifts are powers of two: 1 and 1 halve the chroma both ways (4:2:0), 1 and 0 halve only
  // its width (4:2:2). Halved height alone (4:4:0) matches none of the three and ends in
  // ZE_PIX_FMT_NONE.
  if (d->log2_chroma_w == 1 && d->log2_chroma_h == 1) return ZE_PIX_FMT_YUV420P16LE;
  if (d->log2_chroma_w == 1 && d->log2_chroma_h == 0) return ZE_PIX_FMT_YUV422P16LE;
  if (d->log2_chroma_w == 0 && d->log2_chroma_h == 0) return ZE_PIX_FMT_YUV444P16LE;
  return ZE_PIX_FMT_NONE;
}

AVSampleFormat ZeToAVSampleFormat(ZeSampleFormat format) {
  switch (format) {
    case ZE_SAMPLE_FMT_U8: return AV_SAMPLE_FMT_U8;
    case ZE_SAMPLE_FMT_S16: return AV_SAMPLE_FMT_S16;
    case ZE_SAMPLE_FMT_S32: return AV_SAMPLE_FMT_S32;
    case ZE_SAMPLE_FMT_FLT: return AV_SAMPLE_FMT_FLT;
    case ZE_SAMPLE_FMT_DBL: return AV_SAMPLE_FMT_DBL;
    default: return AV_SAMPLE_FMT_NONE;
  }
}

// The layout is lost here: FLT and FLTP both give ZE_SAMPLE_FMT_FLT. Code that walks the sample
// buffers must still look at FFmpeg's own format to know whether channels are interleaved.
ZeSampleFormat ZeFromAVSampleFormat(AVSampleFormat format) {
  switch (format) {
    case AV_SAMPLE_FMT_U8: case AV_SAMPLE_FMT_U8P: return ZE_SAMPLE_FMT_U8;
    case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S16P: return ZE_SAMPLE_FMT_S16;
    case AV_SAMPLE_FMT_S32: case AV_SAMPLE_FMT_S32P: return ZE_SAMPLE_FMT_S32;
    case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_FLTP: return ZE_SAMPLE_FMT_FLT;
    case AV_SAMPLE_FMT_DBL: case AV_SAMPLE_FMT_DBLP: return ZE_SAMPLE_FMT_DBL;
    default: return ZE_SAMPLE_FMT_NONE;
  }
}

// Names the planar format of the same sample type; the samples themselves still have to be split
// by channel.
AVSampleFormat ZeToAVPlanarSampleFormat(ZeSampleFormat format) {
  switch (format) {
    case ZE_SAMPLE_FMT_U8: return AV_SAMPLE_FMT_U8P;
    case ZE_SAMPLE_FMT_S16: return AV_SAMPLE_FMT_S16P;
    case ZE_SAMPLE_FMT_S32: return AV_SAMPLE_FMT_S32P;
    case ZE_SAMPLE_FMT_FLT: return AV_SAMPLE_FMT_FLTP;
    case ZE_SAMPLE_FMT_DBL: return AV_SAMPLE_FMT_DBLP;
    default: return AV_SAMPLE_FMT_NONE;
  }
}

// No row uses 0, so ZE_LEGACY_CODEC_NONE falls through to AV_CODEC_ID_NONE.
AVCodecID ZeToAVCodecID(int legacyId) {
  for (const CodecPair& pair : kCodecs) {
    if (pair.legacy == legacyId) return pair.id;
  }
  return AV_CODEC_ID_NONE;
}

int ZeFromAVCodecID(AVCodecID id) {
  // SubRip is reported as plain text, so the result is 0x17002 and never 0x17008. The SubRip row
  // therefore serves only ZeToAVCodecID, and 0x17008 sent through both functions comes back as
  // 0x17002.
  if (id == AV_CODEC_ID_SUBRIP) id = AV_CODEC_ID_TEXT;
  for (const CodecPair& pair : kCodecs) {
    if (pair.id == id) return pair.legacy;
  }
  return 0;
}

// Tests both identifiers because FFmpeg's own value has not been folded the way ZeFromAVCodecID
// folds it.
bool ZeIsPlainTextCodec(AVCodecID id) {
  return id == AV_CODEC_ID_TEXT || id == AV_CODEC_ID_SUBRIP;
}
