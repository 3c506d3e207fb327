/*
 * Answers what a pixel format looks like in memory: channels, layout, depth, row bytes and plane
 * count. These facts come from a constant table indexed by format number, while chroma subsampling
 * is asked of FFmpeg through the mapped format. Row widths of planar formats combine the two. A
 * format outside the table gets default facts instead of an error, so callers cannot tell it from
 * a real 8-bit planar one.
 */
#include <duvizeziru/frames/pix_format_info.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "core/legacy_ids.h"
#include "frames/plane_layout.h"

namespace {

// One table row per format. For planar formats channels doubles as the plane count and depth sets
// the row width; for packed ones packedBits alone sets the width.
struct PixFormatFacts {
  int channels;
  int type;
  int depth;
  bool yuv;
  // Bits a pixel takes in a packed row; 0 for the other layouts.
  int packedBits;
};

// Stands in for the hardware surface formats in the table and for numbers outside it.
constexpr PixFormatFacts kDefaultFacts = {3, ZE_PIXEL_TYPE_PLANAR, 8, false, 0};
constexpr int P = ZE_PIXEL_TYPE_PLANAR;
constexpr int K = ZE_PIXEL_TYPE_PACKED;

// Index = ZePixFormat value 0..66.
constexpr PixFormatFacts kFacts[ZE_PIX_FMT_NB] = {
    {3, P, 8, true, 0},    // 0 YUV420P
    {1, K, 8, true, 16},   // 1 YUYV422
    {3, K, 8, false, 24},  // 2 RGB24
    {3, K, 8, false, 24},  // 3 BGR24
    {3, P, 8, true, 0},    // 4 YUV422P
    {3, P, 8, true, 0},    // 5 YUV444P
    {3, P, 8, true, 0},    // 6 YUV410P
    {3, P, 8, true, 0},    // 7 YUV411P
    {1, P, 8, false, 0},   // 8 GRAY8
    {1, P, 1, false, 0},   // 9 MONOWHITE
    {1, P, 1, false, 0},   // 10 MONOBLACK
    {4, ZE_PIXEL_TYPE_PALETTE, 8, false, 0},  // 11 PAL8
    {3, P, 8, true, 0},    // 12 YUVJ420P
    {3, P, 8, true, 0},    // 13 YUVJ422P
    {3, P, 8, true, 0},    // 14 YUVJ444P
    kDefaultFacts,         // 15 XVMC_MPEG2_MC
    kDefaultFacts,         // 16 XVMC_MPEG2_IDCT
    {1, K, 8, true, 16},   // 17 UYVY422
    {1, K, 8, false, 12},  // 18 UYYVYY411
    {1, K, 8, false, 8},   // 19 BGR8
    {1, K, 4, false, 4},   // 20 BGR4
    {1, K, 8, false, 8},   // 21 BGR4_BYTE
    {1, K, 8, false, 8},   // 22 RGB8
    {1, K, 4, false, 4},   // 23 RGB4
    {1, K, 8, false, 8},   // 24 RGB4_BYTE
    {2, P, 8, false, 0},   // 25 NV12
    {2, P, 8, false, 0},   // 26 NV21
    {4, K, 8, false, 32},  // 27 ARGB
    {4, K, 8, false, 32},  // 28 RGBA
    {4, K, 8, false, 32},  // 29 ABGR
    {4, K, 8, false, 32},  // 30 BGRA
    {1, P, 16, false, 0},  // 31 GRAY16BE
    {1, P, 16, false, 0},  // 32 GRAY16LE
    {3, P, 8, true, 0},    // 33 YUV440P
    {3, P, 8, true, 0},    // 34 YUVJ440P
    {4, P, 8, true, 0},    // 35 YUVA420P
    kDefaultFacts,         // 36 VDPAU_H264
    kDefaultFacts,         // 37 VDPAU_MPEG1
    kDefaultFacts,         // 38 VDPAU_MPEG2
    kDefaultFacts,         // 39 VDPAU_WMV3
    kDefaultFacts,         // 40 VDPAU_VC1
    {3, K, 16, false, 48}, // 41 RGB48BE
    {3, K, 16, false, 48}, // 42 RGB48LE
    {3, K, 5, false, 16},  // 43 RGB565BE
    {3, K, 5, false, 16},  // 44 RGB565LE
    {3, K, 5, false, 16},  // 45 RGB555BE
    {3, K, 5, false, 16},  // 46 RGB555LE
    {3, K, 5, false, 16},  // 47 BGR565BE
    {3, K, 5, false, 16},  // 48 BGR565LE
    {3, K, 5, false, 16},  // 49 BGR555BE
    {3, K, 5, false, 16},  // 50 BGR555LE
    kDefaultFacts,         // 51 VAAPI_MOCO
    kDefaultFacts,         // 52 VAAPI_IDCT
    kDefaultFacts,         // 53 VAAPI_VLD
    {3, P, 16, true, 0},   // 54 YUV420P16LE
    {3, P, 16, true, 0},   // 55 YUV420P16BE
    {3, P, 16, true, 0},   // 56 YUV422P16LE
    {3, P, 16, true, 0},   // 57 YUV422P16BE
    {3, P, 16, true, 0},   // 58 YUV444P16LE
    {3, P, 16, true, 0},   // 59 YUV444P16BE
    kDefaultFacts,         // 60 VDPAU_MPEG4
    kDefaultFacts,         // 61 DXVA2_VLD
    {3, K, 4, false, 16},  // 62 RGB444LE
    {3, K, 4, false, 16},  // 63 RGB444BE
    {3, K, 4, false, 16},  // 64 BGR444LE
    {3, K, 4, false, 16},  // 65 BGR444BE
    {3, P, 8, false, 0},   // 66 Y400A
};

// The bounds check keeps a number outside the enum from indexing past the table. Both results are
// constants, so the reference stays valid.
const PixFormatFacts& factsOf(ZePixFormat format) {
  if (format < 0 || format >= ZE_PIX_FMT_NB) return kDefaultFacts;
  return kFacts[format];
}

}  // namespace

