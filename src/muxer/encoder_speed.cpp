#include "muxer/encoder_speed.h"

#include <string.h>

namespace {

const char* const kSpeedNames[] = {"fastest", "fast", "medium", "slow", "slowest"};

// x264 and x265 share their preset names; "medium" is both encoders' own
// default.
const char* const kX26xPresets[] = {"veryfast", "faster", "medium", "slow", "slower"};

// libvpx: a deadline and cpu-used (higher is faster). "good" with cpu-used 4
// is the usual trade-off for files; realtime gives up quality for speed.
struct ZeVpxSpeed {
  const char* deadline;
  int cpuUsed;
};
const ZeVpxSpeed kVpxSpeeds[] = {{"realtime", 8}, {"good", 5}, {"good", 4}, {"good", 2}, {"good", 1}};

// SVT-AV1 presets run from 0 (slowest) to 13; libaom's cpu-used from 0 to 8.
const int kSvtAv1Presets[] = {12, 10, 8, 6, 4};
const int kAomCpuUsed[] = {8, 6, 4, 2, 1};

bool named(const AVCodec* encoder, const char* name) { return strcmp(encoder->name, name) == 0; }

}  // namespace

bool ZeEncoderSpeedByName(const std::string& name, ZeEncoderSpeed* speed) {
  for (int i = 0; i < 5; ++i) {
    if (name == kSpeedNames[i]) {
      *speed = static_cast<ZeEncoderSpeed>(i);
      return true;
    }
  }
  return false;
}

void ZeApplyEncoderSpeed(const AVCodec* encoder, ZeEncoderSpeed speed, AVDictionary** options) {
  if (!encoder || speed < ZE_SPEED_FASTEST || speed > ZE_SPEED_SLOWEST) return;
  if (named(encoder, "libx264") || named(encoder, "libx265")) {
    av_dict_set(options, "preset", kX26xPresets[speed], 0);
  } else if (named(encoder, "libvpx") || named(encoder, "libvpx-vp9")) {
    av_dict_set(options, "deadline", kVpxSpeeds[speed].deadline, 0);
    av_dict_set_int(options, "cpu-used", kVpxSpeeds[speed].cpuUsed, 0);
  } else if (named(encoder, "libsvtav1")) {
    av_dict_set_int(options, "preset", kSvtAv1Presets[speed], 0);
  } else if (named(encoder, "libaom-av1")) {
    av_dict_set_int(options, "cpu-used", kAomCpuUsed[speed], 0);
  }
}
