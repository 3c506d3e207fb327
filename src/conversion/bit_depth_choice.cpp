/*
 * Settles whether a conversion's video is encoded with 8 or 10 bits. ZeSourceBitDepth reads the
 * source's depth from its pixel format, and ZeConversionState's run() hands that to
 * ZeChooseBitDepth, which weighs it against the option and the profile's codec. Without a reason
 * for 10, both answer 8.
 */
#include "conversion/bit_depth_choice.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/decoder/stream_details.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

namespace {

bool followsSourceDepth(ZeCodecID codec) {
  return codec == ZE_CODEC_HEVC || codec == ZE_CODEC_VP9 || codec == ZE_CODEC_AV1;
}

bool takesTenBits(ZeCodecID codec) { return codec == ZE_CODEC_H264 || followsSourceDepth(codec); }

std::string codecName(const CZeEncodecContext& video) {
  const ZeWChar* name = video.getCodecName();
  return name ? ZeUtf16ToUtf8(name) : std::string("video");
}

}  // namespace

int ZeSourceBitDepth(CZeDecoder& decoder) {
  ZeStreamDetails details;
  if (!decoder.VideoStreamValidate() ||
      !decoder.GetStreamDetails(ZE_STREAM_KIND_VIDEO, decoder.GetVideoStreamIndex(), &details))
    return 8;
  const std::string name = ZeUtf16ToUtf8(details.pixelFormat.c_str());
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(av_get_pix_fmt(name.c_str()));
  // The first component stands for the format: yuv420p10le gives 10. A name FFmpeg does not know
  // has no descriptor and gives 8.
  return d && d->nb_components > 0 ? d->comp[0].depth : 8;
}

bool ZeChooseBitDepth(int asked, const CZeMuxerContext& profile, int sourceBits, int& bits,
                      std::string& error) {
  // Set before the checks, so that bits holds a usable depth on the early returns too.
  bits = 8;
  if (asked != 0 && asked != 8 && asked != 10) {
    error = "--bit-depth is 8 or 10, not " + std::to_string(asked);
    return false;
  }
  const CZeEncodecContext* video = profile.getUsedVideoCodec();
  if (!video) {
    if (asked == 0) return true;
    error = "this profile writes no video: --bit-depth does not apply";
    return false;
  }
  const ZeCodecID codec = video->getCodecID();
  if (asked == 10 && !takesTenBits(codec)) {
    error = "the " + codecName(*video) + " encoder writes 8 bits only: --bit-depth 10 takes the H.264, HEVC, "
            "VP9 and AV1 profiles";
    return false;
  }
  // With nothing asked, a 10-bit source gives 10 for HEVC but 8 for H.264; a 12-bit source also
  // gives 10.
  if (asked == 10 || (asked == 0 && sourceBits > 8 && followsSourceDepth(codec))) bits = 10;
  return true;
}
