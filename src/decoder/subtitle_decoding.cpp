// Subtitle packets into subtitle frames: FFmpeg's decoders or the built-in
// plain-text one, timed from the packet, bitmap palettes made ready to blend,
// text given as ASS events with the stream's styles.
#include <duvizeziru/decoder/decoder.h>

#include <string.h>

#include <new>

#include <duvizeziru/codecs/text_codec.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/core/time_units.h>

#include "decoder/builtin_routes.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"
#include "decoder/packet_loop.h"
#include "decoder/subtitle_palette.h"
#include "subtitles/ass_event_text.h"
#include "subtitles/subtitle_styles.h"

namespace {

const ZeStreamKind kSubtitle = ZE_STREAM_KIND_SUBTITLE;
const int kStop = 2;
// What ReadPacket returns for a packet of a stream no kind chose.
const int kUnchosenPacket = 3;
const int kPacketWaitMs = 2000;

bool isPlainText(const AVCodecContext* c) {
  return ZeFindBuiltinRoute(kSubtitle, c->codec_id) != nullptr;
}

bool hasTextRect(const AVSubtitle* subtitle) {
  for (unsigned i = 0; subtitle->rects && i < subtitle->num_rects; ++i) {
    const AVSubtitleRect* rect = subtitle->rects[i];
    if (rect && (rect->type == SUBTITLE_ASS || rect->type == SUBTITLE_TEXT)) return true;
  }
  return false;
}

}  // namespace

int CZeDecoder::DecodeSubtitleFrame(CZeSubtitleFrame* frame) {
  struct SubtitleHooks : ZePacketHooks<ZE_STREAM_KIND_SUBTITLE, kStop> {
    CZeDecoder& decoder;
    CZeSubtitleFrame* frame;
    ZePacketOutcome decode(AVPacket* p, bool& keep) {
      return ZePacketOutcomeOf(decoder.DecodeSubtitleFrame(frame, p, keep));
    }
    void join(AVPacket*) {}
    void flush() {
      CZeAutoLock lock(decoder.m_state->m_kinds[kSubtitle].codecLock);
      decoder.flushSubpContext();
    }
    ZeReadResult readMore() {
      CZeDecoderState& state = *decoder.m_state;
      int read = decoder.ReadPacket();
      // A packet of no chosen stream leaves nobody else reading: read on.
      if (read == kSubtitle || read == kUnchosenPacket) return ZeReadResult::Queued;
      if (read < 0) return state.queuedOrEnded(kSubtitle);
      // Another kind's packet: the other threads read on and signal ours.
      state.m_packetArrivalEvent.Wait(kPacketWaitMs);
      state.m_packetArrivalEvent.Reset();
      return ZeReadResult::Queued;
    }
    ZePacketStep atEnd() { return ZePacketStep::Ended; }
  } hooks{{}, *this, frame};
  return ZeRunPacketLoop(*m_state, hooks);
}

int CZeDecoder::DecodeSubtitleFrame(CZeSubtitleFrame* frame, AVPacket* p, bool& remaining) {
  CZeAutoLock lock(m_state->m_kinds[kSubtitle].codecLock);
  remaining = false;
  if (m_state->isStalePacket(kSubtitle, p)) return 1;
  AVCodecContext* c = GetStreamCodecContext(p->stream_index, p->opaque);
  AVSubtitle* subtitle = frame->GetSubtitle();
  if (!c || !subtitle) return 1;
  // The frame may still hold the subtitle it carried last time.
  frame->ReleaseSubtitle();
  int got = 0;
  int r = m_state->decodeSubtitlePacket(c, frame, p, &got);
  if (r < 0) {
    LogMessage(ZE_LOG_ERROR, "Failed to Decoder Subtitle(%s).",
               ZeUtf16ToUtf8(m_state->m_filePath).c_str());
    return r;
  }
  if (r < p->size && r > 0) {
    remaining = true;
    generateRemainPacket(p, r);
  }
  if (!got) return 1;
  bool plain = isPlainText(c);
  bool colormapUsed = false;
  if (!plain) {
    int colormap[4] = {};
    colormapUsed = getSubtitleColormap(p, colormap);
    if (colormapUsed) getSubtitlePallete(subtitle, p->opaque, colormap);
  }
  m_state->stampSubtitle(subtitle, p);
  if (!plain && !colormapUsed) changeRGBPalToYUVPal(subtitle);
  m_state->describeTextSubtitle(c, frame, p);
  return 0;
}

