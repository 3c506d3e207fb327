// How a video encoder is tuned beyond what a saved profile stores: its
// speed preset, the longest distance between key frames and its rate
// control. Profiles of the catalogue carry the tuning that makes them
// encode as well as common converters do; a muxer given none encodes with
// the profile's stored settings alone.
#pragma once

#include <string>

struct ZeEncoderTuning {
  bool tuned = false;             // false: the stored settings alone; the rest is unused
  std::string preset;             // the encoder's speed preset ("medium"); "" = the encoder's own
  double maxKeyframeSeconds = 0;  // longest key-frame distance; 0 = the codec's usual group of pictures
  bool averageBitrate = false;    // the bitrate is an average, without a constant-rate buffer
};
