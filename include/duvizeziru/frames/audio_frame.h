// One block of decoded, interleaved audio in a fixed buffer.
#pragma once

#include <stdint.h>

#include <memory>

#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/queue/critical_queue.h>

// Every audio frame holds exactly this many bytes of sample buffer, whatever
// its format: the decoder offers the whole buffer to each decode call.
#define ZE_AUDIO_FRAME_BUFFER_SIZE 576008

// Samples are interleaved, frame after frame, each frame one sample of every
// channel in the library's channel order for that channel count. A frame is
// used by one thread at a time (it travels through its queue); nothing locks.
class ZE_EXPORT CZeAudioFrame : public CZeSemaObject {
public:
  // 44100 Hz, signed 16-bit, 2 channels, no samples, timestamp 0. Each
  // constructor allocates the sample buffer; std::bad_alloc escapes only to
  // the library's own callers (the queue turns it into a null object).
  CZeAudioFrame();
  explicit CZeAudioFrame(CZeCriticalQueue* owner);
  CZeAudioFrame(int sampleRate, ZeSampleFormat format, int channels, CZeCriticalQueue* owner);
  // Copies as assignment does, into a buffer of its own.
  CZeAudioFrame(const CZeAudioFrame& other);
  ~CZeAudioFrame() override;

  // The frame's own buffer, ZE_AUDIO_FRAME_BUFFER_SIZE bytes; it stays owned
  // by the frame, and an in-place Resample swaps it for the spare buffer.
  uint8_t* GetDataPointer() { return m_data.get(); }
  int GetDataBufSize() const { return ZE_AUDIO_FRAME_BUFFER_SIZE; }
  // Valid bytes in the buffer. Sizes are kept within 0..buffer size.
  int GetDataSize() const { return m_dataSize; }
  void SetDecodeDataSize(int size);

  // 100 ns units; never changed by resampling.
  int64_t GetTimestamp() const { return m_timestamp; }
  void SetTimestamp(int64_t timestamp) { m_timestamp = timestamp; }

  int GetSampleRate() const { return m_sampleRate; }
  ZeSampleFormat GetSampleFormat() const { return m_sampleFormat; }
  int GetChannel() const { return m_channels; }
  void SetDecodeFormat(int sampleRate, ZeSampleFormat format, int channels);
  // FFmpeg's bytes per sample of the frame's format times 8 (0 for none).
  int GetBitsPerSampleFormat() const;

  // True when any of the three differs from the frame's.
  bool NeedResample(int sampleRate, ZeSampleFormat format, int channels) const;

  // Makes the frame hold sampleCount frames of silence (zero bytes); a count
  // beyond the buffer is cut to the whole frames that fit, below 0 gives 0.
  void genSliceSample(int sampleCount);

  // Converts the samples in place with a context from ZeGetResampleContext.
  // False (frame unchanged) for a null context or a failed run; otherwise
  // the frame takes the context's output rate, format and channels.
  bool Resample(void* context);
  // Converts into destination (which may be this frame). False for a null
  // destination or context or a failed run; this frame is never changed.
  bool Resample(CZeAudioFrame* destination, void* context);

  // Copies the pooled-object fields, size, timestamp, format and the valid
  // bytes; the spare buffer stays each frame's own.
  const CZeAudioFrame& operator=(const CZeAudioFrame& other);
  // Equal data size, rate, format and channels; samples and timestamps are
  // not compared.
  bool operator==(const CZeAudioFrame& other) const;

private:
  void initialise(int sampleRate, ZeSampleFormat format, int channels);
  void takeFormatFromContext(void* context);
  void copyFrom(const CZeAudioFrame& other);

  std::unique_ptr<uint8_t[]> m_data;
  std::unique_ptr<uint8_t[]> m_spare;
  int m_dataSize = 0;
  int64_t m_timestamp = 0;
  int m_sampleRate = 44100;
  ZeSampleFormat m_sampleFormat = ZE_SAMPLE_FMT_S16;
  int m_channels = 2;
};
