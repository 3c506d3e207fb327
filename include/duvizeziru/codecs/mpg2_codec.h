// The built-in MPEG-2 video decoder (over libmpeg2), in FFmpeg's decoder
// shape: open, decode, flush and close on the stream's AVCodecContext, whose
// opaque pointer holds the decoder. One thread at a time per context (the
// video decoding thread, under the video codec lock).
#pragma once

#include <duvizeziru/core/export.h>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

ZE_EXTERN_C_BEGIN

// Creates the decoder in context->opaque. 0 on success; -1 when the context
// is not MPEG-2 video, memory runs out or libmpeg2 cannot start (logged).
ZE_EXPORT int ZeOpenMpg2Codec(struct AVCodecContext* context);

// Decodes from packet; returns the bytes consumed (fewer than the packet's
// size when a picture completed early: call again with the rest) or -1.
// *got becomes 1 when frame holds a picture: planar YUV 4:2:0 (4:2:2 and
// 4:4:4 streams keep their chroma; context->pix_fmt says which), in the
// stream's picture size. The planes belong to the decoder and stay valid
// until its next decode call; copy what you keep. Before each call put the
// frame duration, in stream ticks, into frame->reordered_opaque; the decoder
// sets best_effort_timestamp, pts and pkt_dts. A null or empty packet drains
// the pictures libmpeg2 still holds, one per call: *got 0 means none is left.
ZE_EXPORT int ZeDecodeMpg2Codec(struct AVCodecContext* context, struct AVFrame* frame,
                                int* got, struct AVPacket* packet);

// Forgets all decoding state, the sequence header included: the next two
// pictures decoded are dropped. 0, or -1 without an MPEG-2 decoder.
ZE_EXPORT int ZeFlushMpg2Codec(struct AVCodecContext* context);

// Destroys the decoder and clears context->opaque. Always 0; a context of
// another codec is left alone.
ZE_EXPORT int ZeCloseMpg2Codec(struct AVCodecContext* context);

ZE_EXTERN_C_END
