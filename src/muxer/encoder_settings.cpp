#include "muxer/encoder_settings.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
}

#include <string.h>

#include <algorithm>

#include "core/channel_order.h"
#include "core/ffmpeg_threads.h"
#include "core/legacy_ids.h"
#include "muxer/encoder_speed.h"

namespace {

// The second flag word of the old encoder interface, as stored profiles
// hold it for H.264.
enum ZeX264FlagWord {
  kWeightedBPrediction = 0x20,
  kMixedReferences = 0x40,
  kTransform8x8 = 0x80,
  kFastPSkip = 0x100,
  // B-frame rate-distortion refinement: x264 has no successor for it.
  kBFrameRdRefinement = 0x400,
};

void setOption(AVDictionary** options, const char* key, const char* value) {
  av_dict_set(options, key, value, 0);
}

void setIntOption(AVDictionary** options, const char* key, int64_t value) {
  av_dict_set_int(options, key, value, 0);
}

int evenDown(int value) { return value / 2 * 2; }

// The stored settings' rate control: the bitrate held nearly constant by a
// buffer of 0.72 s.
void applyConstantRate(int64_t b, AVCodecContext* c) {
  c->bit_rate = b;
  c->bit_rate_tolerance = static_cast<int>(b);
  c->rc_max_rate = b;
  c->rc_min_rate = b;
  c->rc_buffer_size = static_cast<int>(b * 0.72);
  // Three quarters of a second of the bitrate is more than the buffer
  // holds; FFmpeg's MPEG encoders abort the process on such a start, so
  // the buffer starts full at most.
  c->rc_initial_buffer_occupancy = static_cast<int>(std::min<int64_t>(b * 3 / 4, c->rc_buffer_size));
}

// Constant quality has no target: the encoder's own scale decides, within
// the bitrate where the encoder keeps it as a ceiling.
void applyConstantQuality(const ZeEncoderSettings& s, AVCodecContext* c, AVDictionary** options) {
  const ZeConstantQualityScale* scale = ZeConstantQualityOf(static_cast<ZeCodecID>(s.codecId));
  c->bit_rate = scale && scale->bitrateCeiling ? s.bitrate : 0;
  setIntOption(options, "crf", s.tuning.crf);
}

// A video encoder's rate control. An average bitrate leaves the encoder free
// to spend where the pictures need it (x264 held by the constant-rate buffer
// falls short of its target on detailed pictures).
void applyVideoRate(const ZeEncoderSettings& s, AVCodecContext* c, AVDictionary** options) {
  const ZeEncoderTuning& t = s.tuning;
  if (t.crf >= 0) {
    applyConstantQuality(s, c, options);
  } else if (t.tuned && t.averageBitrate) {
    c->bit_rate = s.bitrate;
  } else {
    applyConstantRate(s.bitrate, c);
  }
}

void applyCommon(const ZeEncoderSettings& s, AVCodecContext* c, AVDictionary** options) {
  c->codec_id = ZeEncoderCodecID(s);
  ZeMuxStreamKind kind = ZeMuxStreamKindOf(s.codecId);
  c->codec_type = kind == ZE_MUX_STREAM_VIDEO   ? AVMEDIA_TYPE_VIDEO
                  : kind == ZE_MUX_STREAM_AUDIO ? AVMEDIA_TYPE_AUDIO
                                                : AVMEDIA_TYPE_SUBTITLE;
  if (kind == ZE_MUX_STREAM_VIDEO) {
    applyVideoRate(s, c, options);
  } else {
    applyConstantRate(s.bitrate, c);
  }
  // Rate-control aggressivity and initial complexity became options of the
  // MPEG-family encoders. A tuned profile starts from FFmpeg's own initial
  // complexity, as the ffmpeg CLI does: the stored 0.5 makes the first
  // pictures of a detailed clip coarse and the average overshoot.
  setOption(options, "rc_buf_aggressivity", "1.0");
  if (!s.tuning.tuned) setOption(options, "rc_init_cplx", "0.5");
  c->profile = s.profile;
  c->level = s.level;
  // As many threads as FFmpeg finds useful for the encoder.
  c->thread_count = ZeFFmpegThreads(0);
}

// x264's switches that used to be codec flags: weighted B prediction,
// mixed references, 8x8 transform, fast P-skip.
void applyX264Switches(int secondFlags, AVDictionary** options) {
  setIntOption(options, "weightb", (secondFlags & kWeightedBPrediction) != 0);
  setIntOption(options, "mixed-refs", (secondFlags & kMixedReferences) != 0);
  setIntOption(options, "8x8dct", (secondFlags & kTransform8x8) != 0);
  setIntOption(options, "fast-pskip", (secondFlags & kFastPSkip) != 0);
}

// Tuned x264 takes its B-frames, references, scene-cut detection and
// partitions from its preset, as its own command line does.
void applyH264(const ZeEncoderSettings& s, AVCodecContext* c, AVDictionary** options) {
  if (s.tuning.tuned) {
    c->width = evenDown(c->width);
    c->height = evenDown(c->height);
    return;
  }
  c->gop_size = 12;
  c->flags |= AV_CODEC_FLAG_LOOP_FILTER;
  int secondFlags;
  if (s.profile == FF_PROFILE_H264_BASELINE) {
    c->max_b_frames = 0;
    secondFlags = kMixedReferences | kFastPSkip;
  } else if (s.profile == FF_PROFILE_H264_MAIN) {
    setOption(options, "coder", "cabac");
    c->max_b_frames = 2;
    secondFlags = kWeightedBPrediction | kMixedReferences | kFastPSkip | kBFrameRdRefinement;
  } else {
    c->max_b_frames = 2;
    secondFlags = kWeightedBPrediction | kMixedReferences | kTransform8x8 | kFastPSkip;
  }
  applyX264Switches(secondFlags, options);
  setOption(options, "partitions", "i4x4,i8x8,p8x8,b8x8");
  setIntOption(options, "b_strategy", 1);
  setIntOption(options, "sc_threshold", 40);
  c->i_quant_factor = 0.71f;
  setOption(options, "motion-est", "hex");
  setOption(options, "direct-pred", "spatial");
  c->me_subpel_quality = 6;
  c->me_range = 16;
  c->max_qdiff = 4;
  c->qmax = 51;
  c->qmin = 10;
  c->qcompress = 0.6f;
  c->keyint_min = 25;
  c->width = evenDown(c->width);
  c->height = evenDown(c->height);
}

// libvpx's VP8 threads wait for the row above by spinning, and the coded
// partition is written by one thread: past two threads the waiting costs
// more than the rows gain, and the pictures lose detail (720p at cpu-used 4:
// SSIM 0.9645 with two threads, 0.9560 with fifteen, and several times the
// wall time on a busy machine). Small pictures take one.
int vp8Threads(const AVCodecContext* c) {
  const int64_t pixels = static_cast<int64_t>(c->width) * c->height;
  return std::max(1, std::min(av_cpu_count(), pixels > 640 * 480 ? 2 : 1));
}

// The encoders a stored profile has no settings for: 4:2:0 wants even
// sides, and the libvpx VP9 and libaom encoders use every core only with
// row threading; x265 reports every setting on the terminal without a
// quieter level.
void applyLaterEncoder(AVCodecContext* c, AVDictionary** options) {
  c->width = evenDown(c->width);
  c->height = evenDown(c->height);
  const char* name = c->codec ? c->codec->name : "";
  if (strcmp(name, "libvpx-vp9") == 0 || strcmp(name, "libaom-av1") == 0) setIntOption(options, "row-mt", 1);
  if (strcmp(name, "libvpx") == 0) c->thread_count = ZeFFmpegThreads(vp8Threads(c));
  if (strcmp(name, "libx265") == 0) setOption(options, "x265-params", "log-level=error");
}

// MPEG-4 part 2 wants even sides and a pixel aspect. Tuned, it predicts
// two pictures in three from both sides, as Xvid does by default: on a
// detailed clip that buys more than HandBrake's extra tenth of bitrate.
void applyMpeg4(const ZeEncoderSettings& s, AVCodecContext* c) {
  c->width = evenDown(c->width);
  c->height = evenDown(c->height);
  if (c->sample_aspect_ratio.num == 0) c->sample_aspect_ratio = AVRational{1, 1};
  if (s.tuning.tuned) c->max_b_frames = 2;
}

// The user's speed wins over the preset the profile names.
void applySpeed(const ZeEncoderSettings& s, AVCodecContext* c, AVDictionary** options) {
  if (s.tuning.speed != ZE_SPEED_PROFILE)
    ZeApplyEncoderSpeed(c->codec, s.tuning.speed, options);
  else if (s.tuning.tuned && !s.tuning.preset.empty())
    setOption(options, "preset", s.tuning.preset.c_str());
}

void applyProgramStream(const ZeContainerTraits& container, int64_t muxRate,
                        AVDictionary** containerOptions) {
  if (!container.programStream) return;
  setIntOption(containerOptions, "max_delay", 700000);
  setIntOption(containerOptions, "muxrate", muxRate);
  setIntOption(containerOptions, "preload", 500000);
}

// DV at the two standard-definition sizes is 25 Mbit/s DV, whose chroma is
// 4:1:1 for 525-line (NTSC) and 4:2:0 for 625-line (PAL) video; 4:2:2 at
// those sizes would select the 50 Mbit/s variant. The high-definition sizes
// exist in 4:2:2 only.
AVPixelFormat dvPixelFormat(int height) {
  if (height == 480) return ZeToAVPixelFormat(ZE_PIX_FMT_YUV411P);
  if (height == 576) return ZeToAVPixelFormat(ZE_PIX_FMT_YUV420P);
  return ZeToAVPixelFormat(ZE_PIX_FMT_YUV422P);
}

bool takesFormat(const AVCodec* encoder, AVPixelFormat format) {
  if (!encoder || !encoder->pix_fmts) return false;
  for (const AVPixelFormat* f = encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == format) return true;
  return false;
}

// 10-bit output where it was asked for and the encoder takes it.
bool encodesTenBits(const ZeEncoderSettings& s, const AVCodec* encoder) {
  const int id = s.legacyCodecId;
  const bool deepCodec = id == ZE_LEGACY_CODEC_H264 || id == ZE_LEGACY_CODEC_HEVC || id == ZE_LEGACY_CODEC_VP9 ||
                         id == ZE_LEGACY_CODEC_AV1;
  return deepCodec && s.tuning.bitDepth == 10 && takesFormat(encoder, AV_PIX_FMT_YUV420P10LE);
}

AVPixelFormat encoderPixelFormat(const ZeEncoderSettings& s, const AVCodec* encoder, int height) {
  if (encodesTenBits(s, encoder)) return AV_PIX_FMT_YUV420P10LE;
  switch (s.legacyCodecId) {
    case ZE_LEGACY_CODEC_DVVIDEO: return dvPixelFormat(height);
    case ZE_LEGACY_CODEC_MJPEG: return ZeToAVPixelFormat(ZE_PIX_FMT_YUVJ420P);
    // ProRes wants 10-bit 4:2:2, which has no number of ours.
    case ZE_LEGACY_CODEC_PRORES: return AV_PIX_FMT_YUV422P10LE;
    default: return ZeToAVPixelFormat(ZE_PIX_FMT_YUV420P);
  }
}

// At a constant rate FFmpeg's MPEG-1/2 encoder writes each picture's
// buffer delay when the buffer holds at most 0xFFFF/90000 s of the rate, and
// aborts the process when one coded picture does not fit that delay field
// (noisy pictures at a modest rate do it). A buffer just above that size
// keeps the constant rate and its padding; the pictures then carry the
// "delay not given" value, as every variable-rate MPEG stream does.
void keepVbvDelayUnset(AVCodecContext* c) {
  if (c->rc_max_rate <= 0 || c->rc_min_rate != c->rc_max_rate) return;
  const int64_t unset = c->rc_max_rate * 0xFFFF / 90000 + 2;
  if (c->rc_buffer_size < unset && unset <= INT32_MAX) c->rc_buffer_size = static_cast<int>(unset);
}

// A tuned longest key-frame distance replaces the fixed group of pictures;
// the encoder's scene-cut detection places key frames before it.
void applyKeyframeDistance(const ZeEncoderTuning& t, AVCodecContext* c) {
  if (!t.tuned || t.maxKeyframeSeconds <= 0 || c->time_base.num <= 0) return;
  double rate = static_cast<double>(c->time_base.den) / c->time_base.num;
  c->gop_size = std::max(1, static_cast<int>(rate * t.maxKeyframeSeconds + 0.5));
}

void applyVideo(const ZeEncoderSettings& s, const ZeContainerTraits& container,
                AVCodecContext* c, AVDictionary** options, AVDictionary** containerOptions) {
  c->width = s.width;
  c->height = s.height;
  c->time_base = AVRational{s.framerateNum, s.framerateDen};
  if (s.framerateNum > 0 && s.framerateDen > 0)
    c->framerate = AVRational{s.framerateDen, s.framerateNum};
  c->gop_size = 12;
  if (s.interlaced) {
    c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    setIntOption(options, "alternate_scan", 1);
  }
  const int64_t b = s.bitrate;
  if (s.legacyCodecId == ZE_LEGACY_CODEC_MPEG1VIDEO || s.legacyCodecId == ZE_LEGACY_CODEC_MPEG2VIDEO)
    keepVbvDelayUnset(c);
  switch (s.legacyCodecId) {
    case ZE_LEGACY_CODEC_MPEG2VIDEO: {
      c->max_b_frames = 2;
      applyProgramStream(container, 2 * b, containerOptions);
      double rate = static_cast<double>(c->time_base.den) / c->time_base.num;
      c->gop_size = rate > 25.0 ? 18 : 15;
      break;
    }
    case ZE_LEGACY_CODEC_MPEG1VIDEO:
      c->mb_decision = FF_MB_DECISION_RD;
      applyProgramStream(container, static_cast<int64_t>(b * 1.2), containerOptions);
      break;
    case ZE_LEGACY_CODEC_H264: applyH264(s, c, options); break;
    case ZE_LEGACY_CODEC_HEVC: case ZE_LEGACY_CODEC_VP9: case ZE_LEGACY_CODEC_AV1:
    case ZE_LEGACY_CODEC_VP8: applyLaterEncoder(c, options); break;
    case ZE_LEGACY_CODEC_MPEG4: applyMpeg4(s, c); break;
    default: break;
  }
  applyKeyframeDistance(s.tuning, c);
  applySpeed(s, c, options);
  c->pix_fmt = encoderPixelFormat(s, c->codec, c->height);
}

// AAC's standard 5.0 and 5.1 configurations place the surrounds at the
// back; side surrounds would be written as a custom layout that decoders
// cannot place. The channels keep their positions, only their names change.
void nameSurroundsBack(AVChannelLayout* layout) {
  const uint64_t side = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT, back = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
  if (layout->order != AV_CHANNEL_ORDER_NATIVE || (layout->u.mask & (side | back)) != side) return;
  if (layout->nb_channels != 5 && layout->nb_channels != 6) return;
  uint64_t mask = (layout->u.mask & ~side) | back;
  av_channel_layout_uninit(layout);
  av_channel_layout_from_mask(layout, mask);
}

void applyAudio(const ZeEncoderSettings& s, AVCodecContext* c) {
  c->sample_rate = s.sampleRate;
  c->sample_fmt = ZeToAVSampleFormat(s.sampleFormat);
  ZeChannelLayoutFor(s.channels, &c->ch_layout);
  if (s.legacyCodecId == ZE_LEGACY_CODEC_AAC) nameSurroundsBack(&c->ch_layout);
  if (s.sampleRate > 0) c->time_base = AVRational{1, s.sampleRate};
  if (s.legacyCodecId == ZE_LEGACY_CODEC_VORBIS) c->flags |= AV_CODEC_FLAG_QSCALE;
  // 32-bit samples carry a 24-bit source: FLAC stores that depth.
  if (s.legacyCodecId == ZE_LEGACY_CODEC_FLAC && s.sampleFormat == ZE_SAMPLE_FMT_S32) c->bits_per_raw_sample = 24;
  if (s.legacyCodecId == ZE_LEGACY_CODEC_AAC && c->profile == FF_PROFILE_UNKNOWN) c->profile = FF_PROFILE_AAC_LOW;
}

}  // namespace

