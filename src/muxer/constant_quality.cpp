// The constant-quality scales of the video encoders that have one.
#include <duvizeziru/muxer/encoder_tuning.h>

namespace {

// x264's CRF: 23 is its own default; six steps double or halve the size.
const ZeConstantQualityScale kX264 = {"H.264", 0, 51, {18, 20, 23, 26, 29}, false};
// libvpx's VP8 quality level: it works within the bitrate, which stays its
// ceiling; below 4 the encoder's lowest quantiser refuses it.
const ZeConstantQualityScale kVp8 = {"VP8", 4, 63, {8, 12, 18, 26, 34}, true};

// x265's CRF: 28 is its own default and looks like x264's 23.
const ZeConstantQualityScale kX265 = {"HEVC", 0, 51, {20, 24, 28, 31, 34}, false};
// libvpx's VP9 quality without a bitrate is its pure constant-quality mode.
const ZeConstantQualityScale kVp9 = {"VP9", 0, 63, {24, 28, 32, 37, 42}, false};
// AV1's quantiser scale (SVT-AV1 and libaom alike); 0 is not a CRF to
// SVT-AV1, which falls back to its bitrate with it.
const ZeConstantQualityScale kAv1 = {"AV1", 1, 63, {24, 30, 35, 42, 50}, false};

}  // namespace

const ZeConstantQualityScale* ZeConstantQualityOf(ZeCodecID codec) {
  switch (codec) {
    case ZE_CODEC_H264: return &kX264;
    case ZE_CODEC_VP8: return &kVp8;
    case ZE_CODEC_HEVC: return &kX265;
    case ZE_CODEC_VP9: return &kVp9;
    case ZE_CODEC_AV1: return &kAv1;
    default: return nullptr;
  }
}
