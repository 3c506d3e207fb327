// The three decoding threads: starting and stopping them, their shared loop,
// and the host taking the frames they publish.
#include "decoder/decoder_threads.h"

#include "core/log_sink.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"

#include <chrono>
#include <memory>
#include <new>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

void CZeAudioThread::Execute(void* arg) { m_decoder->AudioExcute(arg); }
void CZeSubtitleThread::Execute(void* arg) { m_decoder->SubtitleExcute(arg); }

namespace {

// Results of one decode as the loop sees them.
enum ZeSlotOutcome { ZE_SLOT_FILLED, ZE_SLOT_ENDED, ZE_SLOT_EMPTY, ZE_SLOT_NO_MEMORY };

const int kHostWaitMs = 100;
// A host waiting for frames wakes when this many are ready rather than for
// each one: a wake-up costs two thread switches, and a host that keeps up
// with the decoder would otherwise take one per frame.
const int kHostWakeBatch = 4;

// False when the thread object or the thread itself cannot be made (out of
// memory, or the process may start no more threads).
template <class TThread>
bool startKindThread(CZeDecoder* decoder, ZeDecoderKindState& kind) {
  if (!kind.thread) kind.thread.reset(new (std::nothrow) TThread(decoder));
  if (!kind.thread) return false;
  if (kind.thread->GetThreadHandle()) return true;
  kind.exit = false;
  return kind.thread->startThread(nullptr, 0, 0);
}

const char* const kKindNames[ZE_STREAM_KIND_COUNT] = {"video", "audio", "subtitle"};

}  // namespace

bool CZeDecoderState::streamChosen(ZeStreamKind kind) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return m_owner.VideoStreamValidate();
    case ZE_STREAM_KIND_AUDIO: return m_owner.AudioStreamValidate();
    default: return m_owner.SubtitleStreamValidate();
  }
}

bool CZeDecoderState::noteThreadStart(ZeStreamKind kind, bool started) {
  m_kinds[kind].startFailed = !started;
  if (!started) {
    LogMessage(ZE_LOG_ERROR, "Cannot start the %s decoding thread of %s.", kKindNames[kind],
               ZeUtf16ToUtf8(m_filePath).c_str());
    // A host already waiting learns at once that nothing will come.
    m_kinds[kind].frameReady.Set();
  }
  return started;
}

bool CZeDecoder::StartVideoDecoder() {
  if (!VideoStreamValidate()) {
    m_state->m_kinds[ZE_STREAM_KIND_VIDEO].ended = true;
    return true;
  }
  if (GetThreadHandle()) return true;
  m_state->m_kinds[ZE_STREAM_KIND_VIDEO].exit = false;
  return m_state->noteThreadStart(ZE_STREAM_KIND_VIDEO, startThread(nullptr, 0, 0));
}

bool CZeDecoder::StartAudioDecoder() {
  if (!AudioStreamValidate()) {
    m_state->m_kinds[ZE_STREAM_KIND_AUDIO].ended = true;
    return true;
  }
  bool started = startKindThread<CZeAudioThread>(this, m_state->m_kinds[ZE_STREAM_KIND_AUDIO]);
  return m_state->noteThreadStart(ZE_STREAM_KIND_AUDIO, started);
}

bool CZeDecoder::StartSubpDecoder() {
  if (!SubtitleStreamValidate()) {
    m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE].ended = true;
    return true;
  }
  bool started =
      startKindThread<CZeSubtitleThread>(this, m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE]);
  return m_state->noteThreadStart(ZE_STREAM_KIND_SUBTITLE, started);
}

// Every kind is tried: the kinds whose threads did start decode on, and
// those that did not report finished.
bool CZeDecoder::StartDecoder() {
  const ZeDecoderKindState* kinds = m_state->m_kinds;
  bool video = kinds[ZE_STREAM_KIND_VIDEO].passedThrough || StartVideoDecoder();
  bool audio = kinds[ZE_STREAM_KIND_AUDIO].passedThrough || StartAudioDecoder();
  bool subtitle = StartSubpDecoder();
  return video && audio && subtitle;
}

// Wakes the kind's thread wherever it waits: on its wake event, on the
// packet-arrival event, or for a free slot.
void CZeDecoderState::stopKindThread(ZeStreamKind kind) {
  m_kinds[kind].exit = true;
  m_kinds[kind].packets.Wake();
  m_kinds[kind].wake.Set();
  m_kinds[kind].frameReady.Set();
  m_packetArrivalEvent.Set();
  frameQueue(kind).ResetResourceCountWithLock();
}

void CZeDecoderState::StopSubpDecoder() {
  stopKindThread(ZE_STREAM_KIND_SUBTITLE);
  m_kinds[ZE_STREAM_KIND_SUBTITLE].thread.reset();
}

