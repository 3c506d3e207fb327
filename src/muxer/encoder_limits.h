// The ranges an encoder's settings must fall in before FFmpeg sees them.
// FFmpeg's MPEG-family encoders abort the process on some values (a
// bitrate of 0, a rate buffer smaller than one picture) instead of
// refusing them, and other values (a sample rate of two billion) make files
// no reader opens; every value is checked here first, whatever its source.
#pragma once

#include <string>

#include "muxer/encoder_settings.h"

// Empty when every value of settings is in range; otherwise the first value
// out of range, named with its range ("video bitrate 0 is out of range
// (1 to 1000000000 bit/s)").
std::string ZeEncoderSettingsProblem(const ZeEncoderSettings& settings);

class CZeEncodecContext;

// The same for the values chosen in codec, as the muxer reads them: a
// conversion refuses them before it opens anything.
std::string ZeEncodeContextProblem(CZeEncodecContext* codec);
