// Quarter turns of decoded pictures. The scaler cannot turn a picture, so
// planes are copied pixel by pixel into their turned places. Internal to the
// library; not exported.
#pragma once

#include <stdint.h>

#include "core/av_ptr.h"

// Copies a width x height plane of pixelBytes-byte pixels turned clockwise
// by degrees (90, 180 or 270) into destination, which holds the turned plane
// (height x width for 90 and 270). Any other angle copies nothing.
void ZeRotatePlane(const uint8_t* source, int sourceStride, int width, int height, int pixelBytes,
                   int degrees, uint8_t* destination, int destinationStride);

// Owns the turned picture, reused while the geometry stays, so that turning
// every picture of a stream allocates once. One thread at a time.
class CZePictureRotator {
public:
  CZePictureRotator() = default;
  CZePictureRotator(const CZePictureRotator&) = delete;
  CZePictureRotator& operator=(const CZePictureRotator&) = delete;

  // Whether pictures in format can be turned by degrees plane by plane:
  // formats whose planes hold whole-byte pixels of one size (not packed
  // 4:2:2, bit-packed or palette formats); for 90 and 270 also the same
  // chroma subsampling both ways, since a turn swaps the two.
  static bool CanRotate(AVPixelFormat format, int degrees);

  // source (width x height, format) turned clockwise by degrees; owned by
  // this object until the next call. Null when CanRotate says no, for any
  // other angle than 90, 180 and 270, or when memory runs out.
  AVFrame* Rotate(const AVFrame* source, int width, int height, AVPixelFormat format, int degrees);

private:
  ZeFramePtr m_output;
};
