/*
 * Fits a picture into a target box with its proportions kept; non-positive sizes return the target
 * unchanged.
 */
#include <duvizeziru/core/geometry.h>

#include <stdlib.h>

namespace {

// Clears the lowest bit, so 361 becomes 360, and lifts 0 to 2.
int evenAtLeastTwo(long long v) {
  v &= ~1LL;
  return v < 2 ? 2 : static_cast<int>(v);
}

}  // namespace

CZeSize ZeExtensionSize(int width, int height, int targetWidth, int targetHeight) {
  CZeSize target(targetWidth, targetHeight);
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return target;
  // Cross-multiplying in 64 bits compares the ratios without division: 1920x1080 into 640x480
  // gives 921600 > 691200, hence 640x360.
  long long lhs = static_cast<long long>(width) * targetHeight;
  long long rhs = static_cast<long long>(height) * targetWidth;
  if (lhs == rhs) return target;
  if (lhs > rhs) {
    // Wider than the target: full width, bars above and below.
    long long h = (static_cast<long long>(targetWidth) * height + width / 2) / width;
    if (h > targetHeight) h = targetHeight;
    // A one-pixel bar is not worth keeping; the picture fills the target.
    if (llabs(targetHeight - h) <= 1) return target;
    return CZeSize(targetWidth, evenAtLeastTwo(h));
  }
  long long w = (static_cast<long long>(targetHeight) * width + height / 2) / height;
  if (w > targetWidth) w = targetWidth;
  if (llabs(targetWidth - w) <= 1) return target;
  return CZeSize(evenAtLeastTwo(w), targetHeight);
}
