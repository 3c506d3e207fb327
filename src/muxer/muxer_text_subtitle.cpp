// Text subtitle streams: ASS events into the ASS, SubRip and mov_text
// encoders, one packet per event (in MP4 one per stretch of the events shown
// together), timed from the event's display start for its display length.
#include <string.h>

#include <algorithm>

#include "muxer/muxer_state.h"
#include "subtitles/subtitle_styles.h"

bool CZeMuxerState::isTextSubtitleStream() const {
  const AVCodecContext* subtitle = encoder(ZE_MUX_STREAM_SUBTITLE);
  return subtitle && ZeIsTextSubtitleEncoder(subtitle->codec_id);
}

namespace {

// What the SubRip encoder needs to open, without styles: with them it would
// write the default style's font into every line, where a SubRip track
// keeps only its own markup.
const std::string kUnstyledHeader = "[Script Info]\nScriptType: v4.00+\n";

}  // namespace

// The encoders read the styles at opening: the ASS one stores them as the
// track's private data, mov_text takes its default style from them.
bool CZeMuxerState::setTextSubtitleHeader(AVCodecContext* encoder) {
  if (!ZeIsTextSubtitleEncoder(encoder->codec_id)) return true;
  const std::string& header = encoder->codec_id == AV_CODEC_ID_SUBRIP ? kUnstyledHeader
                              : m_subtitleHeader.empty()              ? ZeDefaultAssHeader()
                                                                      : m_subtitleHeader;
  av_freep(&encoder->subtitle_header);
  encoder->subtitle_header = static_cast<uint8_t*>(av_malloc(header.size() + 1));
  if (!encoder->subtitle_header) return false;
  memcpy(encoder->subtitle_header, header.c_str(), header.size() + 1);
  encoder->subtitle_header_size = static_cast<int>(header.size());
  return true;
}

void CZeMuxerState::warnTextOnce(const char* message) {
  if (m_textWarned) return;
  m_textWarned = true;
  LogMessage(ZE_LOG_WARNING, "%s", message);
}

int CZeMuxerState::writeTextSubtitle(const AVSubtitle& record) {
  if (!ZeReadTextEvents(record, m_readText)) return 1;
  if (m_readText.start < m_lastTextStart) {
    warnTextOnce("Subtitle events out of time order were left out.");
    return 1;
  }
  m_lastTextStart = m_readText.start;
  const bool oneSampleAtATime = encoder(ZE_MUX_STREAM_SUBTITLE)->codec_id == AV_CODEC_ID_MOV_TEXT;
  if (!oneSampleAtATime) return writeTextGroup(m_readText) ? 1 : 0;
  bool written = writeShownTextUntil(m_readText.start);
  for (std::string& event : m_readText.events) m_shownText.push_back({m_readText.end, std::move(event)});
  return written ? 1 : 0;
}

bool CZeMuxerState::flushTextSubtitles() { return writeShownTextUntil(INT64_MAX); }

// MP4 shows one sample at a time, so each stretch between two changes gets
// a sample of its own with every event shown during it, each on a line of
// its own as a renderer would stack them: a line that overlaps a later one
// goes on showing beside it and after it.
bool CZeMuxerState::writeShownTextUntil(int64_t limit) {
  bool written = true;
  while (!m_shownText.empty() && m_shownFrom < limit) {
    int64_t next = limit;
    m_shownSample.events.clear();
    for (const ZeShownTextEvent& shown : m_shownText) {
      next = std::min(next, shown.end);
      if (!m_shownSample.events.empty()) m_shownSample.events.back() += "\\N";
      m_shownSample.events.push_back(shown.event);
    }
    m_shownSample.start = m_shownFrom;
    m_shownSample.end = next;
    written = writeTextGroup(m_shownSample) && written;
    m_shownFrom = next;
    m_shownText.erase(std::remove_if(m_shownText.begin(), m_shownText.end(),
                                     [next](const ZeShownTextEvent& shown) { return shown.end <= next; }),
                      m_shownText.end());
  }
  if (m_shownText.empty()) m_shownFrom = limit;
  return written;
}

bool CZeMuxerState::writeTextGroup(const ZeTextEventGroup& group) {
  ZeMuxStream* stream = m_setups[ZE_MUX_STREAM_SUBTITLE].stream;
  int size = ZeEncodeTextEvents(stream->encoder.get(), group, m_textOutBuffer);
  if (size <= 0) {
    warnTextOnce("Subtitle events the encoder cannot take (too long for the track) were left out.");
    return true;
  }
  AVPacket* packet = m_subpPacket.get();
  av_packet_unref(packet);
  packet->data = m_textOutBuffer.data();
  packet->size = size;
  packet->stream_index = stream->index;
  packet->pts = av_rescale_q(group.start, AV_TIME_BASE_Q, stream->timeBase);
  packet->dts = packet->pts;
  packet->duration = std::max<int64_t>(1, av_rescale_q(group.end - group.start, AV_TIME_BASE_Q,
                                                       stream->timeBase));
  int result = writeStreamPacket(*stream, packet);
  av_packet_unref(packet);
  if (result != 0) {
    LogMessage(ZE_LOG_ERROR, "Failed to write subp frame.");
    return false;
  }
  return true;
}
