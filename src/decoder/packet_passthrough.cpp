// A kind's packets handed to the host as they were read, for a muxer that
// copies the stream instead of encoding it again.
#include <duvizeziru/core/coded_stream.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoder_state.h"
#include "decoder/media_input.h"

namespace {

bool passable(ZeStreamKind kind) { return kind == ZE_STREAM_KIND_VIDEO || kind == ZE_STREAM_KIND_AUDIO; }

}  // namespace

bool CZeDecoder::PassPacketsThrough(ZeStreamKind kind) {
  if (!passable(kind) || m_state->m_kinds[kind].fileIndex < 0) return false;
  m_state->m_kinds[kind].passedThrough = true;
  return true;
}

bool CZeDecoder::GetCodecParameters(ZeStreamKind kind, CZeCodecParameters* parameters) {
  if (!passable(kind) || !parameters) return false;
  const AVStream* stream = m_state->m_input->Stream(m_state->m_kinds[kind].fileIndex);
  if (!stream) return false;
  return parameters->assign(stream->codecpar, stream->time_base.num, stream->time_base.den);
}

bool CZeDecoder::TakeCodedPacket(ZeStreamKind kind, CZeCodedPacket* packet) {
  if (!passable(kind) || !packet || !m_state->m_kinds[kind].passedThrough) return false;
  for (;;) {
    AVPacket* p = m_state->takeQueuedPacket(kind);
    if (m_state->IsFlushPacket(p)) {
      // What the kind takes from here on comes from after the seek.
      m_state->m_kinds[kind].seekPending = false;
      continue;
    }
    if (p && m_state->isStalePacket(kind, p)) {
      m_state->ReleasePacket(p);
      continue;
    }
    if (p) {
      const AVStream* stream = m_state->m_input->Stream(p->stream_index);
      p->time_base = stream->time_base;
      long long pts = p->pts == AV_NOPTS_VALUE ? ZE_NOPTS_VALUE : m_state->sinceTimeOrigin(kind, p->pts);
      long long dts = p->dts == AV_NOPTS_VALUE ? pts : m_state->sinceTimeOrigin(kind, p->dts);
      bool taken = packet->take(p, pts, dts);
      m_state->ReleasePacket(p);
      return taken;
    }
    if (m_state->readUntilQueued(kind) != ZeReadResult::Queued) return false;
  }
}
