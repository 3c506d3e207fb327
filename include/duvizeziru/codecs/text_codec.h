// The built-in plain-text subtitle decoder, in FFmpeg's decoder shape: open,
// decode, flush and close on the stream's AVCodecContext, whose opaque
// pointer marks the stream as opened. Serves plain text and SubRip streams
// (current FFmpeg reads plain UTF-8 text tracks as SubRip). One thread at a
// time per context (the subtitle decoding thread).
#pragma once

#include <duvizeziru/core/export.h>

struct AVCodecContext;
struct AVPacket;
struct AVSubtitle;

ZE_EXTERN_C_BEGIN

// -1 when the context is neither plain text nor SubRip; otherwise 0, also
// when memory runs out (the opaque pointer then stays null and every decode
// fails).
ZE_EXPORT int ZeOpenTextCodec(struct AVCodecContext* context);

// Turns the packet's text (up to its first NUL byte; SubRip's <i>, <b>, <u>,
// <s> and <font ...> tags removed, line breaks kept) into a subtitle of
// format 0 with one text rectangle; *got becomes 1 and the packet size is
// returned. Everything the subtitle holds comes from FFmpeg's allocator:
// avsubtitle_free releases it. The display and presentation times are left
// for the caller. A packet without data gives *got 0 and its size, no packet
// 0, a context without the decoder -1.
ZE_EXPORT int ZeDecodeTextCodec(struct AVCodecContext* context, struct AVSubtitle* subtitle,
                                int* got, struct AVPacket* packet);

// Nothing to flush; 0.
ZE_EXPORT int ZeFlushTextCodec(struct AVCodecContext* context);

// Destroys the decoder and clears context->opaque. Always 0; closing twice
// is harmless, a context of another codec is left alone.
ZE_EXPORT int ZeCloseTextCodec(struct AVCodecContext* context);

ZE_EXTERN_C_END