void CZeDecoder::ExitDecodeThread() {
  for (ZeDecoderKindState& kind : m_state->m_kinds) kind.exit = true;
  m_state->stopKindThread(ZE_STREAM_KIND_AUDIO);
  m_state->stopKindThread(ZE_STREAM_KIND_SUBTITLE);
  m_state->stopKindThread(ZE_STREAM_KIND_VIDEO);
  WaitForThreadExit();
  m_state->m_kinds[ZE_STREAM_KIND_AUDIO].thread.reset();
  m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE].thread.reset();
  m_state->closeAllDecoders();
}

void CZeDecoder::Execute(void* /*arg*/) { m_state->runDecodeLoop(ZE_STREAM_KIND_VIDEO); }

int CZeDecoder::AudioExcute(void* /*arg*/) {
  m_state->runDecodeLoop(ZE_STREAM_KIND_AUDIO);
  return 0;
}

int CZeDecoder::SubtitleExcute(void* /*arg*/) {
  m_state->runDecodeLoop(ZE_STREAM_KIND_SUBTITLE);
  return 0;
}

void CZeDecoderState::runDecodeLoop(ZeStreamKind kind) {
  // Everything the thread logs is about this decoder's file.
  CZeLogSourceScope source(m_input->Url());
  std::atomic<bool>& ended = m_kinds[kind].ended;
  ended = false;
  if (m_kinds[kind].exit) return;
  for (;;) {
    if (!streamChosen(kind) || ended) {
      ended = true;
    } else if (CZeSemaObject* slot = frameQueue(kind).GetWriteResource()) {
      int outcome = decodeIntoSlot(kind, slot);
      if (outcome == ZE_SLOT_FILLED) publishSlot(kind, slot);
      else slot->SignalSemaFailed();
      if (outcome == ZE_SLOT_ENDED) ended = true;
      if (outcome == ZE_SLOT_NO_MEMORY) ended = noteOutOfMemory(kind);
    } else if (frameQueue(kind).AllocationFailed()) {
      ended = noteOutOfMemory(kind);
    }
    if (ended) {
      m_kinds[kind].frameReady.Set();
      m_kinds[kind].wake.Wait(ZE_INFINITE);
      m_kinds[kind].wake.Reset();
      ended = false;
    }
    if (m_kinds[kind].exit) return;
  }
}

// Without memory for a frame the host, waiting for the next one, would wait
// as long as the thread tried again: the kind ends here instead, and a seek
// wakes it to try once more. Formats on the stack: nothing more to allocate.
bool CZeDecoderState::noteOutOfMemory(ZeStreamKind kind) {
  if (!m_kinds[kind].outOfMemory.exchange(true)) {
    const char* url = m_input->Url();
    LogMessage(ZE_LOG_ERROR, "Memory ran out decoding the %s stream of %s.", kKindNames[kind],
               url ? url : "");
  }
  return true;
}

// A std::bad_alloc must not leave the thread: it would end the process.
int CZeDecoderState::decodeIntoSlot(ZeStreamKind kind, CZeSemaObject* slot) {
  try {
    return decodeOne(kind, slot);
  } catch (const std::bad_alloc&) {
    return ZE_SLOT_NO_MEMORY;
  }
}

int CZeDecoderState::decodeOne(ZeStreamKind kind, CZeSemaObject* slot) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: {
      int r = m_owner.DecodeVideoFrame(static_cast<CZeVideoFrame*>(slot));
      if (r > 0) LogMessage(ZE_LOG_INFO, "Finish decode video stream");
      return r == 0 ? ZE_SLOT_FILLED : r > 0 ? ZE_SLOT_ENDED : ZE_SLOT_EMPTY;
    }
    case ZE_STREAM_KIND_AUDIO: {
      int r = m_owner.DecodeAudioFrame(static_cast<CZeAudioFrame*>(slot));
      if (r > 0)
        LogMessage(ZE_LOG_INFO, "Finish decode audio stream %s", ZeUtf16ToUtf8(m_filePath).c_str());
      return r == 0 ? ZE_SLOT_FILLED : r > 0 ? ZE_SLOT_ENDED : ZE_SLOT_EMPTY;
    }
    default: {
      int r = m_owner.DecodeSubtitleFrame(static_cast<CZeSubtitleFrame*>(slot));
      if (r == 1 || r == 2) LogMessage(ZE_LOG_INFO, "Finish decode Subtitle stream");
      return r == 0 ? ZE_SLOT_FILLED : r == 2 ? ZE_SLOT_ENDED : ZE_SLOT_EMPTY;
    }
  }
}

// A frame decoded before the seek its thread has not met yet is dropped:
// the host asked for frames from the new position.
void CZeDecoderState::publishSlot(ZeStreamKind kind, CZeSemaObject* slot) {
  CZeAutoLock lock(m_kinds[kind].publishLock);
  if (m_kinds[kind].seekPending) {
    slot->SignalSemaFailed();
    return;
  }
  if (kind == ZE_STREAM_KIND_VIDEO && !m_thumbnail)
    makeThumbnail(*static_cast<CZeVideoFrame*>(slot));
  slot->SignalSemaSucceed();
  m_kinds[kind].outOfMemory = false;
  // A full ring wakes the host at once: the thread can go no further until
  // the host gives frames back.
  // Subtitles come one at a time, seconds apart: each wakes the host.
  CZeCriticalQueue& queue = frameQueue(kind);
  if (kind == ZE_STREAM_KIND_SUBTITLE || queue.GetReadyCount() >= kHostWakeBatch ||
      queue.GetFreeCount() == 0)
    m_kinds[kind].frameReady.Set();
}

