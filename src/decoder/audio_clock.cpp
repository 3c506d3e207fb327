/*
 * Converts between byte counts and time at a constant byte rate.
 */
#include "decoder/audio_clock.h"

#include <duvizeziru/core/types.h>
#include <duvizeziru/core/time_units.h>

long long ZeAudioTimestampFromBytes(long long lastTimestamp, long long position, int produced,
                                    long long bytesPerSecond) {
  bool hasLast = lastTimestamp != ZE_NOPTS_VALUE;
  if (bytesPerSecond <= 0) return hasLast ? lastTimestamp : 0;
  // At 192000 bytes per second, position 96000 gives 5000000, half a second.
  if (!hasLast) return ZeToTimeUnits(position, 1, bytesPerSecond, ZeRounding::Down);
  return lastTimestamp + ZeToTimeUnits(produced, 1, bytesPerSecond, ZeRounding::TowardZero);
}

long long ZeAudioBytesToTicks(int produced, long long bytesPerSecond, long long tick) {
  if (bytesPerSecond <= 0 || tick <= 0) return 0;
  // 4608 bytes at 192000 per second last 240000 units, or 24 ticks of 10000.
  return ZeToTimeUnits(produced, 1, bytesPerSecond, ZeRounding::TowardZero) / tick;
}

long long ZeSeekBytePosition(long long bytesPerSecond, long long t) {
  // The fraction is dropped before multiplying: 2.5 seconds at 192000 gives 2 x 192000 = 384000.
  return bytesPerSecond * ZeFromTimeUnits(t, 1, 1, ZeRounding::TowardZero);
}
