// Packets for the packet queues, reused instead of allocated per packet.
#pragma once

#include <mutex>
#include <vector>

#include "core/av_ptr.h"

// A free list of packets made by FFmpeg. The pool owns every packet it ever
// made and frees them all when destroyed; Release hands one back (payload
// dropped) for reuse. Safe for any number of threads.
class CZePacketPool {
public:
  CZePacketPool() = default;
  CZePacketPool(const CZePacketPool&) = delete;
  CZePacketPool& operator=(const CZePacketPool&) = delete;

  // A blank packet; null when memory runs out.
  AVPacket* Acquire();
  // Unreferences p's payload and side data and keeps p for the next Acquire.
  // p must come from this pool; null is ignored.
  void Release(AVPacket* p);
  // Packets made so far (free or in use).
  size_t Capacity();
  size_t FreeCount();

private:
  std::mutex m_mutex;
  std::vector<ZePacketPtr> m_all;
  std::vector<AVPacket*> m_free;
};
