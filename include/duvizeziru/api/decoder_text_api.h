// UTF-8 twins of the decoder's text getters, and the codec names in both
// forms. Texts are owned by the library, one copy per calling thread and
// function: valid until the same thread calls the same function again (two
// threads, or two functions, never share a buffer). Null where the UTF-16
// getter gives null, and for a null handle. Usable from C.
#pragma once

#include <duvizeziru/api/decoder_api.h>
#include <duvizeziru/core/types.h>

ZE_EXTERN_C_BEGIN

// Codec names of the chosen streams; the subtitle one is "" without a
// chosen subtitle stream.
ZE_EXPORT const ZeWChar* ZeGetVideoCodecName(IZeDecoderInterface* decoder);
ZE_EXPORT const ZeWChar* ZeGetAudioCodecName(IZeDecoderInterface* decoder);
ZE_EXPORT const ZeWChar* ZeGetSubtitleCodecName(IZeDecoderInterface* decoder);

ZE_EXPORT const char* ZeGetVideoStreamNameUtf8(int index, IZeDecoderInterface* decoder);
ZE_EXPORT const char* ZeGetAudioStreamNameUtf8(int index, IZeDecoderInterface* decoder);
ZE_EXPORT const char* ZeGetSubtitleStreamNameUtf8(int index, IZeDecoderInterface* decoder);
ZE_EXPORT const char* ZeGetVideoCodecNameUtf8(IZeDecoderInterface* decoder);
ZE_EXPORT const char* ZeGetAudioCodecNameUtf8(IZeDecoderInterface* decoder);
ZE_EXPORT const char* ZeGetSubtitleCodecNameUtf8(IZeDecoderInterface* decoder);
// The path and file name as the file system names them: the bytes given
// to ZeCreateDecoder come back unchanged, valid UTF-8 or not.
ZE_EXPORT const char* ZeGetFilePathUtf8(IZeDecoderInterface* decoder);
ZE_EXPORT const char* ZeGetFileNameUtf8(IZeDecoderInterface* decoder);
ZE_EXPORT const char* ZeGetDecoderDescriUtf8(IZeDecoderInterface* decoder);

ZE_EXTERN_C_END
