/*
 * Gathers audio bytes until they make whole frames and hands each frame to the encoder the caller
 * passes in. Input goes to the encoder directly while the buffer is empty; otherwise the buffer is
 * topped up to a frame boundary and emptied first, which keeps the audio in order. init must
 * succeed before bytes are taken in.
 */
#include "muxer/audio_accumulator.h"

#include <string.h>

#include <algorithm>

bool CZeAudioAccumulator::init(int frameBytes, int capacity) {
  // The old buffer goes first, so after a failed init ready() is false.
  m_data.reset();
  m_fill = 0;
  if (frameBytes <= 0 || capacity < frameBytes) return false;
  m_data = ZeAllocAvBuffer(static_cast<size_t>(capacity));
  if (!m_data) return false;
  m_frameBytes = frameBytes;
  m_capacity = capacity;
  return true;
}

int64_t CZeAudioAccumulator::insertSilence(int64_t bytes) {
  if (!m_data || bytes <= 0) return 0;
  int64_t room = m_capacity - m_fill;
  int64_t count = std::min(bytes, room);
  memset(m_data.get() + m_fill, 0, static_cast<size_t>(count));
  m_fill += static_cast<int>(count);
  return count;
}

bool CZeAudioAccumulator::encodeWaitingFrames(IZeAudioFrameEncoder& encoder) {
  int whole = m_fill / m_frameBytes;
  for (int i = 0; i < whole; ++i) {
    ZeEncodeStatus status = encoder.encodeAudioFrame(m_data.get() + i * m_frameBytes);
    if (status == ZE_ENCODE_WRITE_FAILED) {
      m_fill = 0;
      return false;
    }
    // The loop goes on after a failed encode, so the frames behind it still reach the encoder.
    if (status == ZE_ENCODE_FAILED) LogMessage(ZE_LOG_ERROR, "Failed to Encode Audio Frames.");
  }
  int rest = m_fill - whole * m_frameBytes;
  if (whole > 0 && rest > 0) memmove(m_data.get(), m_data.get() + whole * m_frameBytes, rest);
  m_fill = rest;
  return true;
}

bool CZeAudioAccumulator::push(const uint8_t* input, int64_t length, IZeAudioFrameEncoder& encoder) {
  // Having nothing to do counts as success, because false is kept for a failed packet write.
  if (!m_data || !input || length <= 0) return true;
  while (m_fill + length >= m_frameBytes) {
    if (m_fill == 0) {
      ZeEncodeStatus status = encoder.encodeAudioFrame(input);
      if (status == ZE_ENCODE_WRITE_FAILED) return false;
      if (status == ZE_ENCODE_FAILED) LogMessage(ZE_LOG_ERROR, "Failed to Encode Audio Frame.");
      input += m_frameBytes;
      length -= m_frameBytes;
      continue;
    }
    // Silence may have left more than one frame waiting. With 4096-byte frames and 5000 bytes
    // held, partial is 904 and up to 3192 bytes are copied, making two whole frames. When partial
    // is 0 nothing is copied and the waiting frames are just encoded.
    int partial = m_fill % m_frameBytes;
    int64_t complete = partial == 0 ? 0 : std::min<int64_t>(m_frameBytes - partial, length);
    memcpy(m_data.get() + m_fill, input, static_cast<size_t>(complete));
    input += complete;
    length -= complete;
    m_fill += static_cast<int>(complete);
    if (!encodeWaitingFrames(encoder)) return false;
  }
  // Held and remaining bytes now make less than one frame together, so the rest fits the buffer.
  if (length > 0) {
    memcpy(m_data.get() + m_fill, input, static_cast<size_t>(length));
    m_fill += static_cast<int>(length);
  }
  return true;
}
