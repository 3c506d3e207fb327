/*
 * Plays a DPG file as one FFmpeg input although its video and audio lie in separate sections.
 * Opening checks the header against the file size and opens a byte stream for each section
 * present; the main demuxer then reads the video, and a second one the audio. Packets are merged
 * by time through one waiting packet per section, with video times made from a running picture
 * count. A seek must therefore reset that count, the waiting packets and the end flags together.
 * Without video, the audio section becomes the main input and calls go straight to its demuxer.
 */
#include "input/dpg_input.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>

namespace {

// Little-endian: the bytes 10 02 00 00 (hex) give 0x210, which is 528. Each byte is widened to
// unsigned first, as shifting a high p[3] by 24 in int would run into the sign bit.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool inside(uint64_t offset, uint64_t size, uint64_t fileSize) { return offset + size <= fileSize; }

// The header's rate field counts 1/256 pictures per second.
constexpr int kRateUnits = 256;

}  // namespace

// Only a regular file is looked into: bytes read from a pipe or a device
// would be gone for the demuxer.
bool CZeDpgInput::IsDpgFile(const char* path) {
  struct stat st;
  // The type is checked before fopen, which on a named pipe could block until a writer appears.
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char magic[4] = {};
  size_t got = fread(magic, 1, sizeof(magic), f);
  fclose(f);
  return got == sizeof(magic) && memcmp(magic, "DPG", 3) == 0 && magic[3] >= '0' && magic[3] <= '4';
}

std::unique_ptr<CZeDpgInput> CZeDpgInput::Open(const std::string& path, std::string* error) {
  std::unique_ptr<CZeDpgInput> input(new CZeDpgInput());
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !ReadDpgHeader(path, input->m_header)) {
    *error = "its DPG header cannot be read";
    return nullptr;
  }
  const DpgHeader& h = input->m_header;
  input->m_fileSize = st.st_size;
  // The rate must be set before the first hasVideo(), which also tests it. 24 pictures per second
  // become 6144/256; the limit keeps a huge rate within int for the cast.
  input->m_rate = {static_cast<int>(std::min<double>(h.framesPerSecond * kRateUnits, INT_MAX)), kRateUnits};
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (!inside(h.audioOffset, h.audioSize, size) || !inside(h.videoOffset, h.videoSize, size) ||
      (!input->hasVideo() && !input->hasAudio())) {
    *error = "its DPG header places its sections outside the file (a truncated or damaged DPG)";
    return nullptr;
  }
  if (input->hasVideo()) input->m_videoSection = CZeFileSection::Open(path, h.videoOffset, h.videoSize);
  if (input->hasAudio()) input->m_audioSection = CZeFileSection::Open(path, h.audioOffset, h.audioSize);
  if ((input->hasVideo() && !input->m_videoSection) || (input->hasAudio() && !input->m_audioSection)) {
    *error = "its DPG sections cannot be read";
    return nullptr;
  }
  // A table that cannot be read is no error: m_table stays empty and each seek starts from the
  // beginning of the video.
  input->readTable(path);
  return input;
}

// Entries that point outside the video or go back in count are left out:
// a seek then starts from an earlier header.
void CZeDpgInput::readTable(const std::string& path) {
  if (!hasVideo() || m_header.tableSize < 8) return;
  std::unique_ptr<CZeFileSection> table = CZeFileSection::Open(path, m_header.tableOffset, m_header.tableSize);
  if (!table) return;
  std::vector<uint8_t> bytes(m_header.tableSize);
  if (table->Read(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) return;
  // An entry is 8 bytes, the picture's number and then its file offset. A tail shorter than that
  // is ignored, so 20 bytes give at most two entries.
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    TableEntry e{le32(&bytes[at]), le32(&bytes[at + 4])};
    bool inVideo = e.offset >= m_header.videoOffset && e.offset < m_header.videoOffset + m_header.videoSize;
    // Keeping the counts in ascending order lets Seek take the last entry that fits as the nearest
    // one. Equal counts are kept, and the later of them wins.
    if (inVideo && (m_table.empty() || e.picture >= m_table.back().picture)) m_table.push_back(e);
  }
}

int CZeDpgInput::OpenFormat(ZeInputContextPtr& format, const char* url) {
  bool video = hasVideo();
  IZeByteSource* source = video ? static_cast<IZeByteSource*>(m_videoSection.get()) : m_audioSection.get();
  ZeIoContextPtr& io = video ? m_videoIo : m_audioIo;
  // The byte stream is stored in a member because the demuxer goes on reading through it after
  // this call.
  io = ZeMakeSourceIo(source);
  return ZeOpenSourceFormat(format, io.get(), url, video ? "mpegvideo" : audioDemuxer());
}

void CZeDpgInput::describeVideo(AVStream* video) const {
  video->avg_frame_rate = m_rate;
  video->r_frame_rate = m_rate;
  video->nb_frames = m_header.frames;
  video->start_time = 0;
  // 240 pictures at 6144/256 last 10 seconds, which is 900000 in a time base of 1/90000.
  video->duration = av_rescale_q(m_header.frames, av_inv_q(m_rate), video->time_base);
}

int CZeDpgInput::openAudio(const char* url) {
  m_audioIo = ZeMakeSourceIo(m_audioSection.get());
  int result = ZeOpenSourceFormat(m_audio, m_audioIo.get(), url, audioDemuxer());
  if (result < 0) return result;
  result = avformat_find_stream_info(m_audio.get(), nullptr);
  if (result >= 0 && m_audio->nb_streams < 1) result = AVERROR_INVALIDDATA;
  return result;
}

