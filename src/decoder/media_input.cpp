/*
 * Opens one input in one of three ways, as a plain file through FFmpeg, as a DVD title or as a DPG
 * file's sections, and serves packets, seeks and codec contexts from it. Open fills m_format and
 * FindStreamInfo then builds m_entries; until that has succeeded StreamCount() is 0, so lookups by
 * index answer null or an empty name. At most one of m_dvd and m_dpg is set, and a set m_dpg takes
 * over reading, seeking and the size.
 */
#include "decoder/media_input.h"

#include <new>

#include "input/dpg_input.h"
#include "input/dvd_input.h"

namespace {

// CodecName returns a reference, so a bad index needs a string that outlives the call.
const std::string kNoName;

}  // namespace

CZeMediaInput::CZeMediaInput() = default;

// Members are destroyed in reverse order of declaration, which would take m_dvd and m_dpg before
// the m_format that reads through them. Close frees them the other way round.
CZeMediaInput::~CZeMediaInput() { Close(); }

int CZeMediaInput::Open(const char* utf8Path, const ZeTitleChoice& choice) {
  Close();
  m_openError.clear();
  if (CZeDpgInput::IsDpgFile(utf8Path)) {
    m_dpg = CZeDpgInput::Open(utf8Path, &m_openError);
    return openThrough(m_dpg, utf8Path, "its video section holds no MPEG-1 video");
  }
  if (!utf8Path || !ZeIsDiscPath(utf8Path)) return openFile(utf8Path);
  m_dvd = CZeDvdInput::Open(utf8Path, choice, &m_openError);
  return openThrough(m_dvd, utf8Path, "the title holds no MPEG program stream");
}

// FFmpeg frees the context and clears the pointer when opening fails.
int CZeMediaInput::openFile(const char* utf8Path) {
  AVFormatContext* opening = nullptr;
  int result = avformat_open_input(&opening, utf8Path, nullptr, nullptr);
  m_format.reset(opening);
  return result;
}

template <typename Input>
int CZeMediaInput::openThrough(std::unique_ptr<Input>& input, const char* url, const char* unreadable) {
  // Without an input its own Open has failed, and m_openError stays as that call left it;
  // unreadable replaces it only when OpenFormat fails.
  if (!input) return AVERROR_INVALIDDATA;
  int result = input->OpenFormat(m_format, url);
  if (result < 0) {
    m_openError = unreadable;
    input.reset();
  }
  return result;
}

int CZeMediaInput::ReadFrame(AVPacket* p) {
  if (!m_format) return AVERROR_EOF;
  return m_dpg ? m_dpg->ReadPacket(m_format.get(), p) : av_read_frame(m_format.get(), p);
}

int CZeMediaInput::SeekTo(int64_t microseconds, int flags) {
  if (!m_format) return AVERROR(EINVAL);
  // Stream index -1 makes FFmpeg take the time in AV_TIME_BASE units, which are microseconds, so
  // nothing is rescaled. The flags do not reach a DPG input.
  return m_dpg ? m_dpg->Seek(m_format.get(), microseconds)
               : av_seek_frame(m_format.get(), -1, microseconds, flags);
}

