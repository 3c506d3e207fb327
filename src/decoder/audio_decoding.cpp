// Audio packets into frames of samples, with FFmpeg or the built-in AC-3 and
// DTS decoders, in the library's channel order, with their timestamps.
#include <duvizeziru/decoder/decoder.h>

#include <string.h>

#include <duvizeziru/codecs/a52_codec.h>
#include <duvizeziru/codecs/dts_codec.h>
#include <duvizeziru/core/text.h>

#include "core/legacy_ids.h"
#include "decoder/audio_channel_order.h"
#include "decoder/audio_clock.h"
#include "decoder/audio_frame_check.h"
#include "decoder/builtin_routes.h"
#include "decoder/decoder_state.h"
#include "decoder/ffmpeg_decode.h"
#include "decoder/media_input.h"
#include "decoder/packet_loop.h"

namespace {

const ZeStreamKind kAudio = ZE_STREAM_KIND_AUDIO;
// The inner call's result for a packet holding less than a whole frame.
const int kNotWhole = 2;

long long bytesPerSecondOf(const AVCodecContext* c) {
  return static_cast<long long>(av_get_bytes_per_sample(c->sample_fmt)) *
         c->ch_layout.nb_channels * c->sample_rate;
}

bool isMpegAudioSync(const uint8_t* data) { return data[0] == 0xFF && (data[1] & 0xE0) == 0xE0; }

}  // namespace

int CZeDecoder::DecodeAudioFrame(CZeAudioFrame* frame) {
  struct AudioHooks : ZePacketHooks<ZE_STREAM_KIND_AUDIO, 1> {
    CZeDecoder& decoder;
    CZeAudioFrame* frame;
    ZePacketOutcome decode(AVPacket* p, bool& keep) {
      int r = decoder.DecodeAudioFrame(frame, p, keep, false);
      return r == kNotWhole ? ZePacketOutcome{ZePacketStep::Incomplete} : ZePacketOutcomeOf(r);
    }
    void join(AVPacket* p) { decoder.m_state->joinPendingAudio(p); }
    void flush() {
      CZeAutoLock lock(decoder.m_state->m_kinds[kAudio].codecLock);
      decoder.m_state->restartAudioTiming();
      decoder.flushAudioContext();
    }
    ZeReadResult readMore() { return decoder.m_state->readUntilQueued(kKind); }
    ZePacketStep atEnd() { return decoder.m_state->audioAtEndOfFile(frame); }
  } hooks{{}, *this, frame};
  return ZeRunPacketLoop(*m_state, hooks);
}

// The pending packet's bytes go in front of q's: together they may make a
// whole frame. The joined bytes start with the pending packet's time.
void CZeDecoderState::joinPendingAudio(AVPacket* q) {
  AVPacket* pending = m_kinds[kAudio].pending;
  if (pending->stream_index == q->stream_index && pending->size > 0) {
    int own = q->size;
    if (av_grow_packet(q, pending->size) == 0) {
      memmove(q->data + pending->size, q->data, own);
      memcpy(q->data, pending->data, pending->size);
      if (pending->pts != AV_NOPTS_VALUE) q->pts = pending->pts;
      if (pending->dts != AV_NOPTS_VALUE) q->dts = pending->dts;
    }
  }
  dropPendingPacket(kAudio);
}

// The rest of a pending packet, then what FFmpeg's decoder still holds, one
// frame a call. A partial frame is dropped.
ZePacketStep CZeDecoderState::audioAtEndOfFile(CZeAudioFrame* frame) {
  if (AVPacket* pending = m_kinds[kAudio].pending) {
    bool keep = false;
    int r = m_kinds[kAudio].pendingReady ? m_owner.DecodeAudioFrame(frame, pending, keep, true) : 1;
    if (!(keep && r == 0)) dropPendingPacket(kAudio);
    if (r == 0) return ZePacketStep::Frame;
  }
  AVPacket* empty = AllocPacket();
  if (!empty) return ZePacketStep::Ended;
  empty->stream_index = m_kinds[kAudio].fileIndex;
  bool keep = false;
  int r = m_owner.DecodeAudioFrame(frame, empty, keep, true);
  ReleasePacket(empty);
  return r == 0 ? ZePacketStep::Frame : ZePacketStep::Ended;
}

int CZeDecoder::DecodeAudioFrame(CZeAudioFrame* frame, AVPacket* p, bool& keep, bool /*last*/) {
  CZeAutoLock lock(m_state->m_kinds[kAudio].codecLock);
  keep = false;
  if (m_state->isStalePacket(kAudio, p)) return 1;
  AVCodecContext* c = GetStreamCodecContext(p->stream_index, p->opaque);
  if (!c) return 1;
  long long packetPts = p->pts;
  int produced = 0;
  int channels = 0;
  int r = m_state->decodeAudioPacket(c, frame, p, &produced, &channels, &packetPts);
  if (r == kNotWhole) {
    keep = true;
    return kNotWhole;
  }
  if (r < 0) {
    LogMessage(ZE_LOG_ERROR, "Failed to decode audio frame:%s",
               ZeUtf16ToUtf8(m_state->m_filePath).c_str());
    return r;
  }
  // Of the samples as delivered (a stream above eight channels keeps eight).
  long long bytesPerSecond =
      channels > 0 ? static_cast<long long>(av_get_bytes_per_sample(c->sample_fmt)) * channels *
                         c->sample_rate
                   : bytesPerSecondOf(c);
  if (r < p->size && (r > 0 || produced > 0)) {
    keep = true;
    generateRemainPacket(p, r);
    // The rest starts after the samples just produced from its front.
    long long ticks = r > 0 && produced > 0
                          ? ZeAudioBytesToTicks(produced, bytesPerSecond, GetAudioTimeStamp(1))
                          : 0;
    if (p->pts != AV_NOPTS_VALUE) p->pts += ticks;
    if (p->dts != AV_NOPTS_VALUE) p->dts += ticks;
  }
  if (produced <= 0) return 1;
  frame->SetDecodeDataSize(produced);
  frame->SetDecodeFormat(c->sample_rate, ZeFromAVSampleFormat(c->sample_fmt), channels);
  m_state->m_audioBytePosition += produced;
  long long ts;
  if (packetPts != AV_NOPTS_VALUE) {
    ts = m_state->sinceTimeOrigin(kAudio, packetPts);
  } else {
    ts = ZeAudioTimestampFromBytes(m_state->m_lastAudioTimestamp, m_state->m_audioBytePosition,
                                   produced, bytesPerSecond);
  }
  m_state->m_lastAudioTimestamp = ts;
  frame->SetTimestamp(ts);
  return 0;
}

