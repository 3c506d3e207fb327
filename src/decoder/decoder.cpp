// Construction, opening, the choice of streams at opening and destruction.
#include <duvizeziru/decoder/decoder.h>

#include <string.h>

#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>

#include "core/log_sink.h"
#include "core/path_limit.h"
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

void logOpenError(int error) {
  char text[260] = {};
  if (av_strerror(error, text, sizeof(text)) == 0)
    CZeObject::LogMessage(ZE_LOG_ERROR, "Err Desci: %s, Err code: %d", text, error);
  else
    CZeObject::LogMessage(ZE_LOG_ERROR, "Unknown Err Desci, Err code: %d", error);
}

}  // namespace

CZeDecoder::CZeDecoder()
    : m_input(new CZeMediaInput()),
      m_packetPool(new CZePacketPool()),
      m_videoClock(new ZeVideoClock()),
      m_decodedPicture(av_frame_alloc()),
      m_decodedAudio(av_frame_alloc()) {
  m_flushPacket = m_packetPool->Acquire();
  if (m_flushPacket)
    m_flushPacket->data = reinterpret_cast<uint8_t*>(const_cast<char*>(kFlushData));
}

bool CZeDecoder::IsFlushPacket(const AVPacket* p) const {
  return p && p->data == reinterpret_cast<const uint8_t*>(kFlushData);
}

CZeDecoder::CZeDecoder(const ZeWChar* path) : CZeDecoder() { m_lastError = InitializeDecoder(path); }

CZeDecoder::~CZeDecoder() {
  ExitDecodeThread();
  {
    CZeAutoLock lock(m_packetLock);
    m_input->Close();
  }
  if (m_flushPacket) {
    // The payload is our constant text, not FFmpeg's: forget it before reuse.
    m_flushPacket->data = nullptr;
    m_packetPool->Release(m_flushPacket);
    m_flushPacket = nullptr;
  }
  ClearPacketQueue();
  for (AVPacket*& pending : m_pendingPackets) {
    ReleasePacket(pending);
    pending = nullptr;
  }
}

int CZeDecoder::InitializeDecoder(const ZeWChar* path) {
  std::string bytes = ZeUtf16ToPath(path);
  CZeLogSourceScope source(bytes.c_str());
  if (!ZePathFitsSystem(bytes)) {
    LogMessage(ZE_LOG_ERROR, "File path refused: %zu units, %zu bytes.", ZeWStrLen(path),
               bytes.size());
    return -1;
  }
  m_filePath = path;
  // A decoder opened before gives its decoders back before its contexts go.
  closeAllDecoders();
  if (!openInput(bytes.c_str())) return -1;

  AVFormatContext* format = m_input->Format();
  format->flags |= AVFMT_FLAG_GENPTS;
  int result;
  {
    ZeCodecLibLock lock;
    result = m_input->FindStreamInfo();
  }
  if (result < 0) {
    LogMessage(ZE_LOG_ERROR, "failed to find stream info, Error: %d", result);
    return 4;
  }
  // Probing may have read to the end of a short file; reading starts afresh.
  if (format->pb) format->pb->eof_reached = 0;

  for (ZeChosenStream& chosen : m_streams) {
    chosen.fileIndex = -1;
    chosen.count = 0;
    chosen.codec = nullptr;
  }
  m_unknownStreamCount = 0;
  av_dump_format(format, 0, bytes.c_str(), 0);
  chooseStreamsBackwards();
  return IsvalidateMediaFile() ? 0 : -1;
}

bool CZeDecoder::openInput(const char* pathBytes) {
  int result = m_input->Open(pathBytes);
  if (result < 0) {
    logOpenError(result);
    return false;
  }
  return true;
}

