// The constant-quality scales of the video encoders that have one.
#include <duvizeziru/muxer/encoder_tuning.h>

namespace {

// x264's CRF: 23 is its own default; six steps double or halve the size.
const ZeConstantQualityScale kX264 = {"H.264", 0, 51, {18, 20, 23, 26, 29}, false};
// libvpx's VP8 quality level: it works within the bitrate, which stays its
// ceiling; below 4 the encoder's lowest quantiser refuses it.
const ZeConstantQualityScale kVp8 = {"VP8", 4, 63, {8, 12, 18, 26, 34}, true};

}  // namespace

const ZeConstantQualityScale* ZeConstantQualityOf(ZeCodecID codec) {
  switch (codec) {
    case ZE_CODEC_H264: return &kX264;
    case ZE_CODEC_VP8: return &kVp8;
    default: return nullptr;
  }
}
