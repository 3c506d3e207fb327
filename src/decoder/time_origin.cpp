/*
 * Converts stream start times to 100 ns units and picks the origin from them. An unknown start is
 * passed on as ZE_NOPTS_VALUE.
 */
#include "decoder/time_origin.h"

#include <stdint.h>

#include <duvizeziru/core/types.h>

#include "core/av_time.h"

long long ZeTicksTo100ns(long long t, AVRational timeBase) {
  if (timeBase.den < 1) return t;
  return ZeToTimeUnits(t, timeBase, ZeRounding::TowardZero);
}

long long ZeStreamStart100ns(const AVStream* stream) {
  if (!stream || stream->start_time == AV_NOPTS_VALUE) return ZE_NOPTS_VALUE;
  return ZeTicksTo100ns(stream->start_time, stream->time_base);
}

long long ZeTimeOrigin(const AVStream* video, const AVStream* audio, const AVStream* fallback) {
  long long v = ZeStreamStart100ns(video);
  long long a = ZeStreamStart100ns(audio);
  if (v == ZE_NOPTS_VALUE && a == ZE_NOPTS_VALUE) return ZeStreamStart100ns(fallback);
  // The marker for an unknown start must be gone before the comparison below, which would take it
  // for a real time.
  if (v == ZE_NOPTS_VALUE) return a;
  if (a == ZE_NOPTS_VALUE) return v;
  return v < a ? v : a;
}
