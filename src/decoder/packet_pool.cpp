#include "decoder/packet_pool.h"

#include <new>

extern "C" {
#include <libavcodec/packet.h>
}

CZePacketPool::~CZePacketPool() {
  for (AVPacket* p : m_all) av_packet_free(&p);
}

AVPacket* CZePacketPool::Acquire() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_free.empty()) {
    AVPacket* p = m_free.back();
    m_free.pop_back();
    return p;
  }
  AVPacket* p = av_packet_alloc();
  if (!p) return nullptr;
  try {
    m_all.push_back(p);
    // Room for every packet to come back without allocating in Release.
    m_free.reserve(m_all.size());
  } catch (const std::bad_alloc&) {
    if (!m_all.empty() && m_all.back() == p) m_all.pop_back();
    av_packet_free(&p);
    return nullptr;
  }
  return p;
}

void CZePacketPool::Release(AVPacket* p) {
  if (!p) return;
  av_packet_unref(p);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_free.push_back(p);
}

size_t CZePacketPool::Capacity() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_all.size();
}

size_t CZePacketPool::FreeCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_free.size();
}