void CZeDecoder::chooseStreamsBackwards() {
  for (int f = m_input->StreamCount() - 1; f >= 0; --f) {
    int type = m_input->Stream(f)->codecpar->codec_type;
    ZeStreamKind kind = ZeStreamKindOf(type);
    if (kind == ZE_STREAM_KIND_COUNT) {
      ++m_unknownStreamCount;
      LogMessage(ZE_LOG_INFO, "Unknown stream type: %d", type);
      setDiscardAll(f, true);
      continue;
    }
    ZeChosenStream& chosen = m_streams[kind];
    ++chosen.count;
    // Subtitles start unchosen, and their packets are still read.
    if (kind == ZE_STREAM_KIND_SUBTITLE) continue;
    if (chosen.fileIndex < 0 && openKindDecoder(kind, m_input->Context(f)))
      chosen.fileIndex = f;
    else
      setDiscardAll(f, true);
  }
}

void CZeDecoder::setDiscardAll(int fileIndex, bool discardAll) {
  AVStream* stream = m_input->Stream(fileIndex);
  if (stream) stream->discard = discardAll ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
}

int CZeDecoder::ConvertStreamIndexToFileIndex(int n, int kind) {
  int seen = 0;
  for (int f = 0; f < m_input->StreamCount(); ++f) {
    if (m_input->Stream(f)->codecpar->codec_type != kind) continue;
    if (seen == n) return f;
    ++seen;
  }
  return -1;
}

int CZeDecoder::ConvertFileIndexToStreamIndex(int f, int kind) {
  if (f < 0 || f >= m_input->StreamCount()) return -1;
  int seen = 0;
  for (int i = 0; i <= f; ++i)
    if (m_input->Stream(i)->codecpar->codec_type == kind) ++seen;
  return seen - 1;
}

AVCodecContext* CZeDecoder::GetStreamCodecContext(int f, void* /*streamData*/) {
  return m_input->Context(f);
}

AVCodecContext* CZeDecoder::chosenContext(ZeStreamKind kind) {
  return GetStreamCodecContext(m_streams[kind].fileIndex, reinterpret_cast<void*>(-1));
}

long long CZeDecoder::GetStreamStartTime(int f) {
  AVStream* stream = m_input->Stream(f);
  return stream ? stream->start_time : ZE_NOPTS_VALUE;
}

int CZeDecoder::GetVideoStreamCount() { return m_streams[ZE_STREAM_KIND_VIDEO].count; }
int CZeDecoder::GetAudioStreamCount() { return m_streams[ZE_STREAM_KIND_AUDIO].count; }
int CZeDecoder::GetSubtitleStreamCount() { return m_streams[ZE_STREAM_KIND_SUBTITLE].count; }
int CZeDecoder::GetUnknownStreamCount() { return m_unknownStreamCount; }

int CZeDecoder::GetVideoStreamFileIndex() { return m_streams[ZE_STREAM_KIND_VIDEO].fileIndex; }
int CZeDecoder::GetAudioStreamFileIndex() { return m_streams[ZE_STREAM_KIND_AUDIO].fileIndex; }
int CZeDecoder::GetSubtitleStreamFileIndex() {
  return m_streams[ZE_STREAM_KIND_SUBTITLE].fileIndex;
}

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
bool CZeDecoder::IsDVD() { return false; }


void CZeDecoder::closeAllDecoders() {
  ZeCodecLibLock lock;
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k) closeStreamDecoder(static_cast<ZeStreamKind>(k));
}

bool CZeDecoder::Seek(long long t) {
  AVFormatContext* format = m_input->Format();
  if (!format) return false;
  // Decoded times count from the time origin; the file's own from its zero.
  long long origin = timeOrigin();
  if (origin != ZE_NOPTS_VALUE) t += origin;
  // Microseconds, FFmpeg's default-stream time unit. The key frame at or
  // before t: the host decodes forward to t from there, and inside the last
  // group of pictures there is no key frame after t to land on.
  return av_seek_frame(format, -1, t / 10,
                       AVSEEK_FLAG_FRAME | AVSEEK_FLAG_BACKWARD) >= 0;
}
