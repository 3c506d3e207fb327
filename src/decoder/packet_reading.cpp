// Reading packets from the file and filing them by stream. There is no
// reader thread: a decoding thread with an empty queue reads for everyone.
#include <duvizeziru/decoder/decoder.h>

#include <string.h>

#include "decoder/media_input.h"
#include "decoder/packet_pool.h"

AVPacket* CZeDecoder::AllocPacket() { return m_packetPool->Acquire(); }

void CZeDecoder::ReleasePacket(AVPacket* p) {
  if (!p || IsFlushPacket(p)) return;
  m_packetPool->Release(p);
}

bool CZeDecoder::GetPacket(AVPacket* p) {
  AVFormatContext* format = m_input->Format();
  return format && av_read_frame(format, p) >= 0;
}

int CZeDecoder::ReadPacket() {
  AVPacket* p = AllocPacket();
  if (!p) return -1;
  CZeAutoLock lock(m_packetLock);
  if (!GetPacket(p)) {
    m_packetPool->Release(p);
    return -1;
  }
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k) {
    if (p->stream_index == m_streams[k].fileIndex) {
      filePacket(static_cast<ZeStreamKind>(k), p);
      return k;
    }
  }
  ReleasePacket(p);
  return 3;
}

// A kind whose frames nobody takes stops taking packets: holding on to them
// would grow without bound while the other kinds are read. What does not fit
// is lost to that kind only; the reader reports it as filed all the same.
void CZeDecoder::filePacket(ZeStreamKind kind, AVPacket* p) {
  CZePacketQueue& queue = m_packetQueues[kind];
  if (queue.HasRoomFor(p->size)) {
    queue.Put(p);
    // A spell ends once the kind's thread has taken a good part of its
    // queue: a thread that takes a packet now and then while the queue
    // stays at its bound would otherwise start a spell, and a warning, for
    // each packet it takes.
    if (queue.Count() <= CZePacketQueue::kMaxPackets / 2 &&
        queue.Bytes() <= CZePacketQueue::kMaxBytes / 2)
      m_packetsTurnedAway[kind] = false;
    return;
  }
  if (!m_packetsTurnedAway[kind]) {
    static const char* const kNames[] = {"video", "audio", "subtitle"};
    LogMessage(ZE_LOG_WARNING,
               "The %s packet queue is full (%d packets, %lld bytes): its frames are not being "
               "taken, packets are dropped.",
               kNames[kind], queue.Count(), static_cast<long long>(queue.Bytes()));
    m_packetsTurnedAway[kind] = true;
  }
  ReleasePacket(p);
}

void CZeDecoder::ClearPacketQueue() {
  for (CZePacketQueue& queue : m_packetQueues) {
    while (AVPacket* p = queue.Get()) ReleasePacket(p);
    queue.Clear();
  }
}

bool CZeDecoder::generateRemainPacket(AVPacket* p, int n) {
  if (!p || n <= 0 || p->size <= n) return true;
  // The payload may be shared with another packet; trim a copy of our own.
  if (p->buf && av_packet_make_writable(p) < 0) {
    p->data += n;
    p->size -= n;
    return true;
  }
  int remain = p->size - n;
  memmove(p->data, p->data + n, remain);
  p->size = remain;
  memset(p->data + remain, 0, n);
  return true;
}

namespace {

int findSyncWord(unsigned int w, const AVPacket* p, int from) {
  for (int i = from; i + 1 < p->size; ++i)
    if (((static_cast<unsigned>(p->data[i]) << 8) | p->data[i + 1]) == w) return i;
  return -1;
}

}  // namespace

int CZeDecoder::synWorkPos(unsigned int w, AVPacket* p) {
  if (!p) return 0;
  return findSyncWord(w, p, 0);
}

bool CZeDecoder::nextSynWorkExist(unsigned int w, AVPacket* p) {
  return p && findSyncWord(w, p, 4) >= 0;
}
