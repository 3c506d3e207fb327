// Fixed facts about each ZePixFormat, as the library's interface has always
// reported them. They are the library's own table, not FFmpeg's answers:
// UYYVYY411, NV12 and NV21 are not YUV here, grey-with-alpha counts as three
// planar channels, and the hardware surfaces get the defaults. Any value
// outside the table (including NONE and NB) gets the defaults too: three
// channels, planar, 8 bits, not YUV. All functions are pure; any thread. Usable from C.
#pragma once

#include <duvizeziru/core/pix_format.h>

enum ZePixelType {
  ZE_PIXEL_TYPE_PLANAR = 0,
  ZE_PIXEL_TYPE_PACKED = 1,
  ZE_PIXEL_TYPE_PALETTE = 2,
};

ZE_EXTERN_C_BEGIN

// Number of channels of the format.
ZE_EXPORT int ZeGetPixelChannelCount(ZePixFormat format);
// Layout: a ZePixelType value (0 planar, 1 packed, 2 palette).
ZE_EXPORT int ZeGetPixelType(ZePixFormat format);
// Bits per channel.
ZE_EXPORT int ZeGetPixelChannelDepth(ZePixFormat format);
// True for the YUV formats (planar and packed 4:2:2 YUV among them).
ZE_EXPORT bool ZeIsYUVColorSpace(ZePixFormat format);

// Bytes that width pixels take in one row of the plane: planar formats
// reduce the width by the horizontal chroma shift on planes 1 and 2; packed
// formats ignore the plane; the palette format has plane 0 only (-1 for any
// other plane). A negative width gives a negative result.
ZE_EXPORT int ZeGetPixelChannelBytesWidth(ZePixFormat format, int width, int plane);

ZE_EXTERN_C_END