bool CZeDecoderState::kindThreadRunning(ZeStreamKind kind) {
  // The video thread is the decoder itself.
  const CZeThread* thread = kind == ZE_STREAM_KIND_VIDEO ? &m_owner : m_kinds[kind].thread.get();
  return thread && thread->GetThreadHandle();
}

CZeSemaObject* CZeDecoderState::nextReadyFrame(ZeStreamKind kind, int timeoutMs) {
  if (m_kinds[kind].exit || !streamChosen(kind)) return nullptr;
  CZeCriticalQueue& queue = frameQueue(kind);
  // Until the kind's thread runs nothing more will come: a host that has not
  // started the decoder gets what is already queued, or null at once.
  if (timeoutMs == 0 || !kindThreadRunning(kind)) return queue.TryGetReadResource(0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  CZeEvent& ready = m_kinds[kind].frameReady;
  for (;;) {
    // Reset before looking, so that a frame or an end coming after the look
    // still ends the wait below.
    ready.Reset();
    if (CZeSemaObject* frame = queue.TryGetReadResource(0)) return frame;
    // A thread that ended published its last frame before its end flag, so
    // the queue stays empty, unless a seek the thread has not met yet will
    // wake it.
    if (m_kinds[kind].ended && !m_kinds[kind].seekPending) return queue.TryGetReadResource(0);
    if (m_kinds[kind].exit) return nullptr;
    // The thread wakes a waiting host for a batch of frames: a host that
    // missed a wake still looks again after a short while.
    int waitMs = kHostWaitMs;
    if (timeoutMs > 0) {
      // Rounded up: a wait cut short by a fraction would end before the
      // deadline and look once more for nothing.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                               std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      if (left.count() < waitMs) waitMs = static_cast<int>(left.count());
    }
    ready.Wait(waitMs);
  }
}

bool CZeDecoderState::kindFinished(ZeStreamKind kind) {
  if (m_kinds[kind].exit || !streamChosen(kind)) return true;
  if (m_kinds[kind].startFailed && !kindThreadRunning(kind))
    return frameQueue(kind).GetReadyCount() == 0;
  return m_kinds[kind].ended && !m_kinds[kind].seekPending && frameQueue(kind).GetReadyCount() == 0;
}

CZeVideoFrame* CZeDecoder::GetNextVideoFrame() { return WaitNextVideoFrame(ZE_INFINITE); }
CZeAudioFrame* CZeDecoder::GetNextAudioFrame() { return WaitNextAudioFrame(ZE_INFINITE); }

CZeSubtitleFrame* CZeDecoder::GetNextSubtitleFrame() {
  // Subtitles come seldom: the getter looks for a moment and never waits
  // for the next one.
  if (m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE].exit || !SubtitleStreamValidate()) return nullptr;
  int lookMs = m_state->kindThreadRunning(ZE_STREAM_KIND_SUBTITLE) ? 1 : 0;
  return static_cast<CZeSubtitleFrame*>(m_state->m_subtitleFrameQueue.TryGetReadResource(lookMs));
}

CZeVideoFrame* CZeDecoder::WaitNextVideoFrame(int timeoutMs) {
  return static_cast<CZeVideoFrame*>(m_state->nextReadyFrame(ZE_STREAM_KIND_VIDEO, timeoutMs));
}

CZeAudioFrame* CZeDecoder::WaitNextAudioFrame(int timeoutMs) {
  return static_cast<CZeAudioFrame*>(m_state->nextReadyFrame(ZE_STREAM_KIND_AUDIO, timeoutMs));
}

CZeSubtitleFrame* CZeDecoder::WaitNextSubtitleFrame(int timeoutMs) {
  CZeSemaObject* frame = m_state->nextReadyFrame(ZE_STREAM_KIND_SUBTITLE, timeoutMs);
  return static_cast<CZeSubtitleFrame*>(frame);
}

bool CZeDecoder::DecodingFailed(ZeStreamKind kind) {
  return kind >= 0 && kind < ZE_STREAM_KIND_COUNT && m_state->m_kinds[kind].outOfMemory;
}

bool CZeDecoder::IsReadingHeldUpBy(ZeStreamKind kind) {
  return kind >= 0 && kind < ZE_STREAM_KIND_COUNT && m_state->m_kinds[kind].holdsUpReader;
}

bool CZeDecoder::IsVideoFinished() { return m_state->kindFinished(ZE_STREAM_KIND_VIDEO); }
bool CZeDecoder::IsAudioFinished() { return m_state->kindFinished(ZE_STREAM_KIND_AUDIO); }
bool CZeDecoder::IsSubtitleFinished() { return m_state->kindFinished(ZE_STREAM_KIND_SUBTITLE); }
