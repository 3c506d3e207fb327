// Choosing another stream of a kind while the decoder is open, and Clone.
#include <duvizeziru/decoder/decoder.h>

#include <new>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>

#include "core/log_sink.h"
#include "decoder/decoder_state.h"
#include "decoder/decoder_threads.h"
#include "decoder/media_input.h"
#include "decoder/stream_kind.h"
#include "decoder/wide_text_writer.h"

namespace {

// One buffer per kind and host thread: a name lives until that thread asks
// for another name of the same kind.
thread_local ZeWChar t_streamNames[ZE_STREAM_KIND_COUNT][100];

}  // namespace

const ZeWChar* CZeDecoderState::streamName(ZeStreamKind kind, int index) {
  const ZeStreamKindInfo& info = ZeGetStreamKindInfo(kind);
  int fileIndex = m_owner.ConvertStreamIndexToFileIndex(index, info.mediaType);
  if (fileIndex < 0) return nullptr;
  CZeWideTextWriter writer(t_streamNames[kind], 100);
  // A disc names its tracks by language and format.
  const std::string* discName = m_input->TrackName(fileIndex);
  if (discName)
    writer.AppendCut(discName->c_str(), 99);
  else
    writer.Append(info.nameFormat, index + 1);
  return t_streamNames[kind];
}

const ZeWChar* CZeDecoder::GetVideoStreamName(int index) {
  return m_state->streamName(ZE_STREAM_KIND_VIDEO, index);
}
const ZeWChar* CZeDecoder::GetAudioStreamName(int index) {
  return m_state->streamName(ZE_STREAM_KIND_AUDIO, index);
}
const ZeWChar* CZeDecoder::GetSubtitleStreamName(int index) {
  return m_state->streamName(ZE_STREAM_KIND_SUBTITLE, index);
}

bool CZeDecoder::SetVideoStreamIndex(int index) {
  return m_state->setStreamIndex(ZE_STREAM_KIND_VIDEO, index);
}
bool CZeDecoder::SetAudioStreamIndex(int index) {
  return m_state->setStreamIndex(ZE_STREAM_KIND_AUDIO, index);
}
bool CZeDecoder::SetSubtitleStreamIndex(int index) {
  return m_state->setStreamIndex(ZE_STREAM_KIND_SUBTITLE, index);
}

bool CZeDecoderState::turnKindOff(ZeStreamKind kind) {
  ZeDecoderKindState& chosen = m_kinds[kind];
  if (chosen.fileIndex < 0) return true;
  stopKindDecoder(kind);
  CZeAutoLock lock(chosen.codecLock);
  closeStreamDecoder(kind);
  chooseFileIndex(kind, -1);
  dropKindPackets(kind);
  return true;
}

void CZeDecoderState::stopKindDecoder(ZeStreamKind kind) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO:
      stopKindThread(kind);
      m_owner.WaitForThreadExit();
      break;
    case ZE_STREAM_KIND_AUDIO:
      stopKindThread(kind);
      m_kinds[kind].thread.reset();
      break;
    default: StopSubpDecoder(); break;
  }
}

// Under the packet lock, so that a seek either comes before (and its flush
// packet goes too) or after (and finds the kind off).
void CZeDecoderState::dropKindPackets(ZeStreamKind kind) {
  CZeAutoLock lock(m_packetLock);
  while (AVPacket* p = m_kinds[kind].packets.Get()) ReleasePacket(p);
  dropPendingPacket(kind);
  m_kinds[kind].seekPending = false;
  m_kinds[kind].packetsTurnedAway = false;
}

bool CZeDecoderState::startKind(ZeStreamKind kind) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return m_owner.StartVideoDecoder();
    case ZE_STREAM_KIND_AUDIO: return m_owner.StartAudioDecoder();
    default: return m_owner.StartSubpDecoder();
  }
}

bool CZeDecoderState::setStreamIndex(ZeStreamKind kind, int index) {
  CZeLogSourceScope source(m_input->Url());
  if (index < 0) return turnKindOff(kind);
  const ZeStreamKindInfo& info = ZeGetStreamKindInfo(kind);
  ZeDecoderKindState& chosen = m_kinds[kind];
  int f = m_owner.ConvertStreamIndexToFileIndex(index, info.mediaType);
  if (f < 0) {
    LogMessage(ZE_LOG_ERROR, info.setFailedFormat, index, chosen.count);
    return false;
  }
  if (f == chosen.fileIndex) return true;

  CZeAutoLock lock(chosen.codecLock);
  int previous = chosen.fileIndex;
  AVCodecContext* c = m_owner.GetStreamCodecContext(f, reinterpret_cast<void*>(-1));
  if (!c || !openKindDecoder(kind, c)) {
    restoreAfterFailedSwitch(kind, previous);
    return false;
  }
  chooseFileIndex(kind, f);
  if (info.usingStreamFormat)
    LogMessage(ZE_LOG_INFO, info.usingStreamFormat,
               ZeUtf16ToUtf8(streamName(kind, index)).c_str());
  return startKind(kind);
}

// A switch that failed after closing the previous decoder must not leave a
// chosen stream whose decoder is closed: reopen it, or choose none.
void CZeDecoderState::restoreAfterFailedSwitch(ZeStreamKind kind, int previous) {
  ZeDecoderKindState& chosen = m_kinds[kind];
  if (previous < 0 || chosen.openFileIndex == previous) return;
  AVCodecContext* c = m_owner.GetStreamCodecContext(previous, reinterpret_cast<void*>(-1));
  if (c && openKindDecoder(kind, c)) return;
  chooseFileIndex(kind, -1);
}

// Under the packet lock, so that the reader routes each packet by one choice
// and the demuxer never sees the discard levels change under it.
void CZeDecoderState::chooseFileIndex(ZeStreamKind kind, int f) {
  CZeAutoLock lock(m_packetLock);
  ZeDecoderKindState& chosen = m_kinds[kind];
  int previous = chosen.fileIndex;
  chosen.fileIndex = f;
  chosen.inputEnded = false;
  // The demuxer drops packets of discarded streams: a chosen stream must be
  // read; a video or audio stream no longer chosen is not, as after opening,
  // nor is a subtitle stream another one replaced.
  if (previous >= 0 && previous != f && (f >= 0 || kind != ZE_STREAM_KIND_SUBTITLE))
    setDiscardAll(previous, true);
  if (f >= 0) setDiscardAll(f, false);
}

IZeDecoderInterface* CZeDecoder::Clone() {
  CZeDecoder* clone = nullptr;
  try {
    clone = new CZeDecoder(m_state->m_filePath.c_str(), m_state->m_titleChoice);
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Failed to Clone File Decoder, because out of memory.");
    return nullptr;
  }
  clone->SetAudioStreamIndex(GetAudioStreamIndex());
  clone->SetSubtitleStreamIndex(GetSubtitleStreamIndex());
  return clone;
}
