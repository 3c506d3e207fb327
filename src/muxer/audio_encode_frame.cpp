/*
 * Keeps one reusable AVFrame and loads it with interleaved samples for the encoder. init takes
 * format, rate and layout from the encoder and works out the sizes that fill depends on, so it
 * must succeed first. Each fill makes the frame writable, stamps it, then copies the samples whole
 * for a packed format or spreads them over one plane per channel for a planar one.
 */
#include "muxer/audio_encode_frame.h"

#include <string.h>

bool CZeAudioEncodeFrame::init(const AVCodecContext* encoder, int maxSamples,
                               AVSampleFormat inputFormat) {
  m_frame.reset(av_frame_alloc());
  if (!m_frame || maxSamples <= 0) return false;
  AVSampleFormat format = encoder->sample_fmt;
  m_frame->format = format;
  m_frame->sample_rate = encoder->sample_rate;
  // Format, sample count and channel layout must be set before av_frame_get_buffer, which sizes
  // the planes from them.
  m_frame->nb_samples = maxSamples;
  if (av_channel_layout_copy(&m_frame->ch_layout, &encoder->ch_layout) < 0) return false;
  if (av_frame_get_buffer(m_frame.get(), 0) < 0) return false;
  m_maxSamples = maxSamples;
  m_channels = encoder->ch_layout.nb_channels;
  m_bytesPerSample = av_get_bytes_per_sample(format);
  m_planar = av_sample_fmt_is_planar(format) != 0;
  // A planar 16-bit encoder thus accepts packed 16-bit input, while float input is refused.
  if (inputFormat != format && inputFormat != av_get_packed_sample_fmt(format)) return false;
  return m_channels > 0 && m_bytesPerSample > 0;
}

namespace {

// Sample s of channel c goes from the interleaved run to plane c.
template <typename TSample>
void deinterleave(const uint8_t* source, uint8_t* const* planes, int channels, int samples) {
  const TSample* in = reinterpret_cast<const TSample*>(source);
  for (int c = 0; c < channels; ++c) {
    TSample* out = reinterpret_cast<TSample*>(planes[c]);
    // Each channel starts at its own offset and steps over the others: in stereo, plane 0 takes
    // samples 0, 2, 4 and plane 1 takes 1, 3, 5.
    const TSample* from = in + c;
    for (int s = 0; s < samples; ++s, from += channels) out[s] = *from;
  }
}

void deinterleaveBytes(const uint8_t* source, uint8_t* const* planes, int channels,
                       int samples, int bytes) {
  // Only the width of a sample matters here. The unsigned types move the bits unchanged, so the
  // 4-byte case serves both float and 32-bit integer samples.
  switch (bytes) {
    case 1: deinterleave<uint8_t>(source, planes, channels, samples); break;
    case 2: deinterleave<uint16_t>(source, planes, channels, samples); break;
    case 4: deinterleave<uint32_t>(source, planes, channels, samples); break;
    case 8: deinterleave<uint64_t>(source, planes, channels, samples); break;
    default: break;
  }
}

}  // namespace

AVFrame* CZeAudioEncodeFrame::fill(const uint8_t* interleaved, int samples, int64_t pts) {
  if (!m_frame || samples <= 0 || samples > m_maxSamples) return nullptr;
  // The encoder may still hold a reference to the last buffer; only then
  // does this allocate a fresh one.
  if (av_frame_make_writable(m_frame.get()) < 0) return nullptr;
  m_frame->nb_samples = samples;
  m_frame->pts = pts;
  if (m_planar) {
    // extended_data lists every plane, whereas data has room for only eight pointers, too few for
    // planar audio with more channels.
    deinterleaveBytes(interleaved, m_frame->extended_data, m_channels, samples, m_bytesPerSample);
  } else {
    // Packed audio lies in a single plane: 1024 stereo samples of 2 bytes are 4096 bytes.
    memcpy(m_frame->data[0], interleaved,
           static_cast<size_t>(samples) * m_channels * m_bytesPerSample);
  }
  // The frame still belongs to this object, so the caller must not free it.
  return m_frame.get();
}
