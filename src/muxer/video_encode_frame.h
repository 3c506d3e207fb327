// The encoder input picture of a video stream. Encoders keep pictures for
// B-frame reordering after the call returns, so a picture that its frame may
// still change is copied once into a buffer of a pool that the encoder hands
// back when done (no allocation per picture once the pool is warm); a picture
// already shared, and so read-only, goes by reference.
#pragma once

#include <duvizeziru/core/object.h>

#include "core/av_ptr.h"

class CZeVideoEncodeFrame : public CZeObject {
public:
  CZeVideoEncodeFrame() = default;
  CZeVideoEncodeFrame(const CZeVideoEncodeFrame&) = delete;
  CZeVideoEncodeFrame& operator=(const CZeVideoEncodeFrame&) = delete;

  // Sizes the pool for an opened encoder; false when memory runs out or the
  // encoder's format has no layout.
  bool init(const AVCodecContext* encoder);

  // Copies a picture of the encoder's size and format (planes and line
  // sizes as given) into a pooled buffer, stamped pts. Valid until the next
  // fill. Null on failure.
  AVFrame* fill(const unsigned char* const data[4], const int linesize[4], int64_t pts);
  // The same picture by reference to the buffer it lies in (which the
  // encoder may keep past the call): no copy. Null when memory runs out.
  AVFrame* refer(const unsigned char* const data[4], const int linesize[4], AVBufferRef* buffer,
                 int64_t pts);
  // Converts a picture of the encoder's size in format `from` (the
  // library's 16-bit twin of an encoder format it has no number for) into a
  // pooled buffer in the encoder's format. Null on failure.
  AVFrame* convert(const unsigned char* const data[4], const int linesize[4], AVPixelFormat from,
                   int64_t pts);
  // Pictures fill() has copied so far.
  long long copies() const { return m_copies; }

private:
  AVFrame* stamp(int64_t pts);
  // The next pooled buffer laid out in m_frame; false when memory runs out.
  bool takePooledBuffer();

  ZeBufferPoolPtr m_pool;
  ZeFramePtr m_frame;
  ZeSwsContextPtr m_converter;
  AVPixelFormat m_format = AV_PIX_FMT_NONE;
  int m_width = 0;
  int m_height = 0;
  long long m_copies = 0;
};
