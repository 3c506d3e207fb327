// The one bridge between the numbers our interface uses (pixel formats,
// sample formats and codec identifiers of the FFmpeg generation the library
// was designed against) and the numbers of the linked FFmpeg.
#pragma once

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/core/sample_format.h>

// Legacy codec identifiers that the library itself names.
enum ZeLegacyCodecId {
  ZE_LEGACY_CODEC_NONE = 0,
  ZE_LEGACY_CODEC_MPEG1VIDEO = 1,
  ZE_LEGACY_CODEC_MPEG2VIDEO = 2,
  ZE_LEGACY_CODEC_MJPEG = 8,
  ZE_LEGACY_CODEC_MPEG4 = 13,
  ZE_LEGACY_CODEC_DVVIDEO = 25,
  ZE_LEGACY_CODEC_H264 = 28,
  ZE_LEGACY_CODEC_VP8 = 145,
  ZE_LEGACY_CODEC_PRORES = 153,
  // Codecs newer than the old numbering, given numbers above its video range.
  ZE_LEGACY_CODEC_HEVC = 1000,
  ZE_LEGACY_CODEC_VP9 = 1001,
  ZE_LEGACY_CODEC_AV1 = 1002,
  ZE_LEGACY_CODEC_PCM_S16LE = 0x10000,
  ZE_LEGACY_CODEC_PCM_DVD = 0x10013,
  ZE_LEGACY_CODEC_MP2 = 0x15000,
  ZE_LEGACY_CODEC_MP3 = 0x15001,
  ZE_LEGACY_CODEC_AAC = 0x15002,
  ZE_LEGACY_CODEC_AC3 = 0x15003,
  ZE_LEGACY_CODEC_DTS = 0x15004,
  ZE_LEGACY_CODEC_VORBIS = 0x15005,
  ZE_LEGACY_CODEC_FLAC = 0x1500e,
  ZE_LEGACY_CODEC_DVD_SUBTITLE = 0x17000,
  ZE_LEGACY_CODEC_DVB_SUBTITLE = 0x17001,
  ZE_LEGACY_CODEC_TEXT = 0x17002,
  ZE_LEGACY_CODEC_XSUB = 0x17003,
  ZE_LEGACY_CODEC_ASS = 0x17004,
  ZE_LEGACY_CODEC_MOV_TEXT = 0x17005,
  ZE_LEGACY_CODEC_SUBRIP = 0x17008,
};

// AV_PIX_FMT_NONE when the format has no counterpart (or is out of range).
AVPixelFormat ZeToAVPixelFormat(ZePixFormat format);
// ZE_PIX_FMT_NONE when FFmpeg's format has no counterpart.
ZePixFormat ZeFromAVPixelFormat(AVPixelFormat format);

// The library's format that holds a picture of format without losing
// depth: for planar YUV of more than 8 bits (4:2:0, 4:2:2, 4:4:4), the
// 16-bit little-endian planar format of the same chroma layout, the values
// scaled to 16 bits; ZE_PIX_FMT_NONE for any other format.
ZePixFormat ZeDeepPixFormatFor(AVPixelFormat format);

// Interleaved formats only: AV_SAMPLE_FMT_NONE for anything else.
AVSampleFormat ZeToAVSampleFormat(ZeSampleFormat format);
// Packed and planar FFmpeg formats: planar ones report their packed twin.
ZeSampleFormat ZeFromAVSampleFormat(AVSampleFormat format);
// The planar twin FFmpeg encoders want for one of ours (AV_SAMPLE_FMT_NONE
// when there is none).
AVSampleFormat ZeToAVPlanarSampleFormat(ZeSampleFormat format);

// AV_CODEC_ID_NONE for identifiers with no counterpart.
AVCodecID ZeToAVCodecID(int legacyId);
// 0 for FFmpeg identifiers with no counterpart.
int ZeFromAVCodecID(AVCodecID id);
// True for the codecs this library treats as plain-text subtitles: the
// plain-text codec itself and SubRip, which current FFmpeg uses for the
// plain UTF-8 text tracks older FFmpeg read as plain text.
bool ZeIsPlainTextCodec(AVCodecID id);
