// Construction, opening, the choice of streams at opening and destruction.
#include <duvizeziru/decoder/decoder.h>

#include <string.h>

#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>

#include "core/log_sink.h"
#include "core/path_limit.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"
#include "decoder/picture_fitter.h"
#include "frames/picture_rotation.h"
#include "decoder/decoder_threads.h"
#include "decoder/video_clock.h"
#include "decoder/packet_pool.h"
#include "decoder/stream_kind.h"

namespace {

// The flush packet's payload: recognised by this address, never read.
const char kFlushData[] = "Flush Data";

// av_strerror returns a negative value when it has no description for the code, and then the
// number alone is logged.
void logOpenError(int error) {
  char text[260] = {};
  if (av_strerror(error, text, sizeof(text)) == 0)
    CZeObject::LogMessage(ZE_LOG_ERROR, "Err Desci: %s, Err code: %d", text, error);
  else
    CZeObject::LogMessage(ZE_LOG_ERROR, "Unknown Err Desci, Err code: %d", error);
}

}  // namespace

CZeDecoderState::CZeDecoderState(CZeDecoder& owner)
    : m_owner(owner),
      m_input(new CZeMediaInput()),
      m_packetPool(new CZePacketPool()),
      m_videoClock(new ZeVideoClock()),
      m_decodedPicture(av_frame_alloc()),
      m_decodedAudio(av_frame_alloc()) {
  // These point at queues inside this same object, which is why the state must not be copied.
  m_kinds[ZE_STREAM_KIND_VIDEO].frames = &m_videoFrameQueue;
  m_kinds[ZE_STREAM_KIND_AUDIO].frames = &m_audioFrameQueue;
  m_kinds[ZE_STREAM_KIND_SUBTITLE].frames = &m_subtitleFrameQueue;
  // One packet serves every seek and every kind: SeekMediaFile puts this same pointer in each
  // queue, so it must outlive them all.
  m_flushPacket = m_packetPool->Acquire();
  if (m_flushPacket)
    m_flushPacket->data = reinterpret_cast<uint8_t*>(const_cast<char*>(kFlushData));
}

// The decoder stopped the threads and emptied the packet queues before.
CZeDecoderState::~CZeDecoderState() {
  {
    CZeAutoLock lock(m_packetLock);
    m_input->Close();
  }
  if (m_flushPacket) {
    // The payload is our constant text, not FFmpeg's: forget it before reuse.
    m_flushPacket->data = nullptr;
    // Goes straight to the pool, because ReleasePacket ignores the flush packet.
    m_packetPool->Release(m_flushPacket);
    m_flushPacket = nullptr;
  }
  for (ZeDecoderKindState& kind : m_kinds) {
    ReleasePacket(kind.pending);
    kind.pending = nullptr;
  }
}

// Compares addresses, not text, so a file's packet with the same bytes is never taken for the
// marker.
bool CZeDecoderState::IsFlushPacket(const AVPacket* p) const {
  return p && p->data == reinterpret_cast<const uint8_t*>(kFlushData);
}

CZeDecoder::CZeDecoder() : m_state(new CZeDecoderState(*this)) {}

// The delegated constructor has already built m_state. Opening runs while the object is still a
// plain CZeDecoder, so a subclass's overrides are not reached yet. The outcome is left in
// getLastError.
CZeDecoder::CZeDecoder(const ZeWChar* path) : CZeDecoder() {
  m_state->m_lastError = InitializeDecoder(path);
}

CZeDecoder::CZeDecoder(const ZeWChar* path, const ZeTitleChoice& choice) : CZeDecoder() {
  // Must be set before opening, since openInput hands the choice to the input.
  m_state->m_titleChoice = choice;
  m_state->m_lastError = InitializeDecoder(path);
}

const char* CZeDecoder::GetOpenFailure() const { return m_state->m_input->OpenError().c_str(); }

int CZeDecoder::GetDiscTitle() const { return m_state->m_input->DiscTitle(); }

bool CZeDecoder::IsDVD() { return m_state->m_input->IsDisc(); }

// The threads end first, as they use the queues; both steps need m_state, whose destructor counts
// on them being done.
CZeDecoder::~CZeDecoder() {
  ExitDecodeThread();
  ClearPacketQueue();
}

unsigned int CZeDecoder::getLastError() const {
  return static_cast<unsigned int>(m_state->m_lastError);
}

