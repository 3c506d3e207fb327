// FFmpeg's send/receive decoding presented as the old one-call shape the
// decoding paths are written in: bytes of the packet consumed, plus whether
// a frame came out.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

// Gives out any frame the decoder already holds before taking more input, so
// nothing FFmpeg produces is lost; such a call consumes 0 bytes and the
// caller offers the same packet again. Otherwise sends p whole and returns
// its size. A null or empty p asks for the frames held back at the end of the
// stream, one per call. *got is 1 when frame holds a new frame. Negative:
// FFmpeg's error for this packet (the packet is then lost, the decoder
// stays usable).
int ZeDecodeWithFFmpeg(AVCodecContext* c, AVFrame* frame, int* got, const AVPacket* p);
