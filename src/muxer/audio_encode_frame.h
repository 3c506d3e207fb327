// The encoder input frame of an audio stream. The library keeps audio
// interleaved; encoders that take only planar samples get them
// de-interleaved here, and nowhere else. The samples arrive in the
// encoder's own sample type (the resampler converted them): nothing here
// changes a sample value.
#pragma once

#include <duvizeziru/core/object.h>

#include "core/av_ptr.h"

class CZeAudioEncodeFrame : public CZeObject {
public:
  CZeAudioEncodeFrame() = default;
  CZeAudioEncodeFrame(const CZeAudioEncodeFrame&) = delete;
  CZeAudioEncodeFrame& operator=(const CZeAudioEncodeFrame&) = delete;

  // Sizes the frame for an opened encoder: maxSamples per channel in the
  // encoder's sample format and layout, taking interleaved input in
  // inputFormat, which must be the encoder's format or its packed twin.
  // False when memory runs out or inputFormat is another one.
  bool init(const AVCodecContext* encoder, int maxSamples, AVSampleFormat inputFormat);

  // Copies samples frames of interleaved input into the frame, stamped pts
  // in the encoder's time base. The frame stays valid until the next fill.
  // Null on failure.
  AVFrame* fill(const uint8_t* interleaved, int samples, int64_t pts);

private:
  ZeFramePtr m_frame;
  int m_maxSamples = 0;
  int m_channels = 0;
  int m_bytesPerSample = 0;
  bool m_planar = false;
};
