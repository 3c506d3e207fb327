// The one decoding loop of the three kinds: the packet kept from last time,
// then the kind's queue, then the file, then the end of the stream. Each kind
// supplies its hooks; the loop owns the order and what each answer means.
#pragma once

#include "decoder/decoder_state.h"
#include "decoder/packet_step.h"

struct ZePacketOutcome {
  ZePacketStep step;
  int error = 0;  // the negative code, for Failed
};

// The kinds' packet decoders answer 0 for a frame, a negative error, or a
// positive value for no frame.
inline ZePacketOutcome ZePacketOutcomeOf(int code) {
  if (code == 0) return {ZePacketStep::Frame};
  if (code < 0) return {ZePacketStep::Failed, code};
  return {ZePacketStep::NoFrame};
}

// The base of a kind's hooks: which kind, and what the loop answers at the
// end of its stream or on exit.
template <ZeStreamKind Kind, int EndCode>
struct ZePacketHooks {
  static constexpr ZeStreamKind kKind = Kind;
  static constexpr int kEndCode = EndCode;
};

// The packet kept from last time, again; kept still when decoding asks.
template <class Hooks>
ZePacketOutcome ZeDecodePendingPacket(CZeDecoderState& state, Hooks& hooks) {
  ZeDecoderKindState& kind = state.m_kinds[Hooks::kKind];
  bool keep = false;
  ZePacketOutcome outcome = hooks.decode(kind.pending, keep);
  if (!keep)
    state.dropPendingPacket(Hooks::kKind);
  else
    kind.pendingReady = outcome.step != ZePacketStep::Incomplete;
  return outcome;
}

// The next queued packet, or a seek's flush, or a read of the file, or its end.
template <class Hooks>
ZePacketOutcome ZeDecodeNextPacket(CZeDecoderState& state, Hooks& hooks) {
  ZeDecoderKindState& kind = state.m_kinds[Hooks::kKind];
  AVPacket* p = state.takeQueuedPacket(Hooks::kKind);
  if (state.IsFlushPacket(p)) {
    state.dropPendingPacket(Hooks::kKind);
    kind.seekPending = false;
    hooks.flush();
    return {ZePacketStep::NoFrame};
  }
  if (p) {
    if (kind.pending) hooks.join(p);
    bool keep = false;
    ZePacketOutcome outcome = hooks.decode(p, keep);
    if (keep) {
      kind.pending = p;
      kind.pendingReady = outcome.step != ZePacketStep::Incomplete;
    } else {
      state.ReleasePacket(p);
    }
    return outcome;
  }
  switch (hooks.readMore()) {
    case ZeReadResult::Queued: return {ZePacketStep::NoFrame};
    case ZeReadResult::Stopped: return {ZePacketStep::Ended};
    case ZeReadResult::FileEnded: break;
  }
  return {hooks.atEnd()};
}

// Hooks, a ZePacketHooks with:
//   ZePacketOutcome decode(AVPacket* p, bool& keep);  keep: p is kept for the next round
//   void join(AVPacket* p);       a queued packet meets the kept one (not ready)
//   void flush();                 a seek reached the kind's queue
//   ZeReadResult readMore();      reads the file for the kind's next packet
//   ZePacketStep atEnd();         the file has no more packets: Frame or Ended
// Returns 0 for a frame, kEndCode at the end or on exit, or the error.
template <class Hooks>
int ZeRunPacketLoop(CZeDecoderState& state, Hooks& hooks) {
  ZeDecoderKindState& kind = state.m_kinds[Hooks::kKind];
  while (!kind.exit) {
    // What is pending was read before a seek the thread has not met yet.
    if (kind.seekPending) state.dropPendingPacket(Hooks::kKind);
    const bool again = kind.pending && kind.pendingReady;
    ZePacketOutcome outcome = again ? ZeDecodePendingPacket(state, hooks) : ZeDecodeNextPacket(state, hooks);
    switch (outcome.step) {
      case ZePacketStep::Frame: return 0;
      case ZePacketStep::Failed: return outcome.error;
      case ZePacketStep::Ended: return Hooks::kEndCode;
      case ZePacketStep::NoFrame:
      case ZePacketStep::Incomplete: break;
    }
  }
  return Hooks::kEndCode;
}
