// Frame timing fixed by the TV norm, used by DVD-scale profiles.
#pragma once

#include <duvizeziru/profiles/muxer_id.h>

struct ZeFrameTiming {
  int num;
  int den;
  double duration;  // seconds per frame
};

// PAL gives 1/25, every other norm 1001/30000. The durations are the
// single-precision values widened to double, as hosts have always seen them.
inline ZeFrameTiming ZeNormFrameTiming(ZeNorm norm) {
  if (norm == ZE_NORM_PAL) return {1, 25, double(0.04f)};
  return {1001, 30000, double(1001.0f / 30000.0f)};
}
