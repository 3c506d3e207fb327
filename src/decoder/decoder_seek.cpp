// Seeking, the thumbnail, and the packet bookkeeping the decoding threads
// share.
#include <duvizeziru/decoder/decoder.h>

#include <new>

#include <duvizeziru/core/text.h>

#include "core/log_sink.h"
#include "decoder/media_input.h"
#include "decoder/packet_pool.h"

bool CZeDecoder::SeekMediaFile(long long t) {
  CZeLogSourceScope source(m_input->Url());
  for (CZeCriticalSection& lock : m_publishLocks) lock.Enter();
  m_videoFrameQueue.BeginSeek();
  m_audioFrameQueue.BeginSeek();
  m_subtitleFrameQueue.BeginSeek();
  bool moved;
  {
    CZeAutoLock lock(m_packetLock);
    moved = Seek(t);
    if (moved) {
      ClearPacketQueue();
      m_seekTime = t;
      // Pending packets and timing belong to the threads: each drops and
      // restarts its own when it meets the flush packet.
      for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k) {
        m_seekPending[k] = true;
        m_packetQueues[k].Put(m_flushPacket);
        m_wakeEvents[k].Set();
      }
    } else {
      LogMessage(ZE_LOG_ERROR, "Failed to seek file: %s", ZeUtf16ToUtf8(m_filePath).c_str());
    }
  }
  m_videoFrameQueue.EndSeek();
  m_audioFrameQueue.EndSeek();
  m_subtitleFrameQueue.EndSeek();
  for (CZeCriticalSection& lock : m_publishLocks) lock.Leave();
  return moved;
}

CZeVideoFrame* CZeDecoder::getThumbnailFrame() {
  if (!m_thumbnailShown && VideoStreamValidate()) {
    m_thumbnailEvent.Reset();
    StartDecoder();
    m_thumbnailEvent.Wait(1000);
  }
  return m_thumbnailShown;
}

void CZeDecoder::initThumbnailFrame() {
  if (!VideoStreamValidate()) return;
  CZeVideoFrame* thumbnail = new (std::nothrow) CZeVideoFrame();
  if (!thumbnail) return;
  m_thumbnail.reset(thumbnail);
  CZeVideoFrame* slot = static_cast<CZeVideoFrame*>(m_videoFrameQueue.GetWriteResource());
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
  m_thumbnailShown = thumbnail;
}

AVPacket* CZeDecoder::takeQueuedPacket(ZeStreamKind kind) {
  return static_cast<AVPacket*>(m_packetQueues[kind].Get());
}

void CZeDecoder::dropPendingPacket(ZeStreamKind kind) {
  ReleasePacket(m_pendingPackets[kind]);
  m_pendingPackets[kind] = nullptr;
  if (kind == ZE_STREAM_KIND_AUDIO) m_audioPendingReady = false;
}

bool CZeDecoder::isStalePacket(ZeStreamKind kind, const AVPacket* p) {
  return p->stream_index != m_streams[kind].fileIndex;
}