// Bytes of p consumed, or kNotWhole, or negative; *produced gets the bytes
// written into the frame, *channels their channel count, *packetPts the time of those samples when the
// decoder knows it better than the packet.
int CZeDecoderState::decodeAudioPacket(AVCodecContext* c, CZeAudioFrame* frame, AVPacket* p,
                                  int* produced, int* channels, long long* packetPts) {
  uint8_t* out = frame->GetDataPointer();
  if (ZeFindBuiltinRoute(kAudio, c->codec_id)) {
    if (!c->opaque) return -1;
    int size = ZE_AUDIO_FRAME_BUFFER_SIZE;
    short* samples = reinterpret_cast<short*>(out);
    int r = c->codec_id == AV_CODEC_ID_AC3 ? ZeDecodeA52Codec(c, samples, &size, p)
                                           : ZeDecodeDTSCodec(c, samples, &size, p);
    if (r < 0) return r;
    ZeChannelMix mix = ZeChannelMixFor(c->ch_layout);
    *channels = mix.channels;
    int frameBytes = av_get_bytes_per_sample(c->sample_fmt) * mix.sourceChannels;
    *produced = size <= 0 || frameBytes <= 0 ? 0
                : mix.identity ? size
                               : ZeWriteLibraryOrder(mix, c->sample_fmt, &out, size / frameBytes,
                                                     out, ZE_AUDIO_FRAME_BUFFER_SIZE);
    return r;
  }
  int need = 0;
  if (p->size > 0 && !m_owner.audioFrameDataEnough(p, c->codec_id, need)) return kNotWhole;
  AVFrame* decoded = m_decodedAudio.get();
  if (!decoded) return AVERROR(ENOMEM);
  int got = 0;
  int r = ZeDecodeWithFFmpeg(c, decoded, &got, p);
  if (r < 0 || !got) return r;
  ZeChannelMix mix = ZeChannelMixFor(decoded->ch_layout);
  *channels = mix.channels;
  *produced = ZeWriteLibraryOrder(mix, static_cast<AVSampleFormat>(decoded->format),
                                  decoded->extended_data, decoded->nb_samples, out,
                                  ZE_AUDIO_FRAME_BUFFER_SIZE);
  *packetPts = decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp
                                                                : decoded->pts;
  av_frame_unref(decoded);
  return r;
}

bool CZeDecoder::audioFrameDataEnough(AVPacket* p, int codecId, int& need) {
  need = 0;
  if (!p || p->size <= 0) return false;
  switch (codecId) {
    case AV_CODEC_ID_PCM_DVD: {
      AVCodecContext* c = GetStreamCodecContext(p->stream_index, p->opaque);
      if (!c) return true;
      need = ZeDvdPcmFrameBytes(c->ch_layout.nb_channels, c->bits_per_coded_sample);
      return p->size >= need;
    }
    case AV_CODEC_ID_MP2:
      if (p->size < 4) return false;
      // Without a header at the front there is no frame length to wait for:
      // joining would only grow the packet. The decoder resynchronises.
      if (!isMpegAudioSync(p->data)) {
        need = p->size;
        return true;
      }
      need = ZeMpegAudioFrameLength(p->data);
      return p->size >= need;
    case AV_CODEC_ID_DTS: {
      if (p->size <= 4) return false;
      int at = ZeFindDtsSync(p->data, p->size);
      if (at < 0) return false;
      need = at;
      return true;
    }
    default:
      need = p->size;
      return true;
  }
}

void CZeDecoderState::restartAudioTiming() {
  m_lastAudioTimestamp = ZE_NOPTS_VALUE;
  AVCodecContext* c = chosenContext(kAudio);
  m_audioBytePosition = c ? ZeSeekBytePosition(bytesPerSecondOf(c), m_seekTime.load()) : 0;
}

void CZeDecoder::flushAudioContext() {
  AVCodecContext* c = m_state->chosenContext(kAudio);
  if (c && c->codec_id == AV_CODEC_ID_AC3 && ZeFindBuiltinRoute(kAudio, c->codec_id))
    ZeFlushA52Codec(c);
  else if (c && c->codec_id == AV_CODEC_ID_DTS && ZeFindBuiltinRoute(kAudio, c->codec_id))
    ZeFlushDTSCodec(c);
  else if (c && avcodec_is_open(c))
    avcodec_flush_buffers(c);
  m_state->m_audioFrameQueue.ResetResourceCountWithLock();
}
