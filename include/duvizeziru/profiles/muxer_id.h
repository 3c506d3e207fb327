// Containers, TV norms and pixel aspects of output profiles.
#pragma once

#include <duvizeziru/core/types.h>

// Stored in profile blobs as int32; values from 4096 up are audio-only
// containers. The underlying type is fixed so that any stored int32 is valid.
ZE_FIXED_ENUM(ZeMuxerID) {
  ZE_MUXER_ASF = 0,
  ZE_MUXER_AVI = 1,
  ZE_MUXER_DV = 2,
  ZE_MUXER_FLV = 3,
  ZE_MUXER_FILMSTRIP = 4,
  ZE_MUXER_NUT = 5,
  ZE_MUXER_M4V = 6,
  ZE_MUXER_MKV = 7,
  ZE_MUXER_MLP = 8,
  ZE_MUXER_MOV = 9,
  ZE_MUXER_MP4 = 10,
  ZE_MUXER_VCD = 11,
  ZE_MUXER_MPG = 12,
  ZE_MUXER_DVD = 13,
  ZE_MUXER_VOB = 14,
  ZE_MUXER_SVCD = 15,
  ZE_MUXER_TS = 16,
  ZE_MUXER_WMV = 17,
  ZE_MUXER_RM = 18,
  ZE_MUXER_SWF = 19,
  ZE_MUXER_WEBM = 20,
  ZE_MUXER_3GP = 21,
  ZE_MUXER_3G2 = 22,
  ZE_MUXER_DPG = 23,
  ZE_MUXER_DVD_SCALE = 24,

  ZE_MUXER_AC3 = 4096,
  ZE_MUXER_AIFF = 4097,
  ZE_MUXER_AMR = 4098,
  ZE_MUXER_FLAC = 4099,
  ZE_MUXER_MKA = 4100,
  ZE_MUXER_MP2 = 4101,
  ZE_MUXER_MP3 = 4102,
  ZE_MUXER_OGG = 4103,
  ZE_MUXER_WAV = 4104,
  ZE_MUXER_WMA = 4105,
  ZE_MUXER_AAC = 4106,
  ZE_MUXER_M4A = 4107,
  ZE_MUXER_AU = 4108,
  ZE_MUXER_RA = 4109,
};

#define ZE_MUXER_FIRST_AUDIO_ONLY 4096

// Only PAL (1) decides anything: wherever the norm fixes the frame timing, 1
// gives 25 frames per second and every other value 30000/1001.
ZE_FIXED_ENUM(ZeNorm) {
  ZE_NORM_NTSC = 0,
  ZE_NORM_PAL = 1,
  ZE_NORM_DEFAULT = 1000,
};

// The muxer tests 1000 (not set) and 0 (4:3); every other value means 16:9.
ZE_FIXED_ENUM(ZePixAspect) {
  ZE_PIX_ASPECT_4_3 = 0,
  ZE_PIX_ASPECT_16_9 = 1,
  ZE_PIX_ASPECT_DEFAULT = 1000,
};
