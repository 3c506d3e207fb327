// writeAudioFrame: resample to the encoder, keep the timeline, accumulate.
#include "muxer/muxer_state.h"

#include <duvizeziru/core/time_units.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/resample_context.h>

namespace {

// 50 ms: the largest gap left open, and the silence put in per call.
const int64_t kGapLimit = ZE_TIME_UNITS_PER_SECOND / 20;

bool matches(const CZeAudioFrame* frame, int rate, ZeSampleFormat format, int channels) {
  return frame->GetSampleRate() == rate && frame->GetSampleFormat() == format &&
         frame->GetChannel() == channels;
}

}  // namespace

// For example, 2 bytes per sample at 48000 Hz in 2 channels give 192000. The audio stream must
// exist, since it is dereferenced unchecked.
int64_t CZeMuxerState::audioBytesPerSecond() const {
  const AVCodecContext* encoder = m_setups[ZE_MUX_STREAM_AUDIO].stream->encoder.get();
  return static_cast<int64_t>(m_audioBytesPerSample) * encoder->sample_rate * m_audioChannels;
}

// Converts the frame in place. The resampler is kept between calls and adjusted to each frame that
// needs it; finish() frees it. The closing comparison is the success test, covering both a missing
// resampler and a conversion that did not take effect.
bool CZeMuxerState::resampleToEncoder(CZeAudioFrame* frame, const AVCodecContext* encoder) {
  const int rate = encoder->sample_rate;
  if (matches(frame, rate, m_audioWorkFormat, m_audioChannels)) return true;
  m_resampler = ZeAdjustResampleContext(m_resampler, frame->GetSampleRate(),
                                        frame->GetSampleFormat(), frame->GetChannel(), rate,
                                        m_audioWorkFormat, m_audioChannels);
  if (m_resampler) frame->Resample(m_resampler);
  return matches(frame, rate, m_audioWorkFormat, m_audioChannels);
}

// Each call closes at most 50 ms of a gap. With the clock at 1.00 s and a frame at 1.20 s, the
// clock moves to 1.05 s; if contiguous frames follow, two more insertions leave a 50 ms gap, which
// is tolerated.
void CZeMuxerState::keepTimelineContinuous(int64_t frameTime) {
  int64_t encodeTime = m_audioEncodeTime;
  if (encodeTime + kGapLimit < frameTime) {
    // Whole sample frames only, or the channels would shift.
    const int64_t sampleBytes = static_cast<int64_t>(m_audioBytesPerSample) * m_audioChannels;
    int64_t silence = ZeFromTimeUnits(kGapLimit, 1, audioBytesPerSecond(), ZeRounding::TowardZero);
    // At 22050 Hz, mono, 2 bytes per sample, 50 ms is 2205 bytes, cut here to 2204.
    silence -= silence % sampleBytes;
    m_accumulator.insertSilence(silence);
    encodeTime += kGapLimit;
  } else if (encodeTime > frameTime + kGapLimit) {
    // Audio that runs ahead is only reported: no samples are dropped and the clock stays put.
    LogMessage(ZE_LOG_WARNING, "Encode Timestamp over decode Timestamp.");
  }
  m_audioEncodeTime = encodeTime;
}

int CZeMuxerState::writeAudioFrame(CZeAudioFrame* frame) {
  ZeMuxStream* stream = m_setups[ZE_MUX_STREAM_AUDIO].stream;
  if (!stream || !m_muxerOK || m_finished || !frame || !m_accumulator.ready()) return 0;
  // Samples in another layout than the encoder's would be encoded as noise.
  if (!resampleToEncoder(frame, stream->encoder.get())) return 0;
  // Must run before the clock advances, as it compares this frame's start with the end of the
  // audio so far.
  keepTimelineContinuous(frame->GetTimestamp());
  // Read after resampling, so the length matches the encoder's byte rate: 19200 bytes at 192000
  // bytes per second advance the clock by 0.1 s.
  const int64_t length = frame->GetDataSize();
  m_audioEncodeTime += ZeToTimeUnits(length, 1, audioBytesPerSecond(), ZeRounding::TowardZero);
  m_accumulator.push(frame->GetDataPointer(), length, *this);
  return 0;
}
