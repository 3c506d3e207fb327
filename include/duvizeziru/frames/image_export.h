// Writing drawing surfaces as PNG or JPEG images, and the encoder identifiers
// hosts use to ask for them.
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
// exactly). "image/png" (index 0) and "image/jpeg" (index 1) are known: the
// identifier goes to *clsid (when clsid is not null) and the index is
// returned. Returns -1 for any other type or a null type. Any thread.
ZE_EXPORT int ZeGetEncoderClsid(const ZeWChar* mimeType, ZeGUID* clsid);

ZE_EXTERN_C_END

#ifdef __cplusplus
// Saves bitmap to path (UTF-16) with the image encoder encoderClsid names.
// Surfaces with alpha become RGBA PNGs, the others RGB PNGs; JPEG has no
// alpha (full-range 4:2:0, fine quantiser). False for a null or invalid
// bitmap, a null path, an encoder other than PNG and JPEG, an encoding
// failure, or a file that cannot be created or fully written (a missing
// folder, for instance). The bitmap stays the caller's; any thread, with the
// bitmap's memory left alone meanwhile.
ZE_EXPORT bool ZeSaveBitmap(const CZeBitmap* bitmap, const ZeWChar* path,
                            const ZeGUID* encoderClsid);
#endif
