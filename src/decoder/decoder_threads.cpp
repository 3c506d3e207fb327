// The three decoding threads: starting and stopping them, their shared loop,
// and the host taking the frames they publish.
#include "decoder/decoder_threads.h"

#include "core/log_sink.h"
#include "decoder/media_input.h"

#include <chrono>
#include <new>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

void CZeAudioThread::Execute(void* arg) { m_decoder->AudioExcute(arg); }
void CZeSubtitleThread::Execute(void* arg) { m_decoder->SubtitleExcute(arg); }

namespace {

// Results of one decode as the loop sees them.
enum ZeSlotOutcome { ZE_SLOT_FILLED, ZE_SLOT_ENDED, ZE_SLOT_EMPTY };

const int kHostWaitMs = 100;
// A host waiting for frames wakes when this many are ready rather than for
// each one: a wake-up costs two thread switches, and a host that keeps up
// with the decoder would otherwise take one per frame.
const int kHostWakeBatch = 4;

template <class TThread>
bool startKindThread(CZeDecoder* decoder, TThread*& thread, std::atomic<bool>& exitFlag) {
  if (!thread) {
    exitFlag = false;
    thread = new (std::nothrow) TThread(decoder);
    if (!thread) return true;
    thread->startThread(nullptr, 0, 0);
  } else if (!thread->GetThreadHandle()) {
    exitFlag = false;
    thread->startThread(nullptr, 0, 0);
  }
  return true;
}

}  // namespace

bool CZeDecoder::streamChosen(ZeStreamKind kind) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return VideoStreamValidate();
    case ZE_STREAM_KIND_AUDIO: return AudioStreamValidate();
    default: return SubtitleStreamValidate();
  }
}

CZeCriticalQueue& CZeDecoder::frameQueue(ZeStreamKind kind) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return m_videoFrameQueue;
    case ZE_STREAM_KIND_AUDIO: return m_audioFrameQueue;
    default: return m_subtitleFrameQueue;
  }
}

bool CZeDecoder::StartVideoDecoder() {
  if (!VideoStreamValidate()) {
    m_endFlags[ZE_STREAM_KIND_VIDEO] = true;
    return true;
  }
  if (!GetThreadHandle()) {
    m_exitFlags[ZE_STREAM_KIND_VIDEO] = false;
    startThread(nullptr, 0, 0);
  }
  return true;
}

bool CZeDecoder::StartAudioDecoder() {
  if (!AudioStreamValidate()) {
    m_endFlags[ZE_STREAM_KIND_AUDIO] = true;
    return true;
  }
  return startKindThread(this, m_audioThread, m_exitFlags[ZE_STREAM_KIND_AUDIO]);
}

bool CZeDecoder::StartSubpDecoder() {
  if (!SubtitleStreamValidate()) {
    m_endFlags[ZE_STREAM_KIND_SUBTITLE] = true;
    return true;
  }
  return startKindThread(this, m_subtitleThread, m_exitFlags[ZE_STREAM_KIND_SUBTITLE]);
}

bool CZeDecoder::StartDecoder() {
  StartVideoDecoder();
  StartAudioDecoder();
  StartSubpDecoder();
  return true;
}

// Wakes the kind's thread wherever it waits: on its wake event, on the
// packet-arrival event, or for a free slot.
void CZeDecoder::stopKindThread(ZeStreamKind kind) {
  m_exitFlags[kind] = true;
  m_wakeEvents[kind].Set();
  m_frameReadyEvents[kind].Set();
  m_packetArrivalEvent.Set();
  frameQueue(kind).ResetResourceCountWithLock();
}

void CZeDecoder::StopSubpDecoder() {
  stopKindThread(ZE_STREAM_KIND_SUBTITLE);
  delete m_subtitleThread;
  m_subtitleThread = nullptr;
}

void CZeDecoder::ExitDecodeThread() {
  for (std::atomic<bool>& exitFlag : m_exitFlags) exitFlag = true;
  stopKindThread(ZE_STREAM_KIND_AUDIO);
  stopKindThread(ZE_STREAM_KIND_SUBTITLE);
  stopKindThread(ZE_STREAM_KIND_VIDEO);
  WaitForThreadExit();
  delete m_audioThread;
  m_audioThread = nullptr;
  delete m_subtitleThread;
  m_subtitleThread = nullptr;
  closeAllDecoders();
}

