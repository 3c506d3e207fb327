// The arithmetic of the video timestamps: measuring the real frame duration
// as the file plays, keeping each timestamp close to the one before, and
// spacing pictures that carry no timestamp. All times in 100 ns units.
#pragma once

#include <duvizeziru/core/types.h>

#define ZE_DEFAULT_FRAME_DURATION 400000LL  // 25 frames per second
#define ZE_DEFAULT_FRAME_RATE 25

struct ZeVideoClock {
  // Last timestamp taken from the file, before correction.
  long long last = ZE_NOPTS_VALUE;
  // Last result of the correction.
  long long lastCorrected = ZE_NOPTS_VALUE;
  // First timestamp the measurement saw, and frames counted since.
  long long first = ZE_NOPTS_VALUE;
  long long count = 0;
  // Measured average frame duration; kept across seeks.
  long long detected = ZE_NOPTS_VALUE;
};

// After a seek the file's timing starts again; the measured duration stays.
void ZeRestartVideoClock(ZeVideoClock& clock);
// Feeds t to the measurement (first after 25 counted frames, again every
// 300). False for a missing t, which the caller reports.
bool ZeMeasureFrameDuration(ZeVideoClock& clock, long long t);
// t kept within [lastCorrected + d/5, lastCorrected + 5d], d the measured
// duration, else codecDuration when within 100,000..10,000,000, else the
// default. The first timestamp passes as it is. Does not store the result.
long long ZeCorrectTimestamp(const ZeVideoClock& clock, long long t, long long codecDuration);
// The timestamp of a picture without one: 0 for the first, then the last one
// plus the measured duration, or codecDuration when within
// 100,000..9,999,999, or the default (then *usedDefault is set).
long long ZeAdvanceUntimed(ZeVideoClock& clock, long long codecDuration, bool* usedDefault);
