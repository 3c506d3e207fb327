// Which of FFmpeg's encoders writes a codec. FFmpeg may hold several for one
// codec (libaom, librav1e and SVT-AV1 for AV1; hardware ones that need a
// device; an experimental native Opus encoder); its first is not always the
// one that works everywhere or runs fastest.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

// The encoder the library uses for id: the preferred one this FFmpeg has,
// else FFmpeg's own first choice. Null when FFmpeg has none.
const AVCodec* ZeFindEncoder(AVCodecID id);