void CZeDecoder::Execute(void* /*arg*/) { runDecodeLoop(ZE_STREAM_KIND_VIDEO); }

int CZeDecoder::AudioExcute(void* /*arg*/) {
  runDecodeLoop(ZE_STREAM_KIND_AUDIO);
  return 0;
}

int CZeDecoder::SubtitleExcute(void* /*arg*/) {
  runDecodeLoop(ZE_STREAM_KIND_SUBTITLE);
  return 0;
}

void CZeDecoder::runDecodeLoop(ZeStreamKind kind) {
  // Everything the thread logs is about this decoder's file.
  CZeLogSourceScope source(m_input->Url());
  std::atomic<bool>& ended = m_endFlags[kind];
  ended = false;
  if (m_exitFlags[kind]) return;
  for (;;) {
    if (!streamChosen(kind) || ended) {
      ended = true;
    } else if (CZeSemaObject* slot = frameQueue(kind).GetWriteResource()) {
      int outcome = decodeIntoSlot(kind, slot);
      if (outcome == ZE_SLOT_FILLED) publishSlot(kind, slot);
      else slot->SignalSemaFailed();
      if (outcome == ZE_SLOT_ENDED) ended = true;
    }
    if (ended) {
      m_frameReadyEvents[kind].Set();
      m_wakeEvents[kind].Wait(ZE_INFINITE);
      m_wakeEvents[kind].Reset();
      ended = false;
    }
    if (m_exitFlags[kind]) return;
  }
}

int CZeDecoder::decodeIntoSlot(ZeStreamKind kind, CZeSemaObject* slot) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: {
      int r = DecodeVideoFrame(static_cast<CZeVideoFrame*>(slot));
      if (r > 0) LogMessage(ZE_LOG_INFO, "Finish decode video stream");
      return r == 0 ? ZE_SLOT_FILLED : r > 0 ? ZE_SLOT_ENDED : ZE_SLOT_EMPTY;
    }
    case ZE_STREAM_KIND_AUDIO: {
      int r = DecodeAudioFrame(static_cast<CZeAudioFrame*>(slot));
      if (r > 0)
        LogMessage(ZE_LOG_INFO, "Finish decode audio stream %s", ZeUtf16ToUtf8(m_filePath).c_str());
      return r == 0 ? ZE_SLOT_FILLED : r > 0 ? ZE_SLOT_ENDED : ZE_SLOT_EMPTY;
    }
    default: {
      int r = DecodeSubtitleFrame(static_cast<CZeSubtitleFrame*>(slot));
      if (r == 1 || r == 2) LogMessage(ZE_LOG_INFO, "Finish decode Subtitle stream");
      return r == 0 ? ZE_SLOT_FILLED : r == 2 ? ZE_SLOT_ENDED : ZE_SLOT_EMPTY;
    }
  }
}

// A frame decoded before the seek its thread has not met yet is dropped:
// the host asked for frames from the new position.
void CZeDecoder::publishSlot(ZeStreamKind kind, CZeSemaObject* slot) {
  CZeAutoLock lock(m_publishLocks[kind]);
  if (m_seekPending[kind]) {
    slot->SignalSemaFailed();
    return;
  }
  if (kind == ZE_STREAM_KIND_VIDEO && !m_thumbnail)
    makeThumbnail(*static_cast<CZeVideoFrame*>(slot));
  slot->SignalSemaSucceed();
  // A full ring wakes the host at once: the thread can go no further until
  // the host gives frames back.
  // Subtitles come one at a time, seconds apart: each wakes the host.
  CZeCriticalQueue& queue = frameQueue(kind);
  if (kind == ZE_STREAM_KIND_SUBTITLE || queue.GetReadyCount() >= kHostWakeBatch ||
      queue.GetFreeCount() == 0)
    m_frameReadyEvents[kind].Set();
}

