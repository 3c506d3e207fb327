// Brings decoded pictures larger than the frame size limit inside it, with
// their proportions, so that sources above 2048 pixels still decode.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

// Owns its scaler and its output picture, both reused while the geometry
// stays. Used by the video decoding thread only.
class CZeOversizeScaler {
public:
  CZeOversizeScaler() = default;
  ~CZeOversizeScaler();
  CZeOversizeScaler(const CZeOversizeScaler&) = delete;
  CZeOversizeScaler& operator=(const CZeOversizeScaler&) = delete;

  // Whether a width x height picture exceeds the limit.
  static bool IsOversize(int width, int height);
  // The size width x height becomes: both within the limit, same shape,
  // even numbers.
  static void FittedSize(int width, int height, int* fittedWidth, int* fittedHeight);
  // source (width x height, format) scaled to its fitted size; owned by this
  // object until the next call. Null when FFmpeg cannot scale it.
  AVFrame* Fit(const AVFrame* source, int width, int height, AVPixelFormat format);

private:
  SwsContext* m_scaler = nullptr;
  AVFrame* m_output = nullptr;
};
