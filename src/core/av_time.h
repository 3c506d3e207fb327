// The library's 100 ns units against the ticks of an FFmpeg time base.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/time_units.h>

extern "C" {
#include <libavutil/rational.h>
}

// The time base of the library's own units, for FFmpeg calls that take one.
inline AVRational ZeTimeUnitsBase() { return AVRational{1, static_cast<int>(ZE_TIME_UNITS_PER_SECOND)}; }

inline int64_t ZeToTimeUnits(int64_t ticks, AVRational timeBase, ZeRounding rounding) {
  return ZeToTimeUnits(ticks, timeBase.num, timeBase.den, rounding);
}

inline int64_t ZeFromTimeUnits(int64_t units, AVRational timeBase, ZeRounding rounding) {
  return ZeFromTimeUnits(units, timeBase.num, timeBase.den, rounding);
}
