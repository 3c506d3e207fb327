// The built-in DTS decoder (over libdca), in FFmpeg's old audio decoder
// shape: open, decode, flush and close on the stream's AVCodecContext, whose
// opaque pointer holds the decoder. One thread at a time per context (the
// audio decoding thread, under the audio codec lock).
#pragma once

#include <duvizeziru/core/export.h>

struct AVCodecContext;
struct AVPacket;

ZE_EXTERN_C_BEGIN

// Creates the decoder in context->opaque. 0 on success; -1 when the context
// is not DTS, memory runs out or libdca cannot start.
ZE_EXPORT int ZeOpenDTSCodec(struct AVCodecContext* context);

// Decodes at most one DTS frame from packet into samples: interleaved
// signed 16-bit, 256 samples per channel for each eighth of the frame's
// sample blocks. *size is the buffer's capacity in bytes on input (one frame
// needs at most 49152) and the bytes written on output (0 when no frame
// completed). Returns the packet bytes consumed, as for AC-3; the context's
// sample_rate, sample_fmt (s16), ch_layout and bit_rate describe the output.
// -1 without a DTS decoder in the context.
ZE_EXPORT int ZeDecodeDTSCodec(struct AVCodecContext* context, short* samples, int* size,
                               struct AVPacket* packet);

// Drops the partial frame gathered so far. Always 0.
ZE_EXPORT int ZeFlushDTSCodec(struct AVCodecContext* context);

// Destroys the decoder and clears context->opaque. Always 0; a context of
// another codec is left alone.
ZE_EXPORT int ZeCloseDTSCodec(struct AVCodecContext* context);

ZE_EXTERN_C_END
