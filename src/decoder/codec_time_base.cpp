/*
 * Turns a stream's frame rate into a tick length, and that tick length back into a frame duration
 * or rate. An unknown rate travels through as num 0, which the duration and rate functions answer
 * with zero.
 */
#include "decoder/codec_time_base.h"

#include <climits>

#include <duvizeziru/core/time_units.h>

ZeCodecTimeBase ZeCodecTimeBaseFromRate(AVRational frameRate, int ticksPerFrame) {
  ZeCodecTimeBase tb;
  tb.ticksPerFrame = ticksPerFrame < 1 ? 1 : ticksPerFrame;
  // FFmpeg reports an unknown rate as 0/1; returning here keeps the default num of 0.
  if (frameRate.num <= 0 || frameRate.den <= 0) return tb;
  // A tick is 1 / (rate x ticks) seconds; reduce so large rates stay in int.
  av_reduce(&tb.num, &tb.den, frameRate.den, static_cast<int64_t>(frameRate.num) * tb.ticksPerFrame,
            INT_MAX);
  return tb;
}

ZeCodecTimeBase ZeGetCodecTimeBase(AVFormatContext* format, AVStream* stream,
                                   const AVCodecContext* c) {
  if (!stream) return ZeCodecTimeBase();
  AVRational rate = av_guess_frame_rate(format, stream, nullptr);
  return ZeCodecTimeBaseFromRate(rate, c ? c->ticks_per_frame : 1);
}

// For 1/50 with 2 ticks, one tick is 200,000 units and the frame 400,000.
long long ZeCodecFrameDuration(const ZeCodecTimeBase& tb) {
  if (tb.num <= 0 || tb.den <= 0) return 0;
  long long d = ZeToTimeUnits(1, tb.num, tb.den, ZeRounding::TowardZero);
  return tb.ticksPerFrame == 2 ? d * 2 : d;
}

double ZeCodecFrameRate(const ZeCodecTimeBase& tb) {
  if (tb.num <= 0 || tb.den <= 0) return 0.0;
  // The division is between integers: 1001/30000 gives 29.0, and 1/50 with 2 ticks gives 50, then
  // 25.0.
  double r = static_cast<double>(tb.den / tb.num);
  return tb.ticksPerFrame == 2 ? r * 0.5 : r;
}

double ZeRationalToDouble(AVRational r) {
  return r.den == 0 ? 0.0 : static_cast<double>(r.num) / r.den;
}