extern "C" int ZeGetPixelChannelCount(ZePixFormat format) { return factsOf(format).channels; }

extern "C" int ZeGetPixelType(ZePixFormat format) { return factsOf(format).type; }

extern "C" int ZeGetPixelChannelDepth(ZePixFormat format) { return factsOf(format).depth; }

extern "C" bool ZeIsYUVColorSpace(ZePixFormat format) { return factsOf(format).yuv; }

// Bytes of pixel data in a row of that width, without line padding. It also serves to turn a
// horizontal pixel offset into a byte offset.
extern "C" int ZeGetPixelChannelBytesWidth(ZePixFormat format, int width, int plane) {
  const PixFormatFacts& facts = factsOf(format);
  switch (facts.type) {
    case ZE_PIXEL_TYPE_PACKED:
      // Rounds up to whole bytes: BGR4 at width 3 takes 12 bits, so (12 + 7) >> 3 = 2 bytes.
      return (width * facts.packedBits + 7) >> 3;
    case ZE_PIXEL_TYPE_PALETTE:
      // Each pixel is a one-byte index in plane 0; -1 says that the other planes have no pixel
      // rows.
      return plane == 0 ? width : -1;
    default: {
      // YUV420P16LE at width 5 has 3 samples in a chroma row, so 3 * 16 bits make 6 bytes.
      int w = ZeIsChromaPlane(plane) ? ZeReduceByShift(width, ZeGetChromaShift(format).horizontal)
                                     : width;
      return (w * facts.depth + 7) >> 3;
    }
  }
}

ZeChromaShift ZeGetChromaShift(ZePixFormat format) {
  ZeChromaShift shift;
  AVPixelFormat av = ZeToAVPixelFormat(format);
  if (av == AV_PIX_FMT_NONE ||
      av_pix_fmt_get_chroma_sub_sample(av, &shift.horizontal, &shift.vertical) < 0) {
    // A fresh struct has both shifts at 0, so chroma planes are then treated as full size.
    return ZeChromaShift();
  }
  return shift;
}

// RGB24 has three channels but one plane, as they are interleaved; YUVA420P has four planes and
// NV12 two.
int ZeGetPicturePlaneCount(ZePixFormat format) {
  const PixFormatFacts& facts = factsOf(format);
  return facts.type == ZE_PIXEL_TYPE_PLANAR ? facts.channels : 1;
}
