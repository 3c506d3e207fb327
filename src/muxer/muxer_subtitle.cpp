// writeSubpFrame: bitmap subtitles to the DVD, DVB and XSUB encoders (text
// goes its own way, muxer_text_subtitle.cpp).
#include "muxer/muxer_state.h"


namespace {

const AVRational kMilliseconds = {1, 1000};

// The record's display start moves into its presentation time, so the
// encoders see a subtitle that shows from its own time on.
void moveDisplayStartIntoTime(AVSubtitle* subtitle) {
  if (subtitle->pts != AV_NOPTS_VALUE)
    subtitle->pts += av_rescale_q(subtitle->start_display_time, kMilliseconds, AV_TIME_BASE_Q);
  subtitle->end_display_time -= subtitle->start_display_time;
  subtitle->start_display_time = 0;
}

}  // namespace

int CZeMuxerState::writeSubtitle(AVSubtitle* record) {
  ZeMuxStream* stream = m_setups[ZE_MUX_STREAM_SUBTITLE].stream;
  if (!stream || !m_muxerOK || m_finished || !record) return 0;
  AVCodecContext* encoder = stream->encoder.get();
  if (ZeIsTextSubtitleEncoder(encoder->codec_id)) return writeTextSubtitle(*record);
  // DVB subtitles stay on screen until the next page: a second, empty page
  // at the display end takes them off.
  const bool clearPage = encoder->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  for (int pass = 0; pass < (clearPage ? 2 : 1); ++pass) {
    moveDisplayStartIntoTime(record);
    if (!m_subtitleCopy.assign(*record)) return 0;
    AVSubtitle* copy = m_subtitleCopy.get();
    if (pass == 1) copy->num_rects = 0;
    int size = avcodec_encode_subtitle(encoder, m_subpOutBuffer.get(), 1048576, copy);
    if (size < 0) {
      LogMessage(ZE_LOG_ERROR, "Failed to encode Subtitle.");
      return 0;
    }
    AVPacket* packet = m_subpPacket.get();
    av_packet_unref(packet);
    packet->data = m_subpOutBuffer.get();
    packet->size = size;
    packet->stream_index = stream->index;
    if (record->pts != AV_NOPTS_VALUE) {
      int64_t shown = pass == 0 ? 0 : av_rescale_q(record->end_display_time, kMilliseconds,
                                                   AV_TIME_BASE_Q);
      packet->pts = av_rescale_q(record->pts + shown, AV_TIME_BASE_Q, stream->timeBase);
      packet->dts = packet->pts;
    }
    if (pass == 0 && !clearPage)
      packet->duration = av_rescale_q(record->end_display_time, kMilliseconds, stream->timeBase);
    int result = writeStreamPacket(*stream, packet);
    av_packet_unref(packet);
    if (result != 0) {
      LogMessage(ZE_LOG_ERROR, "Failed to write subp frame.");
      return 0;
    }
  }
  return 1;
}
