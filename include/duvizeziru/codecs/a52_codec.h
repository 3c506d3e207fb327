// The built-in AC-3 decoder (over liba52), in FFmpeg's old audio decoder
// shape: open, decode, flush and close on the stream's AVCodecContext, whose
// opaque pointer holds the decoder. One thread at a time per context (the
// audio decoding thread, under the audio codec lock).
#pragma once

#include <duvizeziru/core/export.h>

struct AVCodecContext;
struct AVPacket;

ZE_EXTERN_C_BEGIN

// Creates the decoder in context->opaque. 0 on success; -1 when the context
// is not AC-3, memory runs out or liba52 cannot start.
ZE_EXPORT int ZeOpenA52Codec(struct AVCodecContext* context);

// Decodes at most one AC-3 frame from packet into samples: interleaved
// signed 16-bit, 1536 samples per channel. *size is the buffer's capacity in
// bytes on input (one frame needs at most 18432) and the bytes written on
// output (0 when no frame completed). Returns the packet bytes consumed:
// fewer than its size when the packet holds more, so call again with the
// rest. Bytes of partial frames are kept for the next call. On output the
// context's sample_rate, sample_fmt (s16), ch_layout (the order of the
// output channels; unused slots are silent) and bit_rate describe it.
// -1 without an AC-3 decoder in the context.
ZE_EXPORT int ZeDecodeA52Codec(struct AVCodecContext* context, short* samples, int* size,
                               struct AVPacket* packet);

// Drops the partial frame gathered so far. Always 0.
ZE_EXPORT int ZeFlushA52Codec(struct AVCodecContext* context);

// Destroys the decoder and clears context->opaque. Always 0; a context of
// another codec is left alone.
ZE_EXPORT int ZeCloseA52Codec(struct AVCodecContext* context);

ZE_EXTERN_C_END
