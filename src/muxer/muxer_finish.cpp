// Finishing: the last audio, every held picture, the trailer; then release.
#include "muxer/muxer_state.h"

#include <unistd.h>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/frames/resample_context.h>

#include "core/log_sink.h"

// Encodes the partial frame left in the accumulator, then drains the encoder with a null frame. A
// stream that is absent or was never opened counts as success.
bool CZeMuxerState::flushAudio() {
  ZeMuxStreamSetup& setup = m_setups[ZE_MUX_STREAM_AUDIO];
  if (!setup.stream || !setup.opened) return true;
  const int sampleBytes = m_audioBytesPerSample * m_audioChannels;
  bool ok = true;
  ZeEncodeStatus status = ZE_ENCODE_OK;
  if (m_accumulator.ready() && m_accumulator.fill() >= sampleBytes) {
    // A short last frame: FFmpeg pads it with silence for encoders with a
    // fixed frame size, and PCM keeps exactly the samples given.
    const int samples = m_accumulator.fill() / sampleBytes;
    // Takes the count of samples sent before this frame, so the count is raised only afterwards.
    AVFrame* input = m_audioFrame.fill(m_accumulator.data(), samples, m_audioSamplesSent);
    m_audioSamplesSent += samples;
    status = input ? m_audioAdapter.encode(*setup.stream, input, *this) : ZE_ENCODE_FAILED;
    if (status == ZE_ENCODE_FAILED) LogMessage(ZE_LOG_ERROR, "Failed to Encode Audio Frame.");
    // Kept apart from status, which the drain below overwrites; otherwise a failed last frame
    // would be forgotten.
    ok = status == ZE_ENCODE_OK;
  }
  m_accumulator.clear();
  // After an encoding failure the drain is still tried, but after a write failure it is skipped.
  if (status != ZE_ENCODE_WRITE_FAILED) status = m_audioAdapter.encode(*setup.stream, nullptr, *this);
  if (status == ZE_ENCODE_WRITE_FAILED) {
    if (m_muxerImp)
      LogMessage(ZE_LOG_ERROR, "Failed to write end audio frame(%d).", muxerIdForMessages());
    else
      LogMessage(ZE_LOG_ERROR, "failed to write end audio frame.");
  }
  return ok && status == ZE_ENCODE_OK;
}

bool CZeMuxerState::drainVideo() {
  ZeMuxStreamSetup& setup = m_setups[ZE_MUX_STREAM_VIDEO];
  if (!setup.stream || !setup.opened) return true;
  ZeEncodeStatus status = m_videoAdapter.encode(*setup.stream, nullptr, *this);
  if (status == ZE_ENCODE_WRITE_FAILED) {
    if (m_muxerImp)
      LogMessage(ZE_LOG_ERROR, "Failed to write video frame(%d).", muxerIdForMessages());
    else
      LogMessage(ZE_LOG_ERROR, "failed to write video frame.");
  }
  return status == ZE_ENCODE_OK;
}

bool CZeMuxerState::finish() {
  if (m_finished) return m_finishResult;
  // Set before any work, so later calls, including the destructor's, return the stored result and
  // writeAudioFrame refuses more frames.
  m_finished = true;
  bool ok = m_muxerOK;
  if (m_muxerOK) {
    // Each flush stands left of && so that it runs even when an earlier one failed. All must
    // precede the trailer, after which no packet can be written.
    ok = flushAudio() && ok;
    ok = drainVideo() && ok;
    ok = flushTextSubtitles() && ok;
    if (m_formatContext) {
      AVFormatContext* context = m_formatContext.get();
      int result = av_write_trailer(context);
      // Closing writes out what is still buffered and can fail, so its result counts too. Formats
      // flagged AVFMT_NOFILE do their own I/O and have nothing to close here.
      if (result == 0 && context->pb && !(context->oformat->flags & AVFMT_NOFILE))
        result = avio_closep(&context->pb);
      if (result != 0) {
        LogMessage(ZE_LOG_ERROR, "Failed to write file trailer: %s, Error Number: %d",
                   m_pathUtf8.c_str(), result);
        ok = false;
      }
    } else if (m_muxerImp && m_muxerImp->writeTrailer() != 0) {
      ok = false;
    }
    // A write that failed earlier makes the whole result false, even if the trailer succeeded.
    ok = ok && !m_writeFailed;
  }
  ZeFreeResampleContext(m_resampler);
  m_resampler = nullptr;
  m_finishResult = ok;
  return ok;
}

void CZeMuxerState::closeEncoders() {
  for (ZeMuxStreamSetup& setup : m_setups) {
    if (!setup.stream) continue;
    ZeCodecLibLock lock;
    setup.stream->encoder.reset();
  }
  m_subpOutBuffer.reset();
}

// A muxer that never became OK leaves nothing of its own behind.
void CZeMuxerState::removeRefusedOutput() {
  // An output this muxer did not create is never deleted.
  if (m_muxerOK || !m_createdOutput || !m_formatContext) return;
  avio_closep(&m_formatContext->pb);
  unlink(m_pathUtf8.c_str());
}

CZeMuxerState::~CZeMuxerState() {
  // Finishing an output the host did not finish may log.
  CZeLogSourceScope source(pathForMessages());
  // The order matters: finishing needs the encoders and the container, removal needs the format
  // context, and closing the encoders goes through the stream pointers cleared next. The
  // implementation goes last, as it may own stream records.
  finish();
  removeRefusedOutput();
  closeEncoders();
  for (ZeMuxStreamSetup& setup : m_setups) setup.stream = nullptr;
  m_formatContext.reset();
  m_ownedStreams.clear();
  m_muxerImp.reset();
}
