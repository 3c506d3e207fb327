/*
 * Smooths video timestamps with an average frame duration measured from the timestamps themselves.
 * Correction and untimed spacing both prefer that average, then a believable codec duration, then
 * the default. Correction only reads the clock, so its caller has to store the result before the
 * next picture.
 */
#include "decoder/video_clock.h"

namespace {

const long long kFirstMeasureCount = 25;
const long long kMeasureEvery = 300;
// A codec's frame duration outside 10 ms .. 1 s is not believed.
const long long kShortestFrame = ZE_TIME_UNITS_PER_SECOND / 100;
const long long kLongestFrame = ZE_TIME_UNITS_PER_SECOND;

bool within(long long d, long long low, long long high) { return d >= low && d <= high; }

}  // namespace

void ZeRestartVideoClock(ZeVideoClock& clock) {
  // The count may stay as it is, because whatever sets first again also zeroes it.
  clock.last = ZE_NOPTS_VALUE;
  clock.lastCorrected = ZE_NOPTS_VALUE;
  clock.first = ZE_NOPTS_VALUE;
}

bool ZeMeasureFrameDuration(ZeVideoClock& clock, long long t) {
  if (t == ZE_NOPTS_VALUE) return false;
  if (clock.first == ZE_NOPTS_VALUE) {
    clock.first = t;
    clock.count = 0;
    return true;
  }
  ++clock.count;
  // Until an average exists, each call from the 25th counted frame on may measure. A first time of
  // 0 and 10,000,000 at frame 25 give 400,000.
  bool due = clock.count % kMeasureEvery == 0 || clock.detected == ZE_NOPTS_VALUE;
  if (due && clock.count >= kFirstMeasureCount)
    clock.detected = (t - clock.first) / clock.count;
  return true;
}

long long ZeCorrectTimestamp(const ZeVideoClock& clock, long long t, long long codecDuration) {
  if (clock.lastCorrected == ZE_NOPTS_VALUE) return t;
  long long d = clock.detected;
  if (d == ZE_NOPTS_VALUE)
    d = within(codecDuration, kShortestFrame, kLongestFrame) ? codecDuration : ZE_DEFAULT_FRAME_DURATION;
  // With d 400,000 and a last result of 1,000,000, t is held within 1,080,000 and 3,000,000.
  long long low = clock.lastCorrected + d / 5;
  if (t < low) return low;
  long long high = clock.lastCorrected + 5 * d;
  if (t > high) return high;
  return t;
}

long long ZeAdvanceUntimed(ZeVideoClock& clock, long long codecDuration, bool* usedDefault) {
  *usedDefault = false;
  if (clock.last == ZE_NOPTS_VALUE) {
    clock.last = 0;
    clock.first = 0;
    clock.count = 0;
    return clock.last;
  }
  // Untimed pictures count too, so a later average divides by them as well.
  ++clock.count;
  if (clock.detected != ZE_NOPTS_VALUE) {
    clock.last += clock.detected;
  } else if (within(codecDuration, kShortestFrame, kLongestFrame - 1)) {
    clock.last += codecDuration;
  } else {
    *usedDefault = true;
    clock.last += ZE_DEFAULT_FRAME_DURATION;
  }
  return clock.last;
}
