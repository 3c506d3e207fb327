#include "decoder/packet_pool.h"

#include <new>
#include <utility>

AVPacket* CZePacketPool::Acquire() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_free.empty()) {
    AVPacket* p = m_free.back();
    m_free.pop_back();
    return p;
  }
  ZePacketPtr made(av_packet_alloc());
  if (!made) return nullptr;
  AVPacket* p = made.get();
  try {
    m_all.push_back(std::move(made));
    // Room for every packet to come back without allocating in Release.
    m_free.reserve(m_all.size());
  } catch (const std::bad_alloc&) {
    // A packet the list took goes with its entry; one it refused, with made.
    if (!made) m_all.pop_back();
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
