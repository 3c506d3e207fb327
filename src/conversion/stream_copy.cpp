#include "conversion/stream_copy.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/muxer/muxer.h>

#include "core/av_time.h"

CZeStreamCopy::CZeStreamCopy(CZeDecoder& decoder, CZeMuxer& muxer, ZeStreamKind kind)
    : m_decoder(decoder), m_muxer(muxer), m_kind(kind) {
  decoder.PassPacketsThrough(kind);
}

void CZeStreamCopy::restart() {
  m_held = m_ended = m_keySeen = false;
}

bool CZeStreamCopy::take() {
  m_held = m_decoder.TakeCodedPacket(m_kind, &m_packet);
  m_ended = !m_held;
  return m_held;
}

bool CZeStreamCopy::peek() {
  if (m_held || m_ended) return m_held;
  // A seek into a file without an index lands between key frames.
  while (take()) {
    m_keySeen = m_keySeen || m_kind != ZE_STREAM_KIND_VIDEO || m_packet.isKey();
    if (m_keySeen) return true;
  }
  return false;
}

int64_t CZeStreamCopy::nextTime() { return peek() ? m_packet.timestamp() : ZE_NOPTS_VALUE; }

int64_t CZeStreamCopy::nextDecodeTime() { return peek() ? m_packet.decodeTimestamp() : ZE_NOPTS_VALUE; }

void CZeStreamCopy::setCut(int64_t t0, int64_t end) {
  m_t0 = t0;
  m_end = end;
  long long origin = m_decoder.GetTimeOrigin();
  // The muxer moves the packets' own times, which count from the file's
  // zero rather than from the origin.
  m_shift = t0 + (origin == ZE_NOPTS_VALUE ? 0 : origin);
}

int64_t CZeStreamCopy::packetDuration() const {
  const AVPacket* p = m_packet.get();
  if (p->duration <= 0 || p->time_base.den <= 0) return 0;
  return ZeToTimeUnits(p->duration, p->time_base, ZeRounding::Nearest);
}

bool CZeStreamCopy::ended() {
  if (!peek()) return true;
  int64_t t = m_packet.timestamp();
  if (t == ZE_NOPTS_VALUE) t = m_packet.decodeTimestamp();
  if (t != ZE_NOPTS_VALUE && t >= m_end) m_ended = true;
  return m_ended;
}

bool CZeStreamCopy::writeNext() {
  if (m_failed || ended()) return false;
  m_held = false;
  int64_t pts = m_packet.timestamp();
  int64_t packetEnd = pts == ZE_NOPTS_VALUE ? ZE_NOPTS_VALUE : pts + packetDuration();
  // Before the cut: a sound packet that ends by its start, or a picture
  // shown before the key frame it starts at (one that needs the pictures
  // before that key frame).
  bool before = pts != ZE_NOPTS_VALUE &&
                (m_kind == ZE_STREAM_KIND_AUDIO ? packetEnd <= m_t0 : pts < m_t0);
  if (before) return true;
  if (m_muxer.writeCodedPacket(m_kind, m_packet, m_shift) != 1) {
    m_failed = true;
    return false;
  }
  ++m_written;
  if (packetEnd != ZE_NOPTS_VALUE) m_outputEnd = std::max(m_outputEnd, packetEnd - m_t0);
  return true;
}
