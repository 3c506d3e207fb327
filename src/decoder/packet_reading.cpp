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
      m_packetQueues[k].Put(p);
      return k;
    }
  }
  ReleasePacket(p);
  return 3;
}

void CZeDecoder::ClearPacketQueue() {
  for (CZeQueue& queue : m_packetQueues) {
    while (void* item = queue.Get()) ReleasePacket(static_cast<AVPacket*>(item));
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
