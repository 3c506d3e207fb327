// One time origin per file: every stream's timestamps count from the earliest
// start among the chosen video and audio streams, so the offsets between
// streams survive decoding. Times in 100 ns units.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

// (t x num) x 10,000,000 / den, truncated toward zero, clamped to the 64-bit
// range; t unchanged for a time base whose denominator is below 1.
long long ZeTicksTo100ns(long long t, AVRational timeBase);
// The stream's start time in 100 ns; ZE_NOPTS_VALUE for a null stream or an
// unknown start.
long long ZeStreamStart100ns(const AVStream* stream);
// The earliest known start among video and audio (either may be null); when
// neither has one, the fallback's start (a subtitle-only choice).
long long ZeTimeOrigin(const AVStream* video, const AVStream* audio, const AVStream* fallback);