// Without video, OpenFormat has already opened the audio as the main input, so there is nothing to
// add.
int CZeDpgInput::AddAudioStream(AVFormatContext* format) {
  if (!hasVideo()) return 0;
  if (format->nb_streams > 0) describeVideo(format->streams[0]);
  int64_t videoLength = av_rescale_q(m_header.frames, av_inv_q(m_rate), AV_TIME_BASE_Q);
  format->duration = videoLength;
  if (!hasAudio()) return 0;
  int result = openAudio(format->url);
  if (result < 0) return result;
  const AVStream* source = m_audio->streams[0];
  AVStream* audio = avformat_new_stream(format, nullptr);
  if (!audio) return AVERROR(ENOMEM);
  result = avcodec_parameters_copy(audio->codecpar, source->codecpar);
  if (result < 0) return result;
  // With the same time base as the source stream, audio packets need only their stream index
  // changed when they are passed on.
  audio->time_base = source->time_base;
  audio->start_time = source->start_time;
  audio->duration = source->duration;
  m_audioStream = audio->index;
  // The longer section gives the length. An unknown audio duration is AV_NOPTS_VALUE, a negative
  // number, and so never replaces the video's.
  if (m_audio->duration > videoLength) format->duration = m_audio->duration;
  return 0;
}

double CZeDpgInput::pendingSeconds(bool video) const {
  // fillPending has already counted the waiting packet, hence the minus one: with m_pictures at 49
  // and a rate of 6144/256, the packet is picture 48, at 2 seconds.
  if (video) return static_cast<double>(m_pictures - 1) * m_rate.den / m_rate.num;
  AVRational tb = m_audio->streams[0]->time_base;
  // A packet without a time counts as 0, so it goes out ahead of any video after the first picture
  // instead of holding up the audio.
  return m_nextAudio->pts == AV_NOPTS_VALUE ? 0 : m_nextAudio->pts * av_q2d(tb);
}

// Reads ahead one packet of each section that has none waiting.
int CZeDpgInput::fillPending(AVFormatContext* format) {
  if (!m_nextVideo) m_nextVideo.reset(av_packet_alloc());
  if (!m_nextAudio) m_nextAudio.reset(av_packet_alloc());
  if (!m_nextVideo || !m_nextAudio) return AVERROR(ENOMEM);
  // Null data marks an empty slot. The packet objects are allocated once and reused.
  if (!m_videoEnded && !m_nextVideo->data) {
    AVStream* stream = format->streams[0];
    if (av_read_frame(format, m_nextVideo.get()) < 0) {
      m_videoEnded = true;
    } else {
      int64_t frame = av_rescale_q(1, av_inv_q(m_rate), stream->time_base);
      // The demuxer's own times are replaced by the picture count, which Seek sets to the picture
      // it lands on.
      m_nextVideo->pts = m_nextVideo->dts = av_rescale_q(m_pictures++, av_inv_q(m_rate), stream->time_base);
      m_nextVideo->duration = frame;
    }
  }
  if (m_audio && !m_audioEnded && !m_nextAudio->data) {
    if (av_read_frame(m_audio.get(), m_nextAudio.get()) < 0)
      m_audioEnded = true;
    else
      m_nextAudio->stream_index = m_audioStream;
  }
  return 0;
}

int CZeDpgInput::ReadPacket(AVFormatContext* format, AVPacket* p) {
  if (!hasVideo()) return av_read_frame(format, p);
  int result = fillPending(format);
  if (result < 0) return result;
  bool video = m_nextVideo->data != nullptr, audio = m_nextAudio->data != nullptr;
  if (!video && !audio) return AVERROR_EOF;
  // On equal times the video goes first; when one section has ended, the other is passed on alone.
  bool takeVideo = video && (!audio || pendingSeconds(true) <= pendingSeconds(false));
  // Moving the reference leaves the waiting packet blank, which is how the next fillPending knows
  // to refill that slot.
  av_packet_move_ref(p, takeVideo ? m_nextVideo.get() : m_nextAudio.get());
  return 0;
}

int CZeDpgInput::Seek(AVFormatContext* format, int64_t microseconds) {
  if (!hasVideo()) return av_seek_frame(format, -1, microseconds, AVSEEK_FLAG_BACKWARD);
  int64_t target = av_rescale_q(microseconds, AV_TIME_BASE_Q, av_inv_q(m_rate));
  TableEntry entry{0, m_header.videoOffset};
  // At 24 pictures per second, 5 seconds is picture 120; with entries for 0, 60, 110 and 130, the
  // one for 110 is taken. If none fits, the start of the video stands.
  for (const TableEntry& e : m_table)
    if (e.picture <= target) entry = e;
  // Table offsets count from the start of the file, but the demuxer sees only the section, so the
  // section's offset is taken off.
  int result = av_seek_frame(format, -1, entry.offset - m_header.videoOffset, AVSEEK_FLAG_BYTE);
  if (result < 0) return result;
  m_pictures = entry.picture;
  if (m_nextVideo) av_packet_unref(m_nextVideo.get());
  m_videoEnded = false;
  if (m_audio) {
    // The audio goes to the time of the picture found, not the time asked for, so that both
    // sections resume together: picture 110 at 24 per second is about 4.58 seconds.
    int64_t at = av_rescale_q(entry.picture, av_inv_q(m_rate), AV_TIME_BASE_Q);
    av_seek_frame(m_audio.get(), -1, at, AVSEEK_FLAG_BACKWARD);
    if (m_nextAudio) av_packet_unref(m_nextAudio.get());
    m_audioEnded = false;
  }
  return 0;
}
