#include "muxer/encoder_choice.h"

namespace {

struct ZeEncoderPreference {
  AVCodecID id;
  const char* names[3];  // best first; null ends the list
};

// SVT-AV1 encodes many times faster than libaom at a like quality; the
// software encoders come before hardware ones that need a device.
const ZeEncoderPreference kPreferences[] = {
    {AV_CODEC_ID_AV1, {"libsvtav1", "libaom-av1", "librav1e"}},
    {AV_CODEC_ID_HEVC, {"libx265", nullptr, nullptr}},
    {AV_CODEC_ID_VP9, {"libvpx-vp9", nullptr, nullptr}},
    {AV_CODEC_ID_OPUS, {"libopus", nullptr, nullptr}},
};

}  // namespace

const AVCodec* ZeFindEncoder(AVCodecID id) {
  for (const ZeEncoderPreference& preference : kPreferences) {
    if (preference.id != id) continue;
    for (const char* name : preference.names) {
      const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
      if (codec) return codec;
    }
  }
  return avcodec_find_encoder(id);
}
