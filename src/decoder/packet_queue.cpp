/*
 * Keeps packet pointers in order under one mutex, with a running total of their bytes. Put
 * enforces no limit, so a reader asks HasRoomFor or WaitForRoom first. Each successful Get records
 * the time for TakenWithin and signals m_taken, which WaitForRoom sleeps on.
 */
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
  AVPacket* p;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_packets.empty()) return nullptr;
    p = m_packets.front();
    m_packets.pop_front();
    // Subtracts what Put added, so a packet's size must not change while it is queued.
    m_bytes -= p->size;
    m_lastTake = std::chrono::steady_clock::now();
    m_everTaken = true;
  }
  m_taken.notify_all();
  return p;
}

void CZePacketQueue::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only the pointers go; whoever must give the packets back drains the queue with Get first.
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
  return hasRoomLocked(size);
}

bool CZePacketQueue::hasRoomLocked(int size) const {
  // An empty queue takes a packet of any size, or one larger than kMaxBytes could never pass.
  if (m_packets.empty()) return true;
  return static_cast<int>(m_packets.size()) < kMaxPackets && m_bytes + size <= kMaxBytes;
}

bool CZePacketQueue::TakenWithin(int ms) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_everTaken &&
         std::chrono::steady_clock::now() - m_lastTake < std::chrono::milliseconds(ms);
}

bool CZePacketQueue::WaitForRoom(int size, int timeoutMs, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // stop runs with m_mutex held, so it must not call this queue's locking methods.
  bool woken = m_taken.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return hasRoomLocked(size) || stop(); });
  // The wait also ends when stop() answers true, which alone does not mean there is room.
  return woken && hasRoomLocked(size);
}

void CZePacketQueue::Wake() {
  // Taking the lock orders the caller's stop condition before the waiter's
  // next look at it.
  { std::lock_guard<std::mutex> lock(m_mutex); }
  m_taken.notify_all();
}
