// Brings decoded pictures that a video frame cannot hold to a size and
// format it can: above the frame size limit (so that 4K sources decode), or
// in a pixel format the library has no number for (10-bit video, ...), or,
// for pictures that are to be turned upright, in a format that cannot be
// turned plane by plane (packed 4:2:2, 4:2:2 planes for a quarter turn).
#pragma once

#include "core/av_ptr.h"

// Owns its scaler and its output picture, both reused while the geometry
// stays. Used by the video decoding thread only.
class CZePictureFitter {
public:
  CZePictureFitter() = default;
  CZePictureFitter(const CZePictureFitter&) = delete;
  CZePictureFitter& operator=(const CZePictureFitter&) = delete;

  // Whether a width x height picture in format needs fitting before it is
  // turned clockwise by turn degrees (0 for no turn).
  static bool NeedsFitting(int width, int height, AVPixelFormat format, int turn = 0);
  // What such a picture becomes: both sides within the limit with the same
  // shape (even numbers), and a format with a library number: BGRA for RGB
  // pictures, 8-bit planar YUV with the same chroma layout for the others,
  // grey for grey (with keepDepth, YUV of more than 8 bits becomes 16-bit
  // planar YUV instead); a picture to be turned whose format cannot be
  // turned becomes BGRA (RGB), grey or 4:4:4 YUV.
  static void FittedGeometry(int width, int height, AVPixelFormat format, int turn,
                             int* fittedWidth, int* fittedHeight, AVPixelFormat* fittedFormat,
                             bool keepDepth = false);
  // source (width x height, format) scaled and converted; owned by this
  // object until the next call. Null when FFmpeg cannot convert it.
  AVFrame* Fit(const AVFrame* source, int width, int height, AVPixelFormat format, int turn = 0,
               bool keepDepth = false);

private:
  ZeSwsContextPtr m_scaler;
  ZeFramePtr m_output;
};
