/*
 * Limits the memory of frame threads by lowering their number for large pictures. The bytes one
 * thread needs divide the budget, and the quotient replaces the automatic count only when it is
 * smaller.
 */
#include "decoder/video_thread_budget.h"

#include <algorithm>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
}

namespace {

// FFmpeg's cap for automatic thread counts.
const int kMaxAutomaticThreads = 16;
const long long kUnknownFormatBytesPerPixel = 4;

}  // namespace

long long ZeDecodedPictureBytes(int width, int height, AVPixelFormat format) {
  if (width <= 0 || height <= 0) return 0;
  int bytes = format == AV_PIX_FMT_NONE ? -1 : av_image_get_buffer_size(format, width, height, 1);
  if (bytes > 0) return bytes;
  // av_image_get_buffer_size refuses sizes past INT_MAX as well.
  return static_cast<long long>(width) * height * kUnknownFormatBytesPerPixel;
}

int ZeAutomaticVideoThreads() {
  int processors = av_cpu_count();
  if (processors <= 1) return 1;
  return std::min(processors + 1, kMaxAutomaticThreads);
}

int ZeVideoDecodingThreads(int width, int height, AVPixelFormat format) {
  long long perThread = ZeDecodedPictureBytes(width, height, format) * kZePicturesPerFrameThread;
  if (perThread <= 0) return 0;
  // A 7680x4320 picture in 4:2:0 with 8 bits takes 49,766,400 bytes, twice that per thread, so 10
  // threads fit. The floor of 1 matters because 0 would mean automatic.
  long long fitting = std::max(1LL, kZeFrameThreadPictureBudget / perThread);
  if (fitting >= ZeAutomaticVideoThreads()) return 0;
  return static_cast<int>(fitting);
}
