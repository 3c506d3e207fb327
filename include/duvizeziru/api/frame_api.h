// Flat functions over frames, for hosts that do not use the classes. Every
// function takes the frame last and accepts null, giving 0, null or nothing.
// Usable from C.
#pragma once

#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/core/types.h>

ZE_OPAQUE_CLASS(CZeVideoFrame);
ZE_OPAQUE_CLASS(CZeAudioFrame);
ZE_OPAQUE_CLASS(CZeSubtitleFrame);

ZE_EXTERN_C_BEGIN

// What SetPixFormat does; nothing for a null frame.
ZE_EXPORT void ZeSetFramePixelFormat(ZePixFormat format, CZeVideoFrame* frame);
// Display width and height; 0 for a null frame.
ZE_EXPORT int ZeGetFrameDisplayWidth(CZeVideoFrame* frame);
ZE_EXPORT int ZeGetFrameDisplayHeight(CZeVideoFrame* frame);
// Plane pointer; null for a null frame or a plane outside 0..3.
ZE_EXPORT unsigned char* ZeGetFramePanelData(int plane, CZeVideoFrame* frame);
// Line size; 0 for a null frame; logs "Error panel Index: %d" and gives 0 for
// a plane outside 0..3.
ZE_EXPORT int ZeGetFramePanelStrideline(int plane, CZeVideoFrame* frame);
// Bytes of the current buffer; 0 for a null frame.
ZE_EXPORT int ZeGetFrameDatasize(CZeVideoFrame* frame);

ZE_EXTERN_C_END
