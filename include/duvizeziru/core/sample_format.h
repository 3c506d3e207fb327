// Interleaved audio sample formats, numbered as the library's interface has
// always numbered them.
#pragma once

#include <duvizeziru/core/types.h>

ZE_FIXED_ENUM(ZeSampleFormat) {
  ZE_SAMPLE_FMT_NONE = -1,
  ZE_SAMPLE_FMT_U8 = 0,
  ZE_SAMPLE_FMT_S16 = 1,
  ZE_SAMPLE_FMT_S32 = 2,
  ZE_SAMPLE_FMT_FLT = 3,
  ZE_SAMPLE_FMT_DBL = 4,
};
