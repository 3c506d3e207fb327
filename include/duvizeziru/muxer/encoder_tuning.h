// How a video encoder is tuned beyond what a saved profile stores: its
// speed preset, the longest distance between key frames, its rate control
// and constant quality. Profiles of the catalogue carry the tuning that
// makes them encode as well as common converters do; a muxer given none
// encodes with the profile's stored settings alone.
#pragma once

#include <string>

#include <duvizeziru/core/export.h>
#include <duvizeziru/profiles/codec_id.h>

struct ZeEncoderTuning {
  bool tuned = false;             // false: the stored settings alone (constant quality still applies)
  std::string preset;             // the encoder's speed preset ("medium"); "" = the encoder's own
  double maxKeyframeSeconds = 0;  // longest key-frame distance; 0 = the codec's usual group of pictures
  bool averageBitrate = false;    // the bitrate is an average, without a constant-rate buffer
  int crf = -1;                   // constant quality on the codec's scale instead of the bitrate; -1 = none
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
