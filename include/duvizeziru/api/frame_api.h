// Flat functions over frames, for hosts that do not use the classes. Every
// function takes the frame last and accepts null, giving 0, null or nothing.
// A frame handed out by a decoder's pull belongs to the decoder: read it on
// the thread that pulled it, then give it back once (ZeReturn...Frame); its
// pointers are invalid afterwards. Usable from C.
#pragma once

#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/core/types.h>

ZE_OPAQUE_CLASS(CZeVideoFrame);
ZE_OPAQUE_CLASS(CZeAudioFrame);
ZE_OPAQUE_CLASS(CZeSubtitleFrame);

ZE_EXTERN_C_BEGIN

// Gives back a frame a pull lent: its slot is free for the next frame and
// the frame must not be read any more. Only for pulled frames (the
// thumbnail stays the decoder's; a picture from ZeGetPictureAt is the
// host's, and giving it back does nothing); nothing for null.
ZE_EXPORT void ZeReturnVideoFrame(CZeVideoFrame* frame);
ZE_EXPORT void ZeReturnAudioFrame(CZeAudioFrame* frame);
ZE_EXPORT void ZeReturnSubtitleFrame(CZeSubtitleFrame* frame);

// Video frames.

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

// Presentation time, 100 ns units from the file's time origin; 0 for null.
ZE_EXPORT int64_t ZeGetVideoFrameTimestamp(CZeVideoFrame* frame);
// Stored size in pixels (the display width may differ: ZeGetFrameDisplayWidth).
ZE_EXPORT int32_t ZeGetVideoFrameWidth(CZeVideoFrame* frame);
ZE_EXPORT int32_t ZeGetVideoFrameHeight(CZeVideoFrame* frame);
// ZE_PIX_FMT_NONE for a null frame.
ZE_EXPORT ZePixFormat ZeGetVideoFramePixelFormat(CZeVideoFrame* frame);
// Planes the picture uses (1 for packed formats, 3 for planar YUV...).
ZE_EXPORT int32_t ZeGetVideoFramePlaneCount(CZeVideoFrame* frame);
// Bytes of the picture with its planes one after the other and no row
// padding: what ZeCopyVideoFramePixels writes.
ZE_EXPORT int32_t ZeGetVideoFramePixelsSize(CZeVideoFrame* frame);
// Copies the picture, planes packed as above, into the caller's buffer of
// capacity bytes. Returns the bytes written; 0, writing nothing, for a null
// frame or buffer or a buffer that is too small.
ZE_EXPORT int32_t ZeCopyVideoFramePixels(uint8_t* buffer, int32_t capacity, CZeVideoFrame* frame);
// Destroys a frame the host owns (one from ZeGetPictureAt); null is ignored.
// Never pass a frame a pull handed out: give those back instead.
ZE_EXPORT void ZeDestroyVideoFrame(CZeVideoFrame* frame);

// Audio frames: interleaved samples in the library's channel order.

ZE_EXPORT int64_t ZeGetAudioFrameTimestamp(CZeAudioFrame* frame);
// Length of the samples held, 100 ns units.
ZE_EXPORT int64_t ZeGetAudioFrameDuration(CZeAudioFrame* frame);
ZE_EXPORT int32_t ZeGetAudioFrameSampleRate(CZeAudioFrame* frame);
ZE_EXPORT int32_t ZeGetAudioFrameChannels(CZeAudioFrame* frame);
// ZE_SAMPLE_FMT_NONE for a null frame.
ZE_EXPORT ZeSampleFormat ZeGetAudioFrameSampleFormat(CZeAudioFrame* frame);
// Samples per channel held.
ZE_EXPORT int32_t ZeGetAudioFrameSampleCount(CZeAudioFrame* frame);
// The samples and their size in bytes.
ZE_EXPORT const uint8_t* ZeGetAudioFrameData(CZeAudioFrame* frame);
ZE_EXPORT int32_t ZeGetAudioFrameDataSize(CZeAudioFrame* frame);

// Subtitle frames: when the subtitle shows, 100 ns units from the file's
// time origin; ZE_NOPTS_VALUE when the subtitle tells no time.
ZE_EXPORT int64_t ZeGetSubtitleFrameStartTime(CZeSubtitleFrame* frame);
ZE_EXPORT int64_t ZeGetSubtitleFrameEndTime(CZeSubtitleFrame* frame);

ZE_EXTERN_C_END
