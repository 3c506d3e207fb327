// The encoder input frame of an audio stream. The library keeps audio
// interleaved; encoders that take only planar samples get them
// de-interleaved here, and nowhere else.
#pragma once

#include <duvizeziru/core/object.h>

#include "muxer/av_holders.h"

class CZeAudioEncodeFrame : public CZeObject {
public:
  CZeAudioEncodeFrame() = default;
  CZeAudioEncodeFrame(const CZeAudioEncodeFrame&) = delete;
  CZeAudioEncodeFrame& operator=(const CZeAudioEncodeFrame&) = delete;

  // Sizes the frame for an opened encoder: maxSamples per channel in the
  // encoder's sample format and layout. False when memory runs out.
  bool init(const AVCodecContext* encoder, int maxSamples);

  // Copies samples frames of interleaved audio (the packed twin of the
  // encoder's format) into the frame, stamped pts in the encoder's time
  // base. The frame stays valid until the next fill. Null on failure.
  AVFrame* fill(const uint8_t* interleaved, int samples, int64_t pts);

  int bytesPerSample() const { return m_bytesPerSample; }
  int channels() const { return m_channels; }

private:
  ZeFramePtr m_frame;
  int m_maxSamples = 0;
  int m_channels = 0;
  int m_bytesPerSample = 0;
  bool m_planar = false;
};
