// The packets a decoding thread takes from its kind's queue and the one it
// keeps between two decode calls.
#include "decoder/decoder_state.h"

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
