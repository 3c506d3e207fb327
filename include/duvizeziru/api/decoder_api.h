// Flat functions over a decoder handle, for hosts that do not use the
// exported classes. The handle is an IZeDecoderInterface*: one from
// ZeCreateDecoder or ZeDecoderClone (destroyed with ZeDestroyDecoder), or a
// CZeDecoder a C++ host made (destroyed through its virtual destructor). It
// always comes last. A null handle gives 0, null or nothing
// at once. Texts and frames are owned by the library, with the lifetimes the
// forwarded operations give them. Any host thread may call, as for the
// interface's own members. Usable from C.
#pragma once

#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/core/types.h>

ZE_OPAQUE_CLASS(IZeDecoderInterface);

ZE_EXTERN_C_BEGIN

// Stream counts and display names ("video stream 1"...); a name is null for
// an index with no stream of that kind.
ZE_EXPORT int ZeGetVideoStreamCount(IZeDecoderInterface* decoder);
ZE_EXPORT const ZeWChar* ZeGetVideoStreamName(int index, IZeDecoderInterface* decoder);
ZE_EXPORT int ZeGetAudioStreamCount(IZeDecoderInterface* decoder);
ZE_EXPORT const ZeWChar* ZeGetAudioStreamName(int index, IZeDecoderInterface* decoder);
ZE_EXPORT int ZeGetSubtitleStreamCount(IZeDecoderInterface* decoder);
ZE_EXPORT const ZeWChar* ZeGetSubtitleStreamName(int index, IZeDecoderInterface* decoder);
ZE_EXPORT int ZeGetUnknownStreamCount(IZeDecoderInterface* decoder);

// The chosen stream of each kind among the streams of that kind (0 for a
// null handle, as for a real first stream). Choosing reports nothing: a
// refused choice is logged by the decoder and changes nothing. A negative
// index (-1) turns that kind off: its thread stops and its packets are
// dropped as they are read (IZeDecoderInterface::SetVideoStreamIndex).
ZE_EXPORT int ZeGetVideoStreamIndex(IZeDecoderInterface* decoder);
ZE_EXPORT void ZeSetVideoStreamIndex(int index, IZeDecoderInterface* decoder);
ZE_EXPORT int ZeGetAudioStreamIndex(IZeDecoderInterface* decoder);
ZE_EXPORT void ZeSetAudioStreamIndex(int index, IZeDecoderInterface* decoder);
ZE_EXPORT int ZeGetSubtitleStreamIndex(IZeDecoderInterface* decoder);
ZE_EXPORT void ZeSetSubtitleStreamIndex(int index, IZeDecoderInterface* decoder);

// File facts: path and name (wide text), length (100 ns units), size (bytes).
ZE_EXPORT const ZeWChar* ZeGetFilePath(IZeDecoderInterface* decoder);
ZE_EXPORT const ZeWChar* ZeGetFileName(IZeDecoderInterface* decoder);
ZE_EXPORT long long ZeGetFileLength(IZeDecoderInterface* decoder);
ZE_EXPORT long long ZeGetFileSize(IZeDecoderInterface* decoder);
// 1 or 0.
ZE_EXPORT int ZeIsvalidateMediaFile(IZeDecoderInterface* decoder);
ZE_EXPORT int ZeIsDVD(IZeDecoderInterface* decoder);
ZE_EXPORT const ZeWChar* ZeGetDecoderDescri(IZeDecoderInterface* decoder);
// A new decoder of the same file and choices, owned by the caller; null
// when it cannot be made.
ZE_EXPORT IZeDecoderInterface* ZeDecoderClone(IZeDecoderInterface* decoder);
ZE_EXPORT int ZeVideoStreamValidate(IZeDecoderInterface* decoder);
ZE_EXPORT int ZeGetVideoDisplayWidth(IZeDecoderInterface* decoder);
ZE_EXPORT int ZeGetVideoDisplayHeight(IZeDecoderInterface* decoder);
// Continues decoding from t (100 ns units); whether it worked is only told
// by the interface's SeekMediaFile.
ZE_EXPORT void ZeSeekMediaFile(long long t, IZeDecoderInterface* decoder);
// The first picture as BGRA at display width, owned by the decoder; null
// without video or when none came within a second.
ZE_EXPORT CZeVideoFrame* ZeGetThumbnailFrame(IZeDecoderInterface* decoder);

ZE_EXTERN_C_END
