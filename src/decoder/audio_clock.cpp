#include "decoder/audio_clock.h"

#include <duvizeziru/core/types.h>

long long ZeAudioTimestampFromBytes(long long lastTimestamp, long long position, int produced,
                                    long long bytesPerSecond) {
  bool hasLast = lastTimestamp != ZE_NOPTS_VALUE;
  if (bytesPerSecond <= 0) return hasLast ? lastTimestamp : 0;
  if (!hasLast)
    return static_cast<long long>(static_cast<unsigned long long>(position) * 10000000ULL /
                                  static_cast<unsigned long long>(bytesPerSecond));
  return lastTimestamp + static_cast<long long>(produced) * 10000000LL / bytesPerSecond;
}

long long ZeAudioBytesToTicks(int produced, long long bytesPerSecond, long long tick) {
  if (bytesPerSecond <= 0 || tick <= 0) return 0;
  return static_cast<long long>(produced) * 10000000LL / bytesPerSecond / tick;
}

long long ZeSeekBytePosition(long long bytesPerSecond, long long t) {
  return bytesPerSecond * (t / 10000000);
}
