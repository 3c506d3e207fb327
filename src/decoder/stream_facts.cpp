// What the container says of each stream beyond its codec: the default mark,
// and whether the stream delivers any packet at all.
#include <duvizeziru/decoder/decoder.h>

#include <string>
#include <vector>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>

#include "core/av_ptr.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"
#include "decoder/stream_kind.h"

namespace {

// How far into the file a stream is looked for: a stream with no packet in
// the first part of the file is taken as empty.
constexpr int64_t kScanBytes = 64LL << 20;

// Subtitle and data streams may start late in a film: only video and audio
// keep the scan going, so most files are read for a moment only.
bool awaited(const AVStream* stream) {
  AVMediaType type = stream->codecpar->codec_type;
  return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// File indexes of input's streams that deliver a packet with a payload within
// the scanned part of the file.
std::vector<bool> scanForPackets(const std::string& utf8Path, const ZeTitleChoice& choice) {
  CZeMediaInput scan;
  if (scan.Open(utf8Path.c_str(), choice) < 0) return {};
  int found;
  {
    ZeCodecLibLock lock;
    found = scan.FindStreamInfo();
  }
  if (found < 0) return {};
  std::vector<bool> seen(static_cast<size_t>(scan.StreamCount()), false);
  ZePacketPtr packet(av_packet_alloc());
  if (!packet) return {};
  size_t missing = 0;
  for (int f = 0; f < scan.StreamCount(); ++f) missing += awaited(scan.Stream(f));
  AVFormatContext* format = scan.Format();
  while (missing > 0 && scan.ReadFrame(packet.get()) >= 0) {
    size_t index = static_cast<size_t>(packet->stream_index);
    if (index < seen.size() && packet->size > 0 && !seen[index]) {
      seen[index] = true;
      missing -= awaited(scan.Stream(packet->stream_index));
    }
    av_packet_unref(packet.get());
    if (format->pb && avio_tell(format->pb) > kScanBytes) break;
  }
  return seen;
}

// Packets FFmpeg could not read the stream's parameters from (an audio track
// of 0 channels) carry nothing that decodes.
bool parametersKnown(const AVCodecParameters& p) {
  switch (p.codec_type) {
    case AVMEDIA_TYPE_AUDIO: return p.sample_rate > 0 && p.ch_layout.nb_channels > 0;
    case AVMEDIA_TYPE_VIDEO: return p.width > 0 && p.height > 0;
    default: return true;
  }
}

}  // namespace

bool CZeDecoder::IsStreamDefault(ZeStreamKind kind, int index) {
  if (!m_state->m_input || kind < 0 || kind >= ZE_STREAM_KIND_COUNT) return false;
  int f = ConvertStreamIndexToFileIndex(index, ZeGetStreamKindInfo(kind).mediaType);
  AVStream* stream = m_state->m_input->Stream(f);
  return stream && (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
}

bool CZeDecoder::StreamHasPackets(ZeStreamKind kind, int index) {
  if (!m_state->m_input || kind < 0 || kind >= ZE_STREAM_KIND_COUNT) return false;
  int fileIndex = ConvertStreamIndexToFileIndex(index, ZeGetStreamKindInfo(kind).mediaType);
  if (fileIndex < 0) return false;
  CZeDecoderState& state = *m_state;
  std::call_once(state.m_packetScanOnce, [&state] {
    state.m_streamsWithPackets = scanForPackets(ZeUtf16ToUtf8(state.m_filePath), state.m_titleChoice);
  });
  return static_cast<size_t>(fileIndex) < m_state->m_streamsWithPackets.size() &&
         m_state->m_streamsWithPackets[static_cast<size_t>(fileIndex)] &&
         parametersKnown(*m_state->m_input->Stream(fileIndex)->codecpar);
}
