// Flat functions over encode contexts and muxer contexts for hosts that do
// not use the classes. Names are undecorated; contexts travel as untyped
// handles (a CZeEncodecContext* or a CZeMuxerContext*). Where a function
// takes an index and a handle, the index comes first. No function takes a
// lock: a handle is used by one thread at a time. A null handle gives the
// result stated per function; indexes out of range give what the member the
// function forwards to gives. Usable from C.
#pragma once

#include <duvizeziru/core/types.h>
#include <duvizeziru/profiles/codec_id.h>
#include <duvizeziru/profiles/muxer_id.h>

// Typed names for the same handles: a CZeMuxerContext* and the void* the
// functions below take are one pointer, so either passes where the other
// is asked for (C converts them silently).
ZE_OPAQUE_CLASS(CZeEncodecContext);
ZE_OPAQUE_CLASS(CZeMuxerContext);

ZE_EXTERN_C_BEGIN

// Encode contexts.

// A new context without owner, owned by the caller (ZeDestroyEncodeContext);
// null when memory runs out.
ZE_EXPORT void* ZeCreateEncodeContext(ZeCodecID codec);
// Deletes a context the caller owns; null does nothing. Never pass a handle
// that a muxer context owns.
ZE_EXPORT void ZeDestroyEncodeContext(void* handle);
// Texts are owned by the library (see the members); null for a null handle.
ZE_EXPORT const ZeWChar* ZeGetEncodeName(void* handle);
ZE_EXPORT const ZeWChar* ZeGetSupportResolutionName(int index, void* handle);
// Counts and indexes are 0 for a null handle; setters then do nothing.
ZE_EXPORT int ZeGetUsedResolutionIndex(void* handle);
ZE_EXPORT void ZeSetUsedResolutionIndex(int index, void* handle);
ZE_EXPORT int ZeGetSupportFrameRateCount(void* handle);
ZE_EXPORT const ZeWChar* ZeGetSupportFrameRateName(int index, void* handle);
ZE_EXPORT int ZeGetUsedFrameRateIndex(void* handle);
ZE_EXPORT void ZeSetUsedFrameRateIndex(int index, void* handle);
ZE_EXPORT int ZeGetSupportBitrateCount(void* handle);
ZE_EXPORT const ZeWChar* ZeGetSupportBitrateName(int index, void* handle);
ZE_EXPORT int ZeGetUsedBitrateIndex(void* handle);
ZE_EXPORT void ZeSetUsedBitrateIndex(int index, void* handle);
ZE_EXPORT int ZeGetSupportSampleRateCount(void* handle);
ZE_EXPORT const ZeWChar* ZeGetSupportSampleRateName(int index, void* handle);
ZE_EXPORT int ZeGetUsedSampleRateIndex(void* handle);
ZE_EXPORT void ZeSetUsedSampleRateIndex(int index, void* handle);
ZE_EXPORT int ZeGetSupportChannelCount(void* handle);
ZE_EXPORT const ZeWChar* ZeGetSupportChannelName(int index, void* handle);
ZE_EXPORT int ZeGetUsedChannelIndex(void* handle);
ZE_EXPORT void ZeSetUsedChannelIndex(int index, void* handle);
// ZE_QUALITY_NORMAL for a null handle.
ZE_EXPORT ZeCodecQuality ZeGetCodecQuality(void* handle);
ZE_EXPORT void ZeSetCodecQuality(ZeCodecQuality quality, void* handle);

// Muxer contexts.

// A new profile owned by the caller (ZeDestroyMuxerContext); null when
// memory runs out.
ZE_EXPORT void* ZeCreateMuxerContext(ZeMuxerID container, unsigned profileId, unsigned formatId);
// A new copy owned by the caller; null for a null handle or when memory runs out.
ZE_EXPORT void* ZeCloneMuxerContext(void* handle);
// Deletes the profile and the encode contexts it owns; null does nothing.
ZE_EXPORT void ZeDestroyMuxerContext(void* handle);
// 0 for a null handle.
ZE_EXPORT unsigned ZeGetProfileID(void* handle);
ZE_EXPORT unsigned ZeGetFormatID(void* handle);
// -1 for a null handle.
ZE_EXPORT ZeMuxerID ZeGetMuxerID(void* handle);
// The profile's own long name (not the container's name); null when it has
// none or for a null handle.
ZE_EXPORT const ZeWChar* ZeGetMuxerName(void* handle);
ZE_EXPORT int ZeGetSupportVideoCodecCount(void* handle);
// Encode-context handles owned by the profile: never destroyed by the host.
ZE_EXPORT void* ZeGetSupportVideoCodecContext(int index, void* handle);
ZE_EXPORT int ZeGetUsedVideoCodecIndex(void* handle);
// Logs "Error video codec index: %d, range: %d" for an index out of range.
ZE_EXPORT void ZeSetUsedVideoCodecIndex(int index, void* handle);
ZE_EXPORT int ZeGetSupportAudioCodecCount(void* handle);
ZE_EXPORT void* ZeGetSupportAudioCodecContext(int index, void* handle);
ZE_EXPORT int ZeGetUsedAudioCodecIndex(void* handle);
ZE_EXPORT void ZeSetUsedAudioCodecIndex(int index, void* handle);

// Profile blobs (the stored form of a muxer context and its encode contexts).

// A new profile read from the blob of size bytes at data, owned by the
// caller (ZeDestroyMuxerContext). Null when data is null or holds no
// profile blob, or memory runs out: ZeGetLastErrorUtf8 then tells why.
ZE_EXPORT CZeMuxerContext* ZeLoadMuxerContextBlob(const void* data, int32_t size);
// Writes the profile's blob into the caller's buffer of capacity bytes and
// returns the blob's size. When buffer is null or too small nothing is
// written and the size is still returned, so a call with (NULL, 0) asks how
// much room to give. 0 for a null handle or when the blob cannot be made
// (ZeGetLastErrorUtf8 tells why).
ZE_EXPORT int32_t ZeSaveMuxerContextBlob(void* buffer, int32_t capacity, CZeMuxerContext* profile);

ZE_EXTERN_C_END
