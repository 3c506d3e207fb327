// Writing drawing surfaces as PNG images, and the encoder identifier hosts
// use to ask for PNG.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/types.h>
#include <duvizeziru/frames/bitmap.h>

// A 128-bit class identifier in the usual four-field layout.
struct ZeGUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

ZE_EXTERN_C_BEGIN

// The identifier of the image encoder for mimeType (UTF-16, compared
// exactly). Only "image/png" is known: it writes the identifier to *clsid
// (when clsid is not null) and returns its index, 0. Returns -1 for any other
// type or a null type. Any thread.
ZE_EXPORT int ZeGetEncoderClsid(const ZeWChar* mimeType, ZeGUID* clsid);

ZE_EXTERN_C_END

#ifdef __cplusplus
// Saves bitmap to path (UTF-16) with the image encoder encoderClsid names.
// Surfaces with alpha become RGBA PNGs, the others RGB PNGs. False for a
// null or invalid bitmap, a null path, an encoder other than PNG, an encoding
// failure, or a file that cannot be created or fully written (a missing
// folder, for instance). The bitmap stays the caller's; any thread, with the
// bitmap's memory left alone meanwhile.
ZE_EXPORT bool ZeSaveBitmap(const CZeBitmap* bitmap, const ZeWChar* path,
                            const ZeGUID* encoderClsid);
#endif
