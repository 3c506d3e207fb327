// The "codec time base" and "ticks per frame" the media information works
// with. Current FFmpeg keeps no time base in a decoding context, so it is
// derived once, here, from the stream's frame rate: one frame lasts
// ticksPerFrame ticks of num/den seconds.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct ZeCodecTimeBase {
  int num = 0;  // 0 when the stream tells no frame rate
  int den = 1;
  int ticksPerFrame = 1;
};

// From a frame rate and the decoder's ticks per frame (values below 1 count
// as 1): 25/1 with 2 ticks gives 1/50, 30000/1001 with 1 tick 1001/30000.
ZeCodecTimeBase ZeCodecTimeBaseFromRate(AVRational frameRate, int ticksPerFrame);
// For a stream and its current context: FFmpeg's best guess of the frame
// rate (container and codec) with the context's ticks per frame.
ZeCodecTimeBase ZeGetCodecTimeBase(AVFormatContext* format, AVStream* stream,
                                   const AVCodecContext* c);
// Frame duration in 100 ns units, 10,000,000 x num / den (truncated), doubled
// for 2 ticks a frame; 0 without a time base.
long long ZeCodecFrameDuration(const ZeCodecTimeBase& tb);
// Frames per second: den / num in integers first, halved for 2 ticks a frame;
// 0.0 without a time base.
double ZeCodecFrameRate(const ZeCodecTimeBase& tb);
// num / den as a double; 0.0 for a zero denominator.
double ZeRationalToDouble(AVRational r);
