/*
 * Holds a stretch of audio samples in a buffer of fixed capacity, along with their format, and
 * converts them through a resample context. The constructors here all allocate the same capacity,
 * so copying and converting never resize a buffer; the data size alone says how many bytes count.
 * Converting in place writes to a second buffer and swaps the two, while converting into another
 * frame writes straight into that frame's buffer.
 */
#include <duvizeziru/frames/audio_frame.h>

#include <string.h>

#include <algorithm>
#include <new>

#include <duvizeziru/frames/resample_context.h>

#include "frames/resample_context_imp.h"

namespace {
// Size of one sample across all channels, 4 bytes for 16-bit stereo. A negative channel count
// gives 0.
int bytesPerFrame(ZeSampleFormat format, int channels) {
  return ZeGetBitsPerSampleFormat(format) / 8 * std::max(channels, 0);
}
}  // namespace

CZeAudioFrame::CZeAudioFrame() { initialise(44100, ZE_SAMPLE_FMT_S16, 2); }

CZeAudioFrame::CZeAudioFrame(CZeCriticalQueue* owner) : CZeSemaObject(owner) {
  initialise(44100, ZE_SAMPLE_FMT_S16, 2);
}

CZeAudioFrame::CZeAudioFrame(int sampleRate, ZeSampleFormat format, int channels,
                             CZeCriticalQueue* owner)
    : CZeSemaObject(owner) {
  initialise(sampleRate, format, channels);
}

CZeAudioFrame::CZeAudioFrame(const CZeAudioFrame& other) : CZeSemaObject(other) {
  // The buffer has to exist before copyFrom writes into it.
  initialise(other.m_sampleRate, other.m_sampleFormat, other.m_channels);
  copyFrom(other);
}

CZeAudioFrame::~CZeAudioFrame() = default;

void CZeAudioFrame::initialise(int sampleRate, ZeSampleFormat format, int channels) {
  m_data.reset(new uint8_t[ZE_AUDIO_FRAME_BUFFER_SIZE]);
  m_sampleRate = sampleRate;
  m_sampleFormat = format;
  m_channels = channels;
}

void CZeAudioFrame::copyFrom(const CZeAudioFrame& other) {
  // Allocates nothing and relies on both buffers having the same capacity. The spare buffer is not
  // copied, since it holds only scratch data between conversions.
  m_dataSize = other.m_dataSize;
  m_timestamp = other.m_timestamp;
  m_sampleRate = other.m_sampleRate;
  m_sampleFormat = other.m_sampleFormat;
  m_channels = other.m_channels;
  memcpy(m_data.get(), other.m_data.get(), static_cast<size_t>(m_dataSize));
}

void CZeAudioFrame::SetDecodeDataSize(int size) {
  // The size later serves as a memcpy length, where a negative value would become a huge one.
  m_dataSize = std::clamp(size, 0, ZE_AUDIO_FRAME_BUFFER_SIZE);
}

void CZeAudioFrame::SetDecodeFormat(int sampleRate, ZeSampleFormat format, int channels) {
  m_sampleRate = sampleRate;
  m_sampleFormat = format;
  m_channels = channels;
}

int CZeAudioFrame::GetBitsPerSampleFormat() const {
  return ZeGetBitsPerSampleFormat(m_sampleFormat);
}

bool CZeAudioFrame::NeedResample(int sampleRate, ZeSampleFormat format, int channels) const {
  return sampleRate != m_sampleRate || format != m_sampleFormat || channels != m_channels;
}

void CZeAudioFrame::genSliceSample(int sampleCount) {
  int frameBytes = bytesPerFrame(m_sampleFormat, m_channels);
  // Counts how many whole sample frames fit, with 0 for a format without a size so that nothing is
  // divided by zero. Clamping the request before multiplying also keeps the product within the
  // buffer and within int: 100 samples of 16-bit stereo make 400 bytes.
  int fitting = frameBytes > 0 ? ZE_AUDIO_FRAME_BUFFER_SIZE / frameBytes : 0;
  m_dataSize = std::clamp(sampleCount, 0, fitting) * frameBytes;
  memset(m_data.get(), 0, static_cast<size_t>(m_dataSize));
}

void CZeAudioFrame::takeFormatFromContext(void* context) {
  auto* resampler = static_cast<CZeResampleContext*>(context);
  SetDecodeFormat(resampler->GetOutputRate(), resampler->GetOutputFormat(),
                  resampler->GetOutputChannels());
}

bool CZeAudioFrame::Resample(void* context) {
  auto* resampler = static_cast<CZeResampleContext*>(context);
  if (!resampler) return false;
  // An empty frame skips the resampler but still takes on the output format below.
  if (m_dataSize != 0) {
    if (!m_spare) {
      try {
        // The spare is allocated at the first conversion and kept for later ones. If memory runs
        // out, the frame stays unchanged.
        m_spare.reset(new uint8_t[ZE_AUDIO_FRAME_BUFFER_SIZE]);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    int produced = resampler->Run(m_data.get(), m_dataSize, m_spare.get(),
                                  ZE_AUDIO_FRAME_BUFFER_SIZE);
    if (produced < 0) return false;
    // Swapped only after success, so a failed run leaves the old samples and format in force. The
    // old buffer becomes the spare of the next call.
    m_data.swap(m_spare);
    m_dataSize = produced;
  }
  takeFormatFromContext(context);
  return true;
}

bool CZeAudioFrame::Resample(CZeAudioFrame* destination, void* context) {
  auto* resampler = static_cast<CZeResampleContext*>(context);
  if (!destination || !resampler) return false;
  if (m_dataSize == 0) {
    destination->m_dataSize = 0;
    return true;
  }
  // Samples already in the output format are copied without running the resampler; when source and
  // destination are the same frame there is nothing to do.
  if (!NeedResample(resampler->GetOutputRate(), resampler->GetOutputFormat(),
                    resampler->GetOutputChannels())) {
    if (destination != this) {
      destination->m_dataSize = m_dataSize;
      destination->SetDecodeFormat(m_sampleRate, m_sampleFormat, m_channels);
      memcpy(destination->m_data.get(), m_data.get(), static_cast<size_t>(m_dataSize));
    }
    return true;
  }
  // Converting a buffer onto itself would overwrite samples not read yet.
  if (destination == this) return Resample(context);
  int produced = resampler->Run(m_data.get(), m_dataSize, destination->m_data.get(),
                                ZE_AUDIO_FRAME_BUFFER_SIZE);
  if (produced < 0) return false;
  destination->m_dataSize = produced;
  destination->takeFormatFromContext(context);
  return true;
}

const CZeAudioFrame& CZeAudioFrame::operator=(const CZeAudioFrame& other) {
  CZeSemaObject::operator=(other);
  if (&other != this) copyFrom(other);
  return *this;
}

bool CZeAudioFrame::operator==(const CZeAudioFrame& other) const {
  if (&other == this) return true;
  // Compares size and format only: frames with different samples or timestamps can still be equal.
  return m_dataSize == other.m_dataSize && m_sampleRate == other.m_sampleRate &&
         m_sampleFormat == other.m_sampleFormat && m_channels == other.m_channels;
}
