#include <duvizeziru/decoder/packet_queue.h>

extern "C" {
#include <libavcodec/packet.h>
}

void CZePacketQueue::Put(AVPacket* p) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_packets.push_back(p);
  m_bytes += p->size;
}

AVPacket* CZePacketQueue::Get() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_packets.empty()) return nullptr;
  AVPacket* p = m_packets.front();
  m_packets.pop_front();
  m_bytes -= p->size;
  return p;
}

void CZePacketQueue::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_packets.clear();
  m_bytes = 0;
}

int CZePacketQueue::Count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_packets.size());
}

int64_t CZePacketQueue::Bytes() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bytes;
}

bool CZePacketQueue::HasRoomFor(int size) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_packets.empty()) return true;
  return static_cast<int>(m_packets.size()) < kMaxPackets && m_bytes + size <= kMaxBytes;
}
