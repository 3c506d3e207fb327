// Where every packet of the muxer goes: the container or the implementation.
#include "muxer/muxer_state.h"

int CZeMuxerState::muxerIdForMessages() const {
  return m_muxerImp ? m_muxerImp->getMuxerID() : m_muxerId;
}

// A video error hides an audio one. On Linux a full disk, AVERROR(ENOSPC), comes back as 28, while
// AVERROR_EOF, negated, is far above 4095 and gives -1.
int CZeMuxerState::encoderError() const {
  int error = m_videoAdapter.error() != 0 ? m_videoAdapter.error() : m_audioAdapter.error();
  if (error == 0) return 0;
  // FFmpeg's own codes are tags far outside errno's range.
  int code = AVUNERROR(error);
  return code > 0 && code < 4096 ? code : -1;
}

int CZeMuxerState::writeStreamPacket(ZeMuxStream& stream, AVPacket* packet) {
  // The streams share one format context, which FFmpeg does not guard against concurrent writes,
  // so packets go in one at a time.
  CZeAutoLock lock(m_writeLock);
  int result;
  if (m_muxerImp) {
    if (&stream == m_setups[ZE_MUX_STREAM_VIDEO].stream)
      result = m_muxerImp->writeVideoPacket(packet);
    else if (&stream == m_setups[ZE_MUX_STREAM_AUDIO].stream)
      result = m_muxerImp->writeAudioPacket(packet);
    else
      result = m_muxerImp->writeSubpPacket(packet);
  } else {
    result = av_interleaved_write_frame(m_formatContext.get(), packet);
  }
  // Set on failure and not reset by a later success here.
  if (result != 0) m_writeFailed = true;
  return result;
}

ZeEncodeStatus CZeMuxerState::encodeAudioFrame(const uint8_t* frame) {
  ZeMuxStream& stream = *m_setups[ZE_MUX_STREAM_AUDIO].stream;
  AVFrame* input = m_audioFrame.fill(frame, m_audioFrameSize, m_audioSamplesSent);
  if (!input) return ZE_ENCODE_FAILED;
  // Counted after fill, which takes the samples sent before this frame: with 1024 a frame that is
  // 0, 1024, 2048. A failed fill leaves the count alone.
  m_audioSamplesSent += m_audioFrameSize;
  ZeEncodeStatus status = m_audioAdapter.encode(stream, input, *this);
  if (status == ZE_ENCODE_WRITE_FAILED) LogMessage(ZE_LOG_ERROR, "failed to write audio frame.");
  return status;
}