AVCodecID ZeEncoderCodecID(const ZeEncoderSettings& settings) {
  AVCodecID id = ZeToAVCodecID(settings.legacyCodecId);
  if (settings.sampleFormat != ZE_SAMPLE_FMT_S32) return id;
  if (id == AV_CODEC_ID_PCM_S16LE) return AV_CODEC_ID_PCM_S24LE;
  if (id == AV_CODEC_ID_PCM_S16BE) return AV_CODEC_ID_PCM_S24BE;
  return id;
}

ZeMuxStreamKind ZeMuxStreamKindOf(int codecId) {
  if (codecId < 4096) return ZE_MUX_STREAM_VIDEO;
  if (codecId < 8192) return ZE_MUX_STREAM_AUDIO;
  return ZE_MUX_STREAM_SUBTITLE;
}

void ZeChannelLayoutFor(int channels, AVChannelLayout* layout) {
  const uint64_t mask = ZeLibraryChannelMask(channels);
  av_channel_layout_uninit(layout);
  if (mask) {
    av_channel_layout_from_mask(layout, mask);
  } else if (channels > 0) {
    av_channel_layout_default(layout, channels);
  }
}

void ZeApplyEncoderSettings(const ZeEncoderSettings& settings, const ZeContainerTraits& container,
                            AVCodecContext* encoder, AVDictionary** encoderOptions,
                            AVDictionary** containerOptions) {
  applyCommon(settings, encoder, encoderOptions);
  switch (ZeMuxStreamKindOf(settings.codecId)) {
    case ZE_MUX_STREAM_VIDEO:
      applyVideo(settings, container, encoder, encoderOptions, containerOptions);
      break;
    case ZE_MUX_STREAM_AUDIO: applyAudio(settings, encoder); break;
    case ZE_MUX_STREAM_SUBTITLE:
      // Subtitle times are microseconds throughout.
      encoder->time_base = AV_TIME_BASE_Q;
      break;
  }
  if (container.globalHeader) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

AVSampleFormat ZeChooseEncoderSampleFormat(const AVCodec* codec, ZeSampleFormat wanted,
                                           ZeSampleFormat* packed) {
  AVSampleFormat direct = ZeToAVSampleFormat(wanted);
  AVSampleFormat planar = ZeToAVPlanarSampleFormat(wanted);
  AVSampleFormat chosen = AV_SAMPLE_FMT_NONE;
  if (!codec->sample_fmts) {
    chosen = direct;
  } else {
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == direct && direct != AV_SAMPLE_FMT_NONE) chosen = direct;
    for (const AVSampleFormat* f = codec->sample_fmts;
         chosen == AV_SAMPLE_FMT_NONE && *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == planar && planar != AV_SAMPLE_FMT_NONE) chosen = planar;
    if (chosen == AV_SAMPLE_FMT_NONE) chosen = codec->sample_fmts[0];
  }
  ZeSampleFormat twin = ZeFromAVSampleFormat(chosen);
  if (twin == ZE_SAMPLE_FMT_NONE) chosen = AV_SAMPLE_FMT_NONE;
  if (packed) *packed = twin;
  return chosen;
}
