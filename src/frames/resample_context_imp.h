// CZeResampleContext: what lies behind the handles of
// <duvizeziru/frames/resample_context.h>. FFmpeg's resampler, plus our own
// down-mix of three to eight channels to stereo ahead of it.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include <duvizeziru/core/object.h>
#include <duvizeziru/core/sample_format.h>

#include "core/av_ptr.h"

class CZeResampleContext : public CZeObject {
public:
  // Sets the conversion up. One that cannot be done (more than 8 input
  // channels, a format with no size, a conversion FFmpeg refuses) logs why
  // once, here, and fails every run. Throws std::bad_alloc only when memory
  // runs out.
  CZeResampleContext(int inputRate, ZeSampleFormat inputFormat, int inputChannels,
                     int outputRate, ZeSampleFormat outputFormat, int outputChannels);
  ~CZeResampleContext() override;
  CZeResampleContext(const CZeResampleContext&) = delete;
  CZeResampleContext& operator=(const CZeResampleContext&) = delete;

  bool HasValues(int inputRate, ZeSampleFormat inputFormat, int inputChannels, int outputRate,
                 ZeSampleFormat outputFormat, int outputChannels) const;

  int GetInputRate() const { return m_inputRate; }
  ZeSampleFormat GetInputFormat() const { return m_inputFormat; }
  int GetInputChannels() const { return m_inputChannels; }
  int GetOutputRate() const { return m_outputRate; }
  ZeSampleFormat GetOutputFormat() const { return m_outputFormat; }
  int GetOutputChannels() const { return m_outputChannels; }
  // False when the conversion was refused at construction.
  bool IsUsable() const { return !m_refused; }
  bool HasResampler() const { return m_resampler != nullptr; }

  // Converts the whole frames of srcSize bytes at src and writes at most
  // dstCapacity bytes (whole output frames) to dst; what does not fit, and
  // the resampler's delay, stay in the context and come out first on the
  // next run. Returns the bytes written, or -1 when the run fails (nothing
  // of src is kept then). One stream, one thread at a time.
  int Run(const uint8_t* src, int srcSize, uint8_t* dst, int dstCapacity);

  // End of the stream: hands out what the context still holds, at most
  // dstCapacity bytes per call (call again until it returns 0). Feed no more
  // samples after it. Returns bytes written, or -1 on failure.
  int Flush(uint8_t* dst, int dstCapacity);

private:
  void refuse(int stageChannels);
  bool makeResampler(int stageChannels, ZeSampleFormat stageFormat);
  int outputFrameBytes() const;
  int convert(const uint8_t* in, int inFrames, uint8_t* dst, int dstFrames);
  int runStereo(const uint8_t* src, int srcSize, uint8_t* dst, int dstCapacity);
  int runMixedResampled(const uint8_t* src, int srcSize, uint8_t* dst, int dstCapacity);
  int runMixedDirect(const uint8_t* src, int srcSize, uint8_t* dst, int dstCapacity);
  int takePending(uint8_t* dst, int dstCapacity);
  bool ensureMixBuffer();

  ZeSwrContextPtr m_resampler;
  int m_outputRate;
  ZeSampleFormat m_outputFormat;
  int m_outputChannels;
  int m_inputRate;
  ZeSampleFormat m_inputFormat;
  int m_inputChannels;
  bool m_refused = false;
  bool m_downmix = false;  // three or more channels folded to stereo first
  // Down-mixed stereo on its way to the resampler, filled chunk by chunk;
  // allocated on first need and kept.
  std::unique_ptr<uint8_t[]> m_mixBuffer;
  // Down-mixed output that did not fit the destination (no-resampler path;
  // FFmpeg's resampler keeps its own).
  std::vector<uint8_t> m_pending;
};
