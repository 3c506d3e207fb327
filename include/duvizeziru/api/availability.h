// What the linked FFmpeg can write: lets hosts hide profiles that cannot run.
// Usable from C.
#pragma once

#include <duvizeziru/core/types.h>
#include <duvizeziru/profiles/codec_id.h>
#include <duvizeziru/profiles/muxer_id.h>

ZE_EXTERN_C_BEGIN

// 1 when an encoder exists for the codec, else 0. Any thread.
ZE_EXPORT int ZeIsCodecEncoderAvailable(ZeCodecID codec);
// 1 when the container can be written (DPG always can), else 0. Any thread.
ZE_EXPORT int ZeIsMuxerAvailable(ZeMuxerID container);

ZE_EXTERN_C_END
