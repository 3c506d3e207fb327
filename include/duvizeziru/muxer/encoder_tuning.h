// How a video encoder is tuned beyond what a saved profile stores: its
// speed preset, the longest distance between key frames, its rate control
// and constant quality. Profiles of the catalogue carry the tuning that
// makes them encode as well as common converters do; a muxer given none
// encodes with the profile's stored settings alone.
#pragma once

#include <string>

#include <duvizeziru/core/export.h>
#include <duvizeziru/profiles/codec_id.h>

// An encoder's speed, fastest first; each encoder has its own scale for it
// (x264/x265 presets, libvpx deadline and cpu-used, AV1 speed levels).
enum ZeEncoderSpeed {
  ZE_SPEED_PROFILE = -1,  // what the profile names; the encoder's own default without one
  ZE_SPEED_FASTEST = 0,
  ZE_SPEED_FAST = 1,
  ZE_SPEED_MEDIUM = 2,
  ZE_SPEED_SLOW = 3,
  ZE_SPEED_SLOWEST = 4,
};

// The speed named "fastest", "fast", "medium", "slow" or "slowest"; false
// for any other name.
ZE_EXPORT bool ZeEncoderSpeedByName(const std::string& name, ZeEncoderSpeed* speed);

struct ZeEncoderTuning {
  bool tuned = false;             // false: the stored settings alone (constant quality still applies)
  std::string preset;             // the encoder's speed preset ("medium"); "" = the encoder's own
  double maxKeyframeSeconds = 0;  // longest key-frame distance; 0 = the codec's usual group of pictures
  bool averageBitrate = false;    // the bitrate is an average, without a constant-rate buffer
  int crf = -1;                   // constant quality on the codec's scale instead of the bitrate; -1 = none
  ZeEncoderSpeed speed = ZE_SPEED_PROFILE;  // replaces preset when given
  int bitDepth = 8;               // 10: 10-bit samples where the encoder takes them
};

// A codec's constant-quality scale: lower numbers mean better pictures.
struct ZeConstantQualityScale {
  const char* codecName;  // as messages name it ("H.264")
  int best;               // the lowest value the encoder takes
  int worst;              // the highest
  int levels[5];          // the values of the quality levels, highest to lowest
  bool bitrateCeiling;    // the profile's bitrate stays as the most it may spend
};

// The scale of a video codec; null when its encoder has no constant quality.
ZE_EXPORT const ZeConstantQualityScale* ZeConstantQualityOf(ZeCodecID codec);
