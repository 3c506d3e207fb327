// The queue of read packets waiting for one kind's decoding thread.
#pragma once

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include <duvizeziru/core/object.h>
#include <duvizeziru/decoder/packet_queue_bounds.h>

struct AVPacket;

// FIFO of packets, safe for any number of threads, that knows how much it
// holds. It is bounded: the reader files no packet into a full queue, so a
// kind whose frames nobody takes costs at most kMaxPackets packets or
// kMaxBytes of payload, whatever the length of the file.
class ZE_EXPORT CZePacketQueue : public CZeObject {
public:
  // Memory is bounded by the payload; the packet count only keeps streams
  // of tiny packets (PCM of a millisecond each) from costing more in packet
  // records. Both leave several seconds of any ordinary stream, and more:
  // the reading thread runs ahead of the host by its frame queue and its
  // decoder's delay, and a host taking its kinds in time order never meets
  // the bound.
  static constexpr int kMaxPackets = ZE_PACKET_QUEUE_MAX_PACKETS;
  static constexpr int64_t kMaxBytes = ZE_PACKET_QUEUE_MAX_BYTES;

  CZePacketQueue() = default;
  CZePacketQueue(const CZePacketQueue&) = delete;
  CZePacketQueue& operator=(const CZePacketQueue&) = delete;

  // Appends p whatever the bound (the seek's flush packet must get in).
  void Put(AVPacket* p);
  // The oldest packet, or null when empty; never blocks.
  AVPacket* Get();
  // Forgets every packet without releasing them.
  void Clear();
  int Count();
  // Payload bytes of the packets held.
  int64_t Bytes();
  // Whether a packet of size bytes would pass the bound. An empty queue
  // takes any packet.
  bool HasRoomFor(int size);

  // Whether a packet was taken within the last ms milliseconds: the kind's
  // thread is at work, so its host is taking its frames.
  bool TakenWithin(int ms);
  // Sleeps until a packet of size bytes would pass the bound (true), stop()
  // holds, or timeoutMs pass (false). stop() is asked under the queue's lock
  // whenever the queue is woken: what it reads must be set before Wake().
  bool WaitForRoom(int size, int timeoutMs, const std::function<bool()>& stop);
  // Makes every WaitForRoom ask its stop() again.
  void Wake();

private:
  bool hasRoomLocked(int size) const;

  std::mutex m_mutex;
  std::condition_variable m_taken;
  std::deque<AVPacket*> m_packets;
  int64_t m_bytes = 0;
  // When Get last returned a packet; never, at first.
  std::chrono::steady_clock::time_point m_lastTake{};
  bool m_everTaken = false;
};
