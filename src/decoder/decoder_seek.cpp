// Seeking: every kind's queues emptied and a flush packet put in each.
#include <duvizeziru/decoder/decoder.h>

#include <duvizeziru/core/text.h>

#include "core/log_sink.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"

bool CZeDecoder::SeekMediaFile(long long t) {
  CZeLogSourceScope source(m_state->m_input->Url());
  for (ZeDecoderKindState& kind : m_state->m_kinds) kind.publishLock.Enter();
  m_state->m_videoFrameQueue.BeginSeek();
  m_state->m_audioFrameQueue.BeginSeek();
  m_state->m_subtitleFrameQueue.BeginSeek();
  bool moved;
  // A reader waiting for a full queue to drain holds the packet lock: it is
  // told to give up, as what it holds belongs before the seek.
  ++m_state->m_seeksUnderWay;
  for (ZeDecoderKindState& kind : m_state->m_kinds) kind.packets.Wake();
  {
    CZeAutoLock lock(m_state->m_packetLock);
    --m_state->m_seeksUnderWay;
    moved = Seek(t);
    if (moved) {
      ClearPacketQueue();
      m_state->m_seekTime = t;
      // Pending packets and timing belong to the threads: each drops and
      // restarts its own when it meets the flush packet.
      for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k) {
        m_state->m_kinds[k].seekPending = true;
        m_state->m_kinds[k].inputEnded = false;
        m_state->m_kinds[k].packets.Put(m_state->m_flushPacket);
        m_state->m_kinds[k].wake.Set();
      }
    } else {
      LogMessage(ZE_LOG_ERROR, "Failed to seek file: %s",
                 ZeUtf16ToUtf8(m_state->m_filePath).c_str());
    }
  }
  m_state->m_videoFrameQueue.EndSeek();
  m_state->m_audioFrameQueue.EndSeek();
  m_state->m_subtitleFrameQueue.EndSeek();
  for (ZeDecoderKindState& kind : m_state->m_kinds) kind.publishLock.Leave();
  return moved;
}
