/*
 * Forwards every public call to one heap-allocated state object that does the muxing. The shorter
 * constructors fill in defaults and delegate until the longest one allocates and sets up the
 * state. Calls that write or finish first open a log scope naming the output, so messages logged
 * meanwhile can be tied to it. If the allocation failed, writes return 0 and finishing returns
 * false.
 */
#include <duvizeziru/muxer/muxer.h>

#include <new>

#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/subtitle_frame.h>

#include "core/log_sink.h"
#include "muxer/muxer_state.h"

CZeMuxer::CZeMuxer(const ZeWChar* path, CZeMuxerContext* context)
    : CZeMuxer(path, context, ZeEncoderTuning()) {}

CZeMuxer::CZeMuxer(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning)
    : CZeMuxer(path, context, tuning, ZeOutputTags()) {}

CZeMuxer::CZeMuxer(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning,
                   const ZeOutputTags& tags)
    : CZeMuxer(path, context, tuning, tags, ZeStreamCopies()) {}

CZeMuxer::CZeMuxer(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning,
                   const ZeOutputTags& tags, const ZeStreamCopies& copies)
    : CZeMuxer(path, context, tuning, tags, copies, nullptr) {}

CZeMuxer::CZeMuxer(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning,
                   const ZeOutputTags& tags, const ZeStreamCopies& copies, const char* subtitleHeader)
    : m_state(new (std::nothrow) CZeMuxerState) {
  if (!m_state) return;
  // An exception leaving this body would skip the destructor and leak m_state, so running out of
  // memory ends here.
  try {
    // Declared before the scope, so the scope is destroyed first and its pointer stays valid
    // throughout.
    std::string bytes = path ? ZeUtf16ToPath(path) : std::string();
    CZeLogSourceScope source(path ? bytes.c_str() : nullptr);
    m_state->construct(path, context, tuning, tags, copies, subtitleHeader ? subtitleHeader : "");
  } catch (const std::bad_alloc&) {
    // Whatever was set up stays held and is released by the destructor.
  }
}

CZeMuxer::~CZeMuxer() { delete m_state; }

bool CZeMuxer::isMuxerOK() const { return m_state && m_state->isOK(); }

int CZeMuxer::encoderError() const { return m_state ? m_state->encoderError() : 0; }

int CZeMuxer::writeVideoFrame(CZeVideoFrame* frame) {
  if (!m_state) return 0;
  CZeLogSourceScope source(m_state->pathForMessages());
  return m_state->writeVideoFrame(frame);
}

int CZeMuxer::writeAudioFrame(CZeAudioFrame* frame) {
  if (!m_state) return 0;
  CZeLogSourceScope source(m_state->pathForMessages());
  return m_state->writeAudioFrame(frame);
}

// A null frame is refused here because its subtitle is read before the state is called.
int CZeMuxer::writeSubpFrame(CZeSubtitleFrame* frame) {
  if (!m_state || !frame) return 0;
  CZeLogSourceScope source(m_state->pathForMessages());
  return m_state->writeSubtitle(frame->GetSubtitle());
}

int CZeMuxer::writeCodedPacket(int kind, CZeCodedPacket& packet, long long shift) {
  // Checked before the cast: only 0 (video) and 1 (audio) pass, and subtitles are refused.
  if (!m_state || (kind != ZE_MUX_STREAM_VIDEO && kind != ZE_MUX_STREAM_AUDIO)) return 0;
  CZeLogSourceScope source(m_state->pathForMessages());
  return m_state->writeCodedPacket(static_cast<ZeMuxStreamKind>(kind), packet, shift);
}

bool CZeMuxer::finishMuxer() {
  if (!m_state) return false;
  CZeLogSourceScope source(m_state->pathForMessages());
  return m_state->finish();
}