// Such formats search for a time by the packets' decode times, and the
// first pictures decode before the earliest time any stream shows: a
// search for the start lands past the first key picture, and with it every
// picture up to the next one is lost.
bool CZeMediaInput::RewindUnindexed() {
  if (!m_format || m_dpg || !(m_format->iformat->flags & AVFMT_TS_DISCONT)) return false;
  // The byte flag makes 0 a file position instead of a time, so timestamps play no part.
  return av_seek_frame(m_format.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0;
}

int64_t CZeMediaInput::ByteSize() const {
  if (m_dpg) return m_dpg->FileSize();
  if (!m_format || !m_format->pb) return 0;
  // avio_size answers a negative error when the size cannot be known, as for a pipe; that becomes
  // 0.
  int64_t size = avio_size(m_format->pb);
  return size > 0 ? size : 0;
}

int CZeMediaInput::DiscTitle() const { return m_dvd ? m_dvd->TitleIndex() : 0; }

const std::string* CZeMediaInput::TrackName(int fileIndex) const {
  AVStream* stream = Stream(fileIndex);
  return m_dvd && stream ? m_dvd->TrackName(stream) : nullptr;
}

// Needs an open m_format. The DPG audio stream is added before m_entries is sized from nb_streams,
// so that it gets an entry and a context too.
int CZeMediaInput::FindStreamInfo() {
  int result = avformat_find_stream_info(m_format.get(), nullptr);
  if (result < 0) return result;
  if (m_dvd) m_dvd->DescribeStreams(m_format.get());
  if (m_dpg) {
    int added = m_dpg->AddAudioStream(m_format.get());
    if (added < 0) return added;
  }
  // With the old entries gone first, a failed resize leaves StreamCount() at 0, not at an earlier
  // call's count.
  freeContexts();
  try {
    m_entries.resize(m_format->nb_streams);
  } catch (const std::bad_alloc&) {
    return AVERROR(ENOMEM);
  }
  for (int i = 0; i < StreamCount(); ++i) RenewContext(i);
  return result;
}

void CZeMediaInput::Close() {
  freeContexts();
  m_format.reset();
  m_dvd.reset();
  m_dpg.reset();
}

int CZeMediaInput::StreamCount() const { return static_cast<int>(m_entries.size()); }

AVStream* CZeMediaInput::Stream(int fileIndex) const {
  // The bound is the number of entries, not nb_streams: a stream that FFmpeg adds while reading
  // stays out of reach until FindStreamInfo runs again.
  if (fileIndex < 0 || fileIndex >= StreamCount()) return nullptr;
  return m_format->streams[fileIndex];
}

AVCodecContext* CZeMediaInput::Context(int fileIndex) const {
  if (fileIndex < 0 || fileIndex >= StreamCount()) return nullptr;
  return m_entries[fileIndex].context.get();
}

int CZeMediaInput::IndexOfContext(const AVCodecContext* c) const {
  if (!c) return -1;
  for (int i = 0; i < StreamCount(); ++i)
    if (m_entries[i].context.get() == c) return i;
  return -1;
}

ZeLockedCodecContextPtr CZeMediaInput::makeContext(int fileIndex) const {
  const AVStream* stream = m_format->streams[fileIndex];
  ZeLockedCodecContextPtr c(avcodec_alloc_context3(nullptr));
  if (!c) return nullptr;
  if (avcodec_parameters_to_context(c.get(), stream->codecpar) < 0) return nullptr;
  // The codec parameters carry no time base, so the decoder is told separately what unit the
  // packets' timestamps are in.
  c->pkt_timebase = stream->time_base;
  return c;
}

void CZeMediaInput::RenewContext(int fileIndex) {
  if (fileIndex < 0 || fileIndex >= StreamCount()) return;
  StreamEntry& entry = m_entries[fileIndex];
  // The old context goes before the fresh one is made.
  entry.context.reset();
  // This is null when allocation or the copy of the parameters fails, while the name below is set
  // regardless, so callers must check Context().
  entry.context = makeContext(fileIndex);
  SetCodecName(fileIndex, avcodec_get_name(m_format->streams[fileIndex]->codecpar->codec_id));
}

const std::string& CZeMediaInput::CodecName(int fileIndex) const {
  if (fileIndex < 0 || fileIndex >= StreamCount()) return kNoName;
  return m_entries[fileIndex].codecName;
}

void CZeMediaInput::SetCodecName(int fileIndex, const char* name) {
  if (fileIndex < 0 || fileIndex >= StreamCount()) return;
  try {
    m_entries[fileIndex].codecName = name ? name : "";
  } catch (const std::bad_alloc&) {
    // Out of memory costs only the name; clear() allocates nothing.
    m_entries[fileIndex].codecName.clear();
  }
}

void CZeMediaInput::freeContexts() {
  m_entries.clear();
}
