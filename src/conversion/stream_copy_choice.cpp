/*
 * Decides for video and for audio whether the source's packets are copied or encoded anew. Each
 * kind passes through chooseKind, which looks for the first obstacle to a copy. For a copy asked
 * by option an obstacle is an error; under the automatic setting it just means that the kind is
 * encoded.
 */
#include "conversion/stream_copy_choice.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/coded_stream.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/muxer/muxer.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "core/legacy_ids.h"

namespace {

// The first option given that changes the kind's pictures or sound; "" when
// none does.
std::string changeAsked(const ZeConversionSettings& s, ZeStreamKind kind) {
  const ZeProfileChoices& c = s.choices;
  if (kind == ZE_STREAM_KIND_VIDEO) {
    if (c.width > 0) return "--size";
    if (!c.frameRate.empty()) return "--frame-rate";
    if (c.videoBitrate > 0) return "--bitrate";
    // Quality and crf count as given from 0 up, whereas a size or bit rate of 0 means not given.
    if (c.quality >= 0) return "--quality";
    if (s.crf >= 0) return "--crf";
    if (s.constantQuality) return "--quality-mode constant";
    if (s.speed != ZE_SPEED_PROFILE) return "--speed";
    if (s.bitDepth != 0) return "--bit-depth";
    if (s.deinterlace) return "--deinterlace";
    if (s.burnSubtitles) return "--burn-subtitles";
    return "";
  }
  if (c.channels > 0) return "--channels";
  if (c.sampleRate > 0) return "--sample-rate";
  if (c.audioBitrate > 0) return "--audio-bitrate";
  return "";
}

// What sets video apart from audio in chooseKind. The encoder is null when the profile uses none
// for the kind.
struct KindFacts {
  const char* name;    // "video"
  const char* option;  // "--copy-video"
  bool asked;
  CZeEncodecContext* encoder;
};

// Whether the kind is copied: false with error when asked and impossible.
bool chooseKind(const ZeConversionSettings& s, CZeDecoder& decoder, CZeMuxerContext& profile, ZeStreamKind kind,
                const KindFacts& k, bool& copy, std::string& error) {
  // Set first, so that each early return leaves the kind to be encoded.
  copy = false;
  if (!k.asked && !s.copyAuto) return true;
  CZeCodecParameters source;
  bool encodes = k.encoder && k.encoder->getCodecInterlID() != 0;
  // Holds the first obstacle found, empty for none. The order matters: source is filled by the
  // second test and read by the last.
  std::string why;
  if (!encodes) why = std::string("this profile writes no ") + k.name;
  else if (!decoder.GetCodecParameters(kind, &source)) why = std::string("the input has no ") + k.name;
  else if (!changeAsked(s, kind).empty()) why = "it does not go with " + changeAsked(s, kind);
  else why = ZeStreamCopyRefusal(&profile, source);
  // The automatic setting also wants equal codecs: an H.264 source is copied under an H.264
  // profile but encoded under an HEVC one. An empty reason also proves that the encoder exists and
  // source is filled. An asked copy skips this comparison.
  if (!k.asked) {
    copy = why.empty() && source.get()->codec_id == ZeToAVCodecID(k.encoder->getCodecInterlID());
    return true;
  }
  if (!why.empty()) {
    error = std::string(k.option) + ": " + why;
    return false;
  }
  copy = true;
  return true;
}

}  // namespace

bool ZeChooseStreamCopies(const ZeConversionSettings& settings, CZeDecoder& decoder, CZeMuxerContext& profile,
                          ZeStreamCopyChoice& choice, std::string& error) {
  const KindFacts video = {"video", "--copy-video", settings.copyVideo, profile.getUsedVideoCodec()};
  const KindFacts audio = {"audio", "--copy-audio", settings.copyAudio, profile.getUsedAudioCodec()};
  // A video error ends the choice here, leaving choice.audio untouched.
  return chooseKind(settings, decoder, profile, ZE_STREAM_KIND_VIDEO, video, choice.video, error) &&
         chooseKind(settings, decoder, profile, ZE_STREAM_KIND_AUDIO, audio, choice.audio, error);
}