// Returns 0 when a stream was chosen, 4 when probing the streams fails and -1 for every other
// failure. It may be called again on the same decoder, so it closes the old decoders and resets
// the choices.
int CZeDecoder::InitializeDecoder(const ZeWChar* path) {
  std::string bytes = ZeUtf16ToPath(path);
  CZeLogSourceScope source(bytes.c_str());
  if (!ZePathFitsSystem(bytes)) {
    LogMessage(ZE_LOG_ERROR, "File path refused: %zu units, %zu bytes.", ZeWStrLen(path),
               bytes.size());
    return -1;
  }
  m_state->m_filePath = path;
  // A decoder opened before gives its decoders back before its contexts go.
  m_state->closeAllDecoders();
  if (!m_state->openInput(bytes.c_str())) return -1;

  AVFormatContext* format = m_state->m_input->Format();
  // Has FFmpeg work out missing presentation times; set before probing so that packets read there
  // are covered too.
  format->flags |= AVFMT_FLAG_GENPTS;
  int result;
  {
    ZeCodecLibLock lock;
    result = m_state->m_input->FindStreamInfo();
  }
  if (result < 0) {
    LogMessage(ZE_LOG_ERROR, "failed to find stream info, Error: %d", result);
    return 4;
  }
  // Probing may have read to the end of a short file; reading starts afresh.
  if (format->pb) format->pb->eof_reached = 0;

  // Without this reset, a second opening would add to the old counts and take a stale index for a
  // choice already made.
  for (ZeDecoderKindState& chosen : m_state->m_kinds) {
    chosen.fileIndex = -1;
    chosen.count = 0;
    chosen.codec = nullptr;
  }
  m_state->m_unknownStreamCount = 0;
  av_dump_format(format, 0, bytes.c_str(), 0);
  m_state->chooseStreamsBackwards();
  // Subtitles are not chosen at opening, so a file without usable video or audio ends in -1.
  return IsvalidateMediaFile() ? 0 : -1;
}

bool CZeDecoderState::openInput(const char* pathBytes) {
  int result = m_input->Open(pathBytes, m_titleChoice);
  if (result < 0) {
    if (!m_input->OpenError().empty())
      LogMessage(ZE_LOG_ERROR, "Cannot open the disc: %s.", m_input->OpenError().c_str());
    else
      logOpenError(result);
    return false;
  }
  return true;
}

// Walks from the last stream to the first and keeps, for video and audio, the first whose decoder
// opens. With video 0 and audio 1 and 2, stream 2 is tried first: if it opens, 1 is discarded; if
// not, 2 is discarded and 1 gets its turn.
void CZeDecoderState::chooseStreamsBackwards() {
  for (int f = m_input->StreamCount() - 1; f >= 0; --f) {
    int type = m_input->Stream(f)->codecpar->codec_type;
    ZeStreamKind kind = ZeStreamKindOf(type);
    if (kind == ZE_STREAM_KIND_COUNT) {
      ++m_unknownStreamCount;
      LogMessage(ZE_LOG_INFO, "Unknown stream type: %d", type);
      setDiscardAll(f, true);
      continue;
    }
    ZeDecoderKindState& chosen = m_kinds[kind];
    // Counts every stream of the kind, including those whose decoder fails to open.
    ++chosen.count;
    // Subtitles start unchosen, and their packets are still read.
    if (kind == ZE_STREAM_KIND_SUBTITLE) continue;
    if (chosen.fileIndex < 0 && openKindDecoder(kind, m_input->Context(f)))
      chosen.fileIndex = f;
    else
      setDiscardAll(f, true);
  }
}

// The demuxer drops the packets of a discarded stream, so a stream chosen later must be set back
// to the default.
void CZeDecoderState::setDiscardAll(int fileIndex, bool discardAll) {
  AVStream* stream = m_input->Stream(fileIndex);
  if (stream) stream->discard = discardAll ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
}

// Here kind is an FFmpeg media type, not a ZeStreamKind. In a file of video, audio, audio, the
// audio number 1 is file index 2; a number out of range gives -1.
int CZeDecoder::ConvertStreamIndexToFileIndex(int n, int kind) {
  int seen = 0;
  for (int f = 0; f < m_state->m_input->StreamCount(); ++f) {
    if (m_state->m_input->Stream(f)->codecpar->codec_type != kind) continue;
    if (seen == n) return f;
    ++seen;
  }
  return -1;
}

