// Encoder codec identifiers and quality levels of output profiles.
#pragma once

#include <duvizeziru/core/types.h>

// Stored in profile blobs as int32; the ranges classify the codec: below 4096
// video, 4096 up to (not including) 8192 audio, 8192 and above subtitle.
// The underlying type is fixed so that any stored int32 is a valid value.
// Codecs newer than the original numbering follow the last original value
// of their kind: HEVC 39, VP9 40, AV1 41, Opus 4117. Readers that predate
// them take such a blob's codec as unnamed ("None").
ZE_FIXED_ENUM(ZeCodecID) {
  ZE_CODEC_NONE = -1,
  ZE_CODEC_MPEG2VIDEO = 0,
  ZE_CODEC_MPEG1VIDEO = 1,
  ZE_CODEC_DIVX = 2,
  ZE_CODEC_XVID = 3,
  ZE_CODEC_H264 = 4,
  ZE_CODEC_H263 = 5,
  ZE_CODEC_MPEG4 = 6,
  ZE_CODEC_MSMPEG4V1 = 7,
  ZE_CODEC_MSMPEG4V2 = 8,
  ZE_CODEC_MSMPEG4V3 = 9,
  ZE_CODEC_MJPEG = 10,
  ZE_CODEC_VP3 = 11,
  ZE_CODEC_VP5 = 12,
  ZE_CODEC_VP6 = 13,
  ZE_CODEC_VP6F = 14,
  ZE_CODEC_VP6A = 15,
  ZE_CODEC_VP8 = 16,
  ZE_CODEC_THEORA = 17,
  ZE_CODEC_DVVIDEO = 18,
  ZE_CODEC_FLV = 19,
  ZE_CODEC_H261 = 20,
  ZE_CODEC_FLASHSV = 21,
  ZE_CODEC_RV10 = 22,
  ZE_CODEC_RV20 = 23,
  ZE_CODEC_WMV1 = 24,
  ZE_CODEC_WMV2 = 25,
  ZE_CODEC_PRORES_APCN = 26,
  ZE_CODEC_PRORES_APCH = 27,
  ZE_CODEC_PRORES_APCS = 28,
  ZE_CODEC_PRORES_APCO = 29,
  ZE_CODEC_PRORES_AP4H = 30,
  ZE_CODEC_DV_DVPP = 31,
  ZE_CODEC_DV_DV5P = 32,
  ZE_CODEC_DV_DV5N = 33,
  ZE_CODEC_DV_DVHQ = 34,
  ZE_CODEC_DV_DVHP = 35,
  ZE_CODEC_DV_DVH5 = 36,
  ZE_CODEC_DV_DVH6 = 37,
  ZE_CODEC_DV_DVH3 = 38,
  ZE_CODEC_HEVC = 39,
  ZE_CODEC_VP9 = 40,
  ZE_CODEC_AV1 = 41,

  ZE_CODEC_AC3 = 4096,
  ZE_CODEC_AAC = 4097,
  ZE_CODEC_FAAC = 4098,
  ZE_CODEC_ADPCM_IMA_QT = 4099,
  ZE_CODEC_ADPCM_MS = 4100,
  ZE_CODEC_ADPCM_SWF = 4101,
  ZE_CODEC_ADPCM_IMA_WAV = 4102,
  ZE_CODEC_ADPCM_YAMAHA = 4103,
  ZE_CODEC_ALAC = 4104,
  ZE_CODEC_FLAC = 4105,
  ZE_CODEC_MP3 = 4106,
  ZE_CODEC_AMR_NB = 4107,
  ZE_CODEC_AMR_WB = 4108,
  ZE_CODEC_MP2 = 4109,
  ZE_CODEC_VORBIS = 4110,
  ZE_CODEC_PCM_S16BE = 4111,
  ZE_CODEC_PCM_S16LE = 4112,
  ZE_CODEC_WMAV1 = 4113,
  ZE_CODEC_WMAV2 = 4114,
  ZE_CODEC_REALAUDIO1 = 4115,
  ZE_CODEC_REALAUDIO2 = 4116,
  ZE_CODEC_OPUS = 4117,

  ZE_CODEC_DVDSUB = 8192,
  ZE_CODEC_DVBSUB = 8193,
  ZE_CODEC_XSUB = 8194,
  // Text subtitle tracks. Their encoders take ASS events; the styles header
  // the events refer to is given to the muxer (CZeMuxer's constructor):
  // ASS keeps it as the track's codec private data, mov_text takes its
  // default style from it, SubRip keeps only the events' own markup.
  ZE_CODEC_ASS = 8195,
  ZE_CODEC_SUBRIP = 8196,
  ZE_CODEC_MOV_TEXT = 8197,
};

// First identifiers of the audio and subtitle ranges.
#define ZE_CODEC_FIRST_AUDIO 4096
#define ZE_CODEC_FIRST_SUBTITLE 8192

// Ordered from the largest bitrate down. Fixed underlying type: callers may
// pass any int32 and out-of-range levels are ignored by the setters.
ZE_FIXED_ENUM(ZeCodecQuality) {
  ZE_QUALITY_HIGHEST = 0,
  ZE_QUALITY_HIGH = 1,
  ZE_QUALITY_NORMAL = 2,
  ZE_QUALITY_LOW = 3,
  ZE_QUALITY_LOWEST = 4,
};
