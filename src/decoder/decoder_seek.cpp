// Seeking, the thumbnail, and the packet bookkeeping the decoding threads
// share.
#include <duvizeziru/decoder/decoder.h>

#include <new>

#include <duvizeziru/core/text.h>

#include "core/log_sink.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"
#include "decoder/packet_pool.h"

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

CZeVideoFrame* CZeDecoder::getThumbnailFrame() {
  if (!m_state->m_thumbnailShown && VideoStreamValidate()) {
    m_state->m_thumbnailEvent.Reset();
    StartDecoder();
    if (m_state->kindThreadRunning(ZE_STREAM_KIND_VIDEO)) m_state->m_thumbnailEvent.Wait(1000);
  }
  return m_state->m_thumbnailShown;
}

void CZeDecoder::initThumbnailFrame() {
  if (!VideoStreamValidate()) return;
  CZeVideoFrame* thumbnail = new (std::nothrow) CZeVideoFrame();
  if (!thumbnail) return;
  m_state->m_thumbnail.reset(thumbnail);
  CZeVideoFrame* slot = static_cast<CZeVideoFrame*>(m_state->m_videoFrameQueue.GetWriteResource());
  if (!slot) return;
  int r = DecodeVideoFrame(slot);
  if (r > 0) {
    slot->SignalSemaFailed();
    LogMessage(ZE_LOG_INFO, "Get decode video stream");
  } else if (r == 0) {
    slot->SignalSemaSucceed();
  } else {
    slot->SignalSemaFailed();
  }
  *thumbnail = *slot;
  m_state->m_thumbnailShown = thumbnail;
}

AVPacket* CZeDecoderState::takeQueuedPacket(ZeStreamKind kind) {
  return static_cast<AVPacket*>(m_kinds[kind].packets.Get());
}

void CZeDecoderState::dropPendingPacket(ZeStreamKind kind) {
  ReleasePacket(m_kinds[kind].pending);
  m_kinds[kind].pending = nullptr;
  m_kinds[kind].pendingReady = false;
}

bool CZeDecoderState::isStalePacket(ZeStreamKind kind, const AVPacket* p) {
  return p->stream_index != m_kinds[kind].fileIndex;
}
