// Opening and closing the decoder of a chosen stream: the built-in decoders
// for their codecs, FFmpeg's for everything else. Always under the global
// lock, so codec lookup, opening and closing never overlap anywhere.
#include <duvizeziru/decoder/decoder.h>

#include <duvizeziru/core/lifecycle.h>

#include "core/ffmpeg_threads.h"
#include "decoder/builtin_routes.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"
#include "decoder/stream_kind.h"
#include "decoder/video_thread_budget.h"

namespace {

// FFmpeg's parsers already hand these whole frames; truncated-input mode
// would only slow their decoders down.
bool wantsWholeFramesOnly(AVCodecID id) {
  return id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_MPEG1VIDEO ||
         id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MPEG2TS;
}

void prepareFFmpegContext(ZeStreamKind kind, const AVCodec* codec, AVCodecContext* c) {
#if FF_API_FLAG_TRUNCATED
  if ((codec->capabilities & AV_CODEC_CAP_TRUNCATED) &&
      !(kind == ZE_STREAM_KIND_VIDEO && wantsWholeFramesOnly(c->codec_id)))
    c->flags |= AV_CODEC_FLAG_TRUNCATED;
#else
  (void)codec;
#endif
  c->flags2 |= AV_CODEC_FLAG2_FAST;
  c->debug = 0;
  c->workaround_bugs = FF_BUG_AUTODETECT;
  c->lowres = 0;
  c->idct_algo = FF_IDCT_AUTO;
  c->skip_loop_filter = AVDISCARD_DEFAULT;
  c->skip_idct = AVDISCARD_DEFAULT;
  c->skip_frame = AVDISCARD_DEFAULT;
  // The old "careful" level was FFmpeg's default checking; today's default
  // is CRC checking.
  c->err_recognition = AV_EF_CRCCHECK;
  c->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
  // Video decoders use FFmpeg's own threads, as many as it sees fit unless
  // the pictures are so large that its threads would hold gigabytes.
  if (kind == ZE_STREAM_KIND_VIDEO)
    c->thread_count = ZeFFmpegThreads(ZeVideoDecodingThreads(c->width, c->height, c->pix_fmt));
}

}  // namespace

bool CZeDecoder::SetVideoStreamCodecInfo(AVCodecContext* c) {
  return m_state->setStreamCodecInfo(ZE_STREAM_KIND_VIDEO, c);
}

bool CZeDecoder::SetAudioStreamCodecInfo(AVCodecContext* c) {
  return m_state->setStreamCodecInfo(ZE_STREAM_KIND_AUDIO, c);
}

bool CZeDecoder::SetSubtitleStreamCodecInfo(AVCodecContext* c) {
  return m_state->setStreamCodecInfo(ZE_STREAM_KIND_SUBTITLE, c);
}

bool CZeDecoderState::openKindDecoder(ZeStreamKind kind, AVCodecContext* c) {
  switch (kind) {
    case ZE_STREAM_KIND_VIDEO: return m_owner.SetVideoStreamCodecInfo(c);
    case ZE_STREAM_KIND_AUDIO: return m_owner.SetAudioStreamCodecInfo(c);
    default: return m_owner.SetSubtitleStreamCodecInfo(c);
  }
}

bool CZeDecoderState::setStreamCodecInfo(ZeStreamKind kind, AVCodecContext* c) {
  if (!c) return false;
  ZeCodecLibLock lock;
  int f = m_input->IndexOfContext(c);
  if (f < 0) return false;
  ZeDecoderKindState& chosen = m_kinds[kind];
  if (chosen.openFileIndex == f) return true;
  closeStreamDecoder(kind);

  const ZeBuiltinRoute* route = ZeFindBuiltinRoute(kind, c->codec_id);
  if (!route) return openWithFFmpeg(kind, f, c);
  m_input->SetCodecName(f, route->codecName);
  if (route->open(c) < 0) {
    LogMessage(ZE_LOG_WARNING, "%s", route->openFailedMessage);
    return false;
  }
  // The built-in audio decoders deliver 16-bit samples from the first frame
  // on; the context says so before anything is decoded.
  if (kind == ZE_STREAM_KIND_AUDIO) c->sample_fmt = AV_SAMPLE_FMT_S16;
  chosen.openFileIndex = f;
  return true;
}

bool CZeDecoderState::openWithFFmpeg(ZeStreamKind kind, int f, AVCodecContext* c) {
  const ZeStreamKindInfo& info = ZeGetStreamKindInfo(kind);
  ZeDecoderKindState& chosen = m_kinds[kind];
  chosen.codec = avcodec_find_decoder(c->codec_id);
  if (!chosen.codec) {
    LogMessage(ZE_LOG_INFO, info.unsupportedFormat, m_input->CodecName(f).c_str());
    return false;
  }
  prepareFFmpegContext(kind, chosen.codec, c);
  int opened = avcodec_open2(c, chosen.codec, nullptr);
  if (opened < 0 && c->thread_count != 1) {
    // FFmpeg's own threads may be what failed (a process limit, memory for
    // their pictures): one thread still decodes, only slower. The caller's
    // context is replaced by a fresh one; callers look it up again.
    m_input->RenewContext(f);
    c = m_input->Context(f);
    if (c) {
      prepareFFmpegContext(kind, chosen.codec, c);
      c->thread_count = 1;
      opened = avcodec_open2(c, chosen.codec, nullptr);
    }
  }
  if (opened < 0) {
    LogMessage(ZE_LOG_ERROR, info.openFailedFormat, m_input->CodecName(f).c_str());
    chosen.codec = nullptr;
    // A context that failed to open is not opened again: start clean.
    m_input->RenewContext(f);
    return false;
  }
  chosen.openFileIndex = f;
  return true;
}

void CZeDecoderState::closeStreamDecoder(ZeStreamKind kind) {
  ZeCodecLibLock lock;
  ZeDecoderKindState& chosen = m_kinds[kind];
  chosen.codec = nullptr;
  int f = chosen.openFileIndex;
  if (f < 0) return;
  chosen.openFileIndex = -1;
  AVCodecContext* c = m_input->Context(f);
  const ZeBuiltinRoute* route = c ? ZeFindBuiltinRoute(kind, c->codec_id) : nullptr;
  if (route) route->close(c);
  // Freeing closes an FFmpeg decoder; the fresh context is ready to open.
  m_input->RenewContext(f);
}