// The built-in decoder's line becomes an ASS event of the default style
// (SubRip markup as override tags); every text frame gets its stream's
// styles, made when the stream's context first decodes.
void CZeDecoderState::describeTextSubtitle(AVCodecContext* c, CZeSubtitleFrame* frame,
                                           const AVPacket* p) {
  AVSubtitle* subtitle = frame->GetSubtitle();
  if (!hasTextRect(subtitle)) return;
  if (isPlainText(c) && subtitle->num_rects == 1 && !subtitle->rects[0]->ass && p->data) {
    const char* line = reinterpret_cast<const char*>(p->data);
    try {
      std::string event = ZeTextLineToAssEvent(line, strnlen(line, p->size), m_textReadOrder++,
                                               c->codec_id == AV_CODEC_ID_SUBRIP);
      subtitle->rects[0]->ass = av_strdup(event.c_str());
    } catch (const std::bad_alloc&) {
    }
  }
  if (m_subtitleStylesContext != c || m_subtitleStylesStream != p->stream_index ||
      !m_subtitleStyles) {
    m_subtitleStyles = ZeMakeSubtitleStyles(m_input ? m_input->Format() : nullptr, c);
    m_subtitleStylesContext = c;
    m_subtitleStylesStream = p->stream_index;
  }
  frame->SetStyles(m_subtitleStyles);
}

int CZeDecoderState::decodeSubtitlePacket(AVCodecContext* c, CZeSubtitleFrame* frame, AVPacket* p,
                                     int* got) {
  AVSubtitle* subtitle = frame->GetSubtitle();
  if (isPlainText(c)) {
    if (!c->opaque) return -1;
    return ZeDecodeTextCodec(c, subtitle, got, p);
  }
  if (!avcodec_is_open(c)) return -1;
  int r = avcodec_decode_subtitle2(c, subtitle, got, p);
  // FFmpeg reports whole packets as consumed by their size or by 0.
  return r == 0 && *got ? p->size : r;
}

void CZeDecoderState::stampSubtitle(AVSubtitle* subtitle, const AVPacket* p) {
  if (p->pts == AV_NOPTS_VALUE) {
    LogMessage(ZE_LOG_ERROR, "Error SPU PTS.");
    return;
  }
  // A subtitle record counts in FFmpeg's microseconds.
  subtitle->pts =
      ZeFromTimeUnits(sinceTimeOrigin(kSubtitle, p->pts), 1, AV_TIME_BASE, ZeRounding::TowardZero);
  // The packet's duration is the display duration the demuxer read; without
  // one the times the decoder read from the subtitle itself stand (a DVD
  // subpicture's start and stop commands). An end the decoder does not know
  // is left equal to the start, for the frame's default duration.
  if (p->duration > 0) {
    subtitle->start_display_time = 0;
    double milliseconds = m_owner.GetSubtitleTimebase() * p->duration * 1000.0;
    subtitle->end_display_time = static_cast<uint32_t>(static_cast<long long>(milliseconds));
  } else if (subtitle->end_display_time == UINT32_MAX ||
             subtitle->end_display_time < subtitle->start_display_time) {
    subtitle->end_display_time = subtitle->start_display_time;
  }
}

// FFmpeg's decoder has already built each rectangle's palette from the
// colour map and the stream's own palette (the track header's, or its
// default): it only has to be brought to the AYUV the blending works in.
void CZeDecoder::getSubtitlePallete(AVSubtitle* subtitle, void*, int*) { changeRGBPalToYUVPal(subtitle); }

bool CZeDecoder::getSubtitleColormap(const AVPacket* packet, int* colormap) {
  return packet && ZeFindSpuColormap(packet->data, packet->size, colormap);
}

void CZeDecoder::changeRGBPalToYUVPal(AVSubtitle* subtitle) { ZeConvertPalettesToAyuv(subtitle); }

void CZeDecoder::flushSubpContext() {
  AVCodecContext* c = m_state->chosenContext(kSubtitle);
  if (c && !isPlainText(c) && avcodec_is_open(c)) avcodec_flush_buffers(c);
  m_state->m_subtitleFrameQueue.ResetResourceCountWithLock();
}
