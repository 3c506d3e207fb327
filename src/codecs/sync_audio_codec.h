// CZeSyncAudioCodec: the framing and output shared by the AC-3 and DTS
// decoders. Bytes are gathered until a header parses, then until the whole
// frame is there; a frame is decoded block by block into interleaved 16-bit
// samples in the output layout of the codec's table.
//
// TCodec (derived from this class) provides:
//   int SyncInfo()              frame length from the header at m_frame
//                               (0 when none), sets the remembered values;
//   const ZeChannelRow* StartFrame()  decodes the frame's header data and
//                               returns its output row, or null;
//   int BlockCount(); bool DecodeBlock(); const float* BlockSamples();
#pragma once

#include <string.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/object.h>

#include "codecs/channel_table.h"

template <class TCodec, int kHeaderSize, int kCapacity>
class CZeSyncAudioCodec : public CZeObject {
public:
  // See ZeDecodeA52Codec; *size is the capacity in, the bytes written out.
  int Decode(AVCodecContext* context, short* samples, int* size, const AVPacket* packet) {
    const int capacity = std::max(*size, 0) / static_cast<int>(sizeof(short));
    *size = 0;
    if (!packet || !packet->data || packet->size <= 0) return 0;
    const uint8_t* p = packet->data;
    const uint8_t* end = packet->data + packet->size;
    while (p < end) {
      int count = static_cast<int>(std::min<ptrdiff_t>(m_wantedEnd - m_writePos, end - p));
      memcpy(m_frame + m_writePos, p, count);
      m_writePos += count;
      p += count;
      if (m_writePos < m_wantedEnd) break;
      if (m_wantedEnd == kHeaderSize) {
        SeekHeader();
        continue;
      }
      int written = DecodeFrame(reinterpret_cast<int16_t*>(samples), capacity);
      Flush();
      if (written > 0) {
        Report(context, written, size);
        return static_cast<int>(p - packet->data);
      }
    }
    return packet->size;
  }

  // Drops the partial frame; the remembered header values stay.
  void Flush() {
    m_writePos = 0;
    m_wantedEnd = kHeaderSize;
  }

protected:
  explicit CZeSyncAudioCodec(int flags) : m_flags(flags) {}

  uint8_t m_frame[kCapacity];
  int m_sampleRate = 0;
  int m_bitRate = 0;
  int m_flags;

private:
  TCodec& Self() { return static_cast<TCodec&>(*this); }

  // A header that does not parse costs its first byte only.
  void SeekHeader() {
    int length = Self().SyncInfo();
    if (length > kHeaderSize && length <= kCapacity) {
      m_wantedEnd = length;
      return;
    }
    memmove(m_frame, m_frame + 1, kHeaderSize - 1);
    m_writePos = kHeaderSize - 1;
  }

  // Samples written; blocks that the library rejects or that would not fit
  // the caller's buffer are left out.
  int DecodeFrame(int16_t* output, int capacity) {
    const ZeChannelRow* row = Self().StartFrame();
    if (!row) return 0;
    m_row = row;
    const int blockSamples = ZE_BLOCK_SAMPLES * row->channels;
    const int blocks = Self().BlockCount();
    int written = 0;
    for (int b = 0; b < blocks; ++b) {
      if (!Self().DecodeBlock() || written + blockSamples > capacity) continue;
      ZeInterleaveBlock(*row, Self().BlockSamples(), output + written);
      written += blockSamples;
    }
    return written;
  }

  void Report(AVCodecContext* context, int written, int* size) {
    *size = written * static_cast<int>(sizeof(int16_t));
    if (m_sampleRate > 0) context->sample_rate = m_sampleRate;
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    context->bit_rate = m_bitRate;
    if (!ZeLayoutMatchesRow(context->ch_layout, *m_row)) {
      ZeRowChannelLayout(*m_row, &context->ch_layout);
    }
  }

  int m_writePos = 0;
  int m_wantedEnd = kHeaderSize;
  const ZeChannelRow* m_row = nullptr;
};