void CZeDecoder::makeThumbnail(const CZeVideoFrame& decoded) {
  CZeVideoFrame* thumbnail = new (std::nothrow) CZeVideoFrame();
  if (!thumbnail) return;
  *thumbnail = decoded;
  // The copy shows at its display width, in the host's drawing format.
  thumbnail->SetFrameFormat(thumbnail->GetDisplayWidth(), thumbnail->GetFrameHeight(),
                            ZE_PIX_FMT_BGRA);
  m_thumbnail.reset(thumbnail);
  m_thumbnailShown = thumbnail;
  m_thumbnailEvent.Set();
}

bool CZeDecoder::kindThreadRunning(ZeStreamKind kind) {
  const CZeThread* thread = this;
  if (kind == ZE_STREAM_KIND_AUDIO) thread = m_audioThread;
  if (kind == ZE_STREAM_KIND_SUBTITLE) thread = m_subtitleThread;
  return thread && thread->GetThreadHandle();
}

CZeSemaObject* CZeDecoder::nextReadyFrame(ZeStreamKind kind, int timeoutMs) {
  if (m_exitFlags[kind] || !streamChosen(kind)) return nullptr;
  CZeCriticalQueue& queue = frameQueue(kind);
  // Until the kind's thread runs nothing more will come: a host that has not
  // started the decoder gets what is already queued, or null at once.
  if (timeoutMs == 0 || !kindThreadRunning(kind)) return queue.TryGetReadResource(0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  CZeEvent& ready = m_frameReadyEvents[kind];
  for (;;) {
    // Reset before looking, so that a frame or an end coming after the look
    // still ends the wait below.
    ready.Reset();
    if (CZeSemaObject* frame = queue.TryGetReadResource(0)) return frame;
    // A thread that ended published its last frame before its end flag, so
    // the queue stays empty, unless a seek the thread has not met yet will
    // wake it.
    if (m_endFlags[kind] && !m_seekPending[kind]) return queue.TryGetReadResource(0);
    if (m_exitFlags[kind]) return nullptr;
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

bool CZeDecoder::kindFinished(ZeStreamKind kind) {
  if (m_exitFlags[kind] || !streamChosen(kind)) return true;
  return m_endFlags[kind] && !m_seekPending[kind] && frameQueue(kind).GetReadyCount() == 0;
}

CZeVideoFrame* CZeDecoder::GetNextVideoFrame() { return WaitNextVideoFrame(ZE_INFINITE); }
CZeAudioFrame* CZeDecoder::GetNextAudioFrame() { return WaitNextAudioFrame(ZE_INFINITE); }

CZeSubtitleFrame* CZeDecoder::GetNextSubtitleFrame() {
  // Subtitles come seldom: the getter looks for a moment and never waits
  // for the next one.
  if (m_exitFlags[ZE_STREAM_KIND_SUBTITLE] || !SubtitleStreamValidate()) return nullptr;
  int lookMs = kindThreadRunning(ZE_STREAM_KIND_SUBTITLE) ? 1 : 0;
  return static_cast<CZeSubtitleFrame*>(m_subtitleFrameQueue.TryGetReadResource(lookMs));
}

CZeVideoFrame* CZeDecoder::WaitNextVideoFrame(int timeoutMs) {
  return static_cast<CZeVideoFrame*>(nextReadyFrame(ZE_STREAM_KIND_VIDEO, timeoutMs));
}

CZeAudioFrame* CZeDecoder::WaitNextAudioFrame(int timeoutMs) {
  return static_cast<CZeAudioFrame*>(nextReadyFrame(ZE_STREAM_KIND_AUDIO, timeoutMs));
}

CZeSubtitleFrame* CZeDecoder::WaitNextSubtitleFrame(int timeoutMs) {
  return static_cast<CZeSubtitleFrame*>(nextReadyFrame(ZE_STREAM_KIND_SUBTITLE, timeoutMs));
}

bool CZeDecoder::IsVideoFinished() { return kindFinished(ZE_STREAM_KIND_VIDEO); }
bool CZeDecoder::IsAudioFinished() { return kindFinished(ZE_STREAM_KIND_AUDIO); }
bool CZeDecoder::IsSubtitleFinished() { return kindFinished(ZE_STREAM_KIND_SUBTITLE); }
