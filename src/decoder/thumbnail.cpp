// The thumbnail: a copy of the first picture the video thread decodes, kept
// for the host to show.
#include <duvizeziru/decoder/decoder.h>

#include <memory>
#include <new>

#include "decoder/decoder_state.h"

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

// Without memory for the copy there is no thumbnail yet: the next picture
// tries again, and the std::bad_alloc of the copy stays on this thread.
void CZeDecoderState::makeThumbnail(const CZeVideoFrame& decoded) {
  std::unique_ptr<CZeVideoFrame> thumbnail(new (std::nothrow) CZeVideoFrame());
  if (!thumbnail) return;
  try {
    *thumbnail = decoded;
    // The copy shows at its display width, in the host's drawing format.
    thumbnail->SetFrameFormat(thumbnail->GetDisplayWidth(), thumbnail->GetFrameHeight(),
                              ZE_PIX_FMT_BGRA);
  } catch (const std::bad_alloc&) {
    return;
  }
  m_thumbnailShown = thumbnail.get();
  m_thumbnail = std::move(thumbnail);
  m_thumbnailEvent.Set();
}
