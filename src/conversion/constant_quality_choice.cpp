/*
 * Turns --crf or a quality level into the one CRF handed to the video encoder. The codec's scale
 * supplies the limits, the value behind each level and whether a bitrate may go along. A request
 * that does not fit is refused before choices is changed.
 */
#include "conversion/constant_quality_choice.h"

#include <duvizeziru/core/text.h>
#include <duvizeziru/muxer/encoder_tuning.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

namespace {

std::string rangeOf(const ZeConstantQualityScale& scale) {
  return std::to_string(scale.best) + " (best) to " + std::to_string(scale.worst) + " (smallest)";
}

// The scale of the profile's video encoder; null with error when it has none.
const ZeConstantQualityScale* scaleOf(const CZeMuxerContext& profile, std::string& error) {
  const CZeEncodecContext* video = profile.getUsedVideoCodec();
  if (!video) {
    error = "--crf and --quality-mode constant need a profile with video";
    return nullptr;
  }
  const ZeConstantQualityScale* scale = ZeConstantQualityOf(video->getCodecID());
  if (!scale) {
    const ZeWChar* name = video->getCodecName();
    error = "the " + (name ? ZeUtf16ToUtf8(name) : std::string("video")) +
            " encoder has no constant quality: --crf and --quality-mode constant take the H.264, HEVC, "
            "VP8, VP9 and AV1 profiles";
  }
  return scale;
}

}  // namespace

bool ZeChooseConstantQuality(const ZeConversionSettings& settings, const CZeMuxerContext& profile,
                             ZeProfileChoices& choices, int& crf, std::string& error) {
  crf = -1;
  // -1 marks a crf that was not given; without constant mode either, the profile is not even
  // looked at.
  const bool given = settings.crf != -1;
  if (!given && !settings.constantQuality) return true;
  const ZeConstantQualityScale* scale = scaleOf(profile, error);
  if (!scale) return false;
  if (given && (settings.crf < scale->best || settings.crf > scale->worst)) {
    error = std::string("--crf for ") + scale->codecName + " is " + rangeOf(*scale) + ", not " +
            std::to_string(settings.crf);
    return false;
  }
  if (given && choices.quality >= 0) {
    error = "give --crf or --quality, not both";
    return false;
  }
  // A codec whose scale allows a ceiling keeps the bitrate beside its CRF; for the others the two
  // would contradict each other.
  if (choices.videoBitrate > 0 && !scale->bitrateCeiling) {
    error = std::string("--bitrate does not apply with constant quality: ") + scale->codecName +
            " encodes to the quality alone";
    return false;
  }
  if (given) {
    crf = settings.crf;
    return true;
  }
  // -1 means no level was named. The check also keeps the index into levels within 0 to 4.
  if (choices.quality < -1 || choices.quality > 4) {
    error = "--quality is one of highest, high, normal, low, lowest";
    return false;
  }
  // Level 1 (high) takes levels[1]; no level takes levels[2], normal.
  crf = scale->levels[choices.quality >= 0 ? choices.quality : 2];
  // The level chose the CRF, not the bitrates.
  choices.quality = -1;
  return true;
}
