/*
 * Reads the display matrix a stream carries and gives its turn as whole clockwise degrees, or 0
 * when there is no usable matrix.
 */
#include "decoder/display_rotation.h"

#include <math.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

int ZeDisplayRotationDegrees(const AVStream* stream) {
  if (!stream) return 0;
  size_t size = 0;
  const uint8_t* data =
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return 0;
  // FFmpeg gives the angle counter-clockwise, NaN for a degenerate matrix.
  double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(data));
  if (isnan(counterClockwise)) return 0;
  int clockwise = static_cast<int>(lround(-counterClockwise)) % 360;
  // 90 counter-clockwise arrives here as -90 and leaves as 270.
  return clockwise < 0 ? clockwise + 360 : clockwise;
}
