// Cuts a fuzz input into the packets a built-in decoder is fed: the first
// byte seeds the packet sizes (1 to 4096 bytes, so frames split and join in
// every way) and every tenth packet or so is preceded by a flush.
#pragma once

#include <vector>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

class ZeFuzzPackets {
public:
  ZeFuzzPackets(const uint8_t* data, size_t size)
      : m_data(data), m_size(size), m_seed(size ? data[0] * 2654435761u + 1 : 1) {
    m_packet = av_packet_alloc();
    if (size) m_position = 1;
  }
  ~ZeFuzzPackets() { av_packet_free(&m_packet); }
  ZeFuzzPackets(const ZeFuzzPackets&) = delete;
  ZeFuzzPackets& operator=(const ZeFuzzPackets&) = delete;

  // The next packet (padded, as FFmpeg's are), or null at the end; *flush
  // says whether to flush the decoder before it.
  AVPacket* Next(bool* flush) {
    if (m_position >= m_size || !m_packet) return nullptr;
    m_seed = m_seed * 1103515245u + 12345u;
    size_t length = 1 + (m_seed >> 8) % 4096;
    if (length > m_size - m_position) length = m_size - m_position;
    *flush = (m_seed >> 24) % 10 == 0;
    av_packet_unref(m_packet);
    if (av_new_packet(m_packet, static_cast<int>(length)) < 0) return nullptr;
    memcpy(m_packet->data, m_data + m_position, length);
    m_packet->dts = static_cast<int64_t>(m_position);
    m_position += length;
    return m_packet;
  }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
  uint32_t m_seed;
  AVPacket* m_packet = nullptr;
};

// An unopened context of one codec, freed at the end of the scope.
class ZeFuzzContext {
public:
  explicit ZeFuzzContext(AVCodecID id) : m_context(avcodec_alloc_context3(nullptr)) {
    if (m_context) m_context->codec_id = id;
  }
  ~ZeFuzzContext() { avcodec_free_context(&m_context); }
  ZeFuzzContext(const ZeFuzzContext&) = delete;
  ZeFuzzContext& operator=(const ZeFuzzContext&) = delete;
  AVCodecContext* Get() const { return m_context; }

private:
  AVCodecContext* m_context;
};

// The entry points of one built-in audio decoder.
struct ZeFuzzAudioCodec {
  AVCodecID id;
  int (*open)(AVCodecContext*);
  int (*decode)(AVCodecContext*, short*, int*, AVPacket*);
  int (*flush)(AVCodecContext*);
  int (*close)(AVCodecContext*);
};

// Feeds the input, in packets of every size and with flushes, through an
// audio decoder whose output buffer is exactly as large as the decoder says
// it must be, so any overrun shows.
inline int ZeFuzzAudioDecoder(const ZeFuzzAudioCodec& codec, const uint8_t* data, size_t size) {
  ZeFuzzContext context(codec.id);
  if (!context.Get() || codec.open(context.Get()) != 0) return 0;
  std::vector<short> samples(49152 / sizeof(short));
  const int capacity = static_cast<int>(samples.size() * sizeof(short));
  ZeFuzzPackets packets(data, size);
  bool flush = false;
  while (AVPacket* packet = packets.Next(&flush)) {
    if (flush) codec.flush(context.Get());
    uint8_t* start = packet->data;
    while (packet->size > 0) {
      int produced = capacity;
      int used = codec.decode(context.Get(), samples.data(), &produced, packet);
      if (used <= 0) break;
      if (produced < 0 || produced > capacity) __builtin_trap();
      packet->data += used;
      packet->size -= used;
    }
    packet->data = start;
  }
  codec.close(context.Get());
  return 0;
}