// The inverse: counts streams of the kind up to and including f, then subtracts one, so f should
// itself be of that kind. In video, audio, audio, file index 2 gives 1.
int CZeDecoder::ConvertFileIndexToStreamIndex(int f, int kind) {
  if (f < 0 || f >= m_state->m_input->StreamCount()) return -1;
  int seen = 0;
  for (int i = 0; i <= f; ++i)
    if (m_state->m_input->Stream(i)->codecpar->codec_type == kind) ++seen;
  return seen - 1;
}

AVCodecContext* CZeDecoder::GetStreamCodecContext(int f, void* /*streamData*/) {
  return m_state->m_input->Context(f);
}

// Asks through the owner so that a subclass's replacement of the method is honoured.
AVCodecContext* CZeDecoderState::chosenContext(ZeStreamKind kind) {
  return m_owner.GetStreamCodecContext(m_kinds[kind].fileIndex, reinterpret_cast<void*>(-1));
}

// In ticks of the stream's own time base, not in 100 ns units.
long long CZeDecoder::GetStreamStartTime(int f) {
  AVStream* stream = m_state->m_input->Stream(f);
  return stream ? stream->start_time : ZE_NOPTS_VALUE;
}

int CZeDecoder::GetVideoStreamCount() { return m_state->m_kinds[ZE_STREAM_KIND_VIDEO].count; }
int CZeDecoder::GetAudioStreamCount() { return m_state->m_kinds[ZE_STREAM_KIND_AUDIO].count; }
int CZeDecoder::GetSubtitleStreamCount() { return m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE].count; }
int CZeDecoder::GetUnknownStreamCount() { return m_state->m_unknownStreamCount; }

int CZeDecoder::GetVideoStreamFileIndex() {
  return m_state->m_kinds[ZE_STREAM_KIND_VIDEO].fileIndex;
}
int CZeDecoder::GetAudioStreamFileIndex() {
  return m_state->m_kinds[ZE_STREAM_KIND_AUDIO].fileIndex;
}
int CZeDecoder::GetSubtitleStreamFileIndex() {
  return m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE].fileIndex;
}

// With no stream chosen, the index -1 passes through the conversion unchanged; the audio and
// subtitle versions do the same.
int CZeDecoder::GetVideoStreamIndex() {
  return ConvertFileIndexToStreamIndex(GetVideoStreamFileIndex(), AVMEDIA_TYPE_VIDEO);
}
int CZeDecoder::GetAudioStreamIndex() {
  return ConvertFileIndexToStreamIndex(GetAudioStreamFileIndex(), AVMEDIA_TYPE_AUDIO);
}
int CZeDecoder::GetSubtitleStreamIndex() {
  return ConvertFileIndexToStreamIndex(GetSubtitleStreamFileIndex(), AVMEDIA_TYPE_SUBTITLE);
}

bool CZeDecoder::VideoStreamValidate() { return GetVideoStreamFileIndex() >= 0; }
bool CZeDecoder::AudioStreamValidate() { return GetAudioStreamFileIndex() >= 0; }
bool CZeDecoder::SubtitleStreamValidate() { return GetSubtitleStreamFileIndex() >= 0; }
bool CZeDecoder::IsvalidateMediaFile() {
  return VideoStreamValidate() || AudioStreamValidate() || SubtitleStreamValidate();
}


// Takes the library lock once around all kinds, so callers need not hold it.
void CZeDecoderState::closeAllDecoders() {
  ZeCodecLibLock lock;
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k) closeStreamDecoder(static_cast<ZeStreamKind>(k));
}

// Moves only the reading position. SeekMediaFile calls it under the packet lock and, on success,
// empties the queues and files the flush packets.
bool CZeDecoder::Seek(long long t) {
  AVFormatContext* format = m_state->m_input->Format();
  if (!format) return false;
  // The file's start is its first packet, wherever the times begin.
  if (t <= 0 && m_state->m_input->RewindUnindexed()) return true;
  // Decoded times count from the time origin; the file's own from its zero.
  long long origin = m_state->timeOrigin();
  // With t at 50,000,000 (5 s) and an origin of 14,000,000, the file is asked for 6,400,000
  // microseconds. With an unknown origin, t is used as it is.
  if (origin != ZE_NOPTS_VALUE) t += origin;
  // Microseconds, FFmpeg's default-stream time unit. The key frame at or
  // before t: the host decodes forward to t from there, and inside the last
  // group of pictures there is no key frame after t to land on.
  return m_state->m_input->SeekTo(t / 10, AVSEEK_FLAG_FRAME | AVSEEK_FLAG_BACKWARD) >= 0;
}
