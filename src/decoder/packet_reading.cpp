// Reading packets from the file and filing them by stream. There is no
// reader thread: a decoding thread with an empty queue reads for everyone.
#include <duvizeziru/decoder/decoder.h>

#include <string.h>

#include "decoder/decoder_state.h"
#include "decoder/media_input.h"
#include "decoder/packet_pool.h"

AVPacket* CZeDecoderState::AllocPacket() { return m_packetPool->Acquire(); }

void CZeDecoderState::ReleasePacket(AVPacket* p) {
  if (!p || IsFlushPacket(p)) return;
  m_packetPool->Release(p);
}

bool CZeDecoder::GetPacket(AVPacket* p) {
  return m_state->m_input->ReadFrame(p) >= 0;
}

int CZeDecoder::ReadPacket() {
  AVPacket* p = m_state->AllocPacket();
  if (!p) return -1;
  CZeAutoLock lock(m_state->m_packetLock);
  if (!GetPacket(p)) {
    m_state->m_packetPool->Release(p);
    return -1;
  }
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k) {
    if (p->stream_index == m_state->m_kinds[k].fileIndex) {
      AVStream* stream = m_state->m_input->Stream(p->stream_index);
      bool still = stream && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
      m_state->filePacket(static_cast<ZeStreamKind>(k), p);
      if (still) m_state->m_kinds[k].inputEnded = true;
      return k;
    }
  }
  m_state->ReleasePacket(p);
  return 3;
}

namespace {

// A kind whose thread took a packet this recently is being taken from: its
// host pulls its frames, only more slowly than the file is read.
constexpr int kKindActiveMs = 2000;
// The longest the reader waits for such a kind to make room. It is bounded
// because the host may be waiting for another kind whose packets lie behind
// the full queue's: then nothing drains until the reader moves on.
constexpr int kRoomWaitMs = 2000;

}  // namespace

// A full queue whose kind is being taken from makes the reader wait for room:
// dropping its packets would lose pictures of an ordinary large file. The
// packet lock stays held so that no other thread reads past the waiting
// packet; the kind's thread takes packets without that lock.
bool CZeDecoderState::waitForQueueRoom(ZeStreamKind kind, const AVPacket* p) {
  CZePacketQueue& queue = m_kinds[kind].packets;
  if (!queue.TakenWithin(kKindActiveMs)) return false;
  std::atomic<bool>& exit = m_kinds[kind].exit;
  return queue.WaitForRoom(p->size, kRoomWaitMs, [&] { return exit || m_seeksUnderWay > 0; });
}

// A kind whose frames nobody takes stops taking packets: holding on to them
// would grow without bound while the other kinds are read. What does not fit
// is lost to that kind only; the reader reports it as filed all the same.
void CZeDecoderState::filePacket(ZeStreamKind kind, AVPacket* p) {
  for (int other = 0; other < ZE_STREAM_KIND_COUNT; ++other)
    if (other != kind) m_kinds[other].holdsUpReader = false;
  CZePacketQueue& queue = m_kinds[kind].packets;
  bool room = queue.HasRoomFor(p->size);
  if (!room) m_kinds[kind].holdsUpReader = true;
  if (room || waitForQueueRoom(kind, p)) {
    queue.Put(p);
    // A spell ends once the kind's thread has taken a good part of its
    // queue: a thread that takes a packet now and then while the queue
    // stays at its bound would otherwise start a spell, and a warning, for
    // each packet it takes.
    if (queue.Count() <= CZePacketQueue::kMaxPackets / 2 &&
        queue.Bytes() <= CZePacketQueue::kMaxBytes / 2)
      m_kinds[kind].packetsTurnedAway = false;
    return;
  }
  // A seek or the kind's stop ended the wait: the packet is not wanted.
  if (m_kinds[kind].exit || m_seeksUnderWay > 0) {
    ReleasePacket(p);
    return;
  }
  if (!m_kinds[kind].packetsTurnedAway) {
    static const char* const kNames[] = {"video", "audio", "subtitle"};
    LogMessage(ZE_LOG_WARNING,
               "The %s packet queue is full (%d packets, %lld bytes): its frames are not being "
               "taken, packets are dropped.",
               kNames[kind], queue.Count(), static_cast<long long>(queue.Bytes()));
    m_kinds[kind].packetsTurnedAway = true;
  }
  ReleasePacket(p);
}

void CZeDecoder::ClearPacketQueue() {
  for (ZeDecoderKindState& kind : m_state->m_kinds) {
    kind.holdsUpReader = false;
    while (AVPacket* p = kind.packets.Get()) m_state->ReleasePacket(p);
    kind.packets.Clear();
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
