// Cuts interleaved audio into whole encoder frames. Bytes that do not fill
// a frame wait here for the next call; between calls less than one frame
// is held (more only right after silence was inserted).
#pragma once

#include <stdint.h>

#include <duvizeziru/core/object.h>

#include "core/av_ptr.h"
#include "muxer/encode_adapter.h"

// Encodes and writes one whole frame of frameBytes bytes.
class IZeAudioFrameEncoder {
public:
  virtual ~IZeAudioFrameEncoder() = default;
  virtual ZeEncodeStatus encodeAudioFrame(const uint8_t* frame) = 0;
};

class CZeAudioAccumulator : public CZeObject {
public:
  CZeAudioAccumulator() = default;
  CZeAudioAccumulator(const CZeAudioAccumulator&) = delete;
  CZeAudioAccumulator& operator=(const CZeAudioAccumulator&) = delete;

  // capacity bytes (a whole number of frames, at least one); false when
  // memory runs out or the sizes make no sense.
  bool init(int frameBytes, int capacity);
  bool ready() const { return m_data != nullptr; }

  // Appends up to bytes of silence, cut to the room left; returns how many.
  int64_t insertSilence(int64_t bytes);

  // Feeds length bytes: frames are encoded straight from the input while
  // nothing waits, otherwise the waiting bytes are completed first. An
  // encoder error costs that frame only (and is logged). Returns false when
  // a packet write failed: the rest of the input and every waiting byte are
  // dropped.
  bool push(const uint8_t* input, int64_t length, IZeAudioFrameEncoder& encoder);

  const uint8_t* data() const { return m_data.get(); }
  int fill() const { return m_fill; }
  int capacity() const { return m_capacity; }
  int frameBytes() const { return m_frameBytes; }
  void clear() { m_fill = 0; }

private:
  // Encodes the whole frames waiting, keeps the partial one at the start.
  bool encodeWaitingFrames(IZeAudioFrameEncoder& encoder);

  ZeAvBufferPtr m_data;
  int m_frameBytes = 0;
  int m_capacity = 0;
  int m_fill = 0;
};
