// The encoder input frame of an audio stream. The library keeps audio
// interleaved; encoders that take only planar samples get them
// de-interleaved here, and nowhere else. Encoders that refuse the profile's
// sample format altogether (AAC, AC-3, Vorbis want float) get their own
// format converted here too, sample by sample: the resampler would fold
// three or more channels to stereo on the way.
#pragma once

#include <duvizeziru/core/object.h>

#include "muxer/av_holders.h"

class CZeAudioEncodeFrame : public CZeObject {
public:
  CZeAudioEncodeFrame() = default;
  CZeAudioEncodeFrame(const CZeAudioEncodeFrame&) = delete;
  CZeAudioEncodeFrame& operator=(const CZeAudioEncodeFrame&) = delete;

  // Sizes the frame for an opened encoder: maxSamples per channel in the
  // encoder's sample format and layout, taking interleaved input in
  // inputFormat (the encoder's format, its packed twin, or any other
  // interleaved format). False when memory runs out or no conversion exists.
  bool init(const AVCodecContext* encoder, int maxSamples, AVSampleFormat inputFormat);

  // Copies samples frames of interleaved input into the frame, stamped pts
  // in the encoder's time base. The frame stays valid until the next fill.
  // Null on failure.
  AVFrame* fill(const uint8_t* interleaved, int samples, int64_t pts);

private:
  ZeFramePtr m_frame;
  ZeSwrContextPtr m_converter;  // only when the sample type changes
  int m_maxSamples = 0;
  int m_channels = 0;
  int m_bytesPerSample = 0;
  bool m_planar = false;
};
