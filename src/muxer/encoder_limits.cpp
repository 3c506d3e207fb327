/*
 * Tests encoder settings against fixed ranges and describes the first problem found; an empty
 * string means the settings passed. ZeEncoderSettingsProblem picks the checks by stream kind:
 * video goes through width, height, frame duration and bitrate in that order, audio through sample
 * rate, channels and bitrate, and subtitles have none. The video bitrate range also depends on the
 * codec.
 */
#include "muxer/encoder_limits.h"

#include <stdio.h>

#include "core/legacy_ids.h"


namespace {

constexpr int64_t kMaxVideoBitrate = 1000000000;
// MPEG-2's highest level; FFmpeg's MPEG-1/2 rate control gives up beyond it.
constexpr int64_t kMaxMpeg12Bitrate = 80000000;
constexpr int64_t kMaxAudioBitrate = 100000000;
// Below a macroblock the scaler and several encoders write outside the
// picture; beyond this FFmpeg's image checks refuse the buffers.
constexpr int kMinPictureSide = 16;
constexpr int kMaxPictureSide = 16384;
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
constexpr int kMaxChannels = 8;  // the library's channel orders end at 7.1
// Together with the next constant this bounds the frame duration, from 1/1000 s to 10 s.
constexpr int64_t kMaxFramesPerSecond = 1000;
constexpr int64_t kMaxSecondsPerFrame = 10;

std::string outOfRange(const char* what, int64_t value, int64_t low, int64_t high,
                       const char* unit) {
  char text[160];
  // The unit brings its own leading space, as in "video width 8 is out of range (16 to 16384
  // pixels)", so an empty unit leaves no gap before the bracket. snprintf cuts longer text to fit
  // the buffer.
  snprintf(text, sizeof text, "%s %lld is out of range (%lld to %lld%s)", what,
           static_cast<long long>(value), static_cast<long long>(low),
           static_cast<long long>(high), unit);
  return text;
}

// Encoders built on FFmpeg's MPEG video core: they divide by the bitrate
// and abort on 0.
bool usesMpegRateControl(AVCodecID id) {
  // A codec missing from this list may have a bitrate of 0, so an encoder that divides by the
  // bitrate has to be named here.
  switch (id) {
    case AV_CODEC_ID_MPEG1VIDEO: case AV_CODEC_ID_MPEG2VIDEO: case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H261: case AV_CODEC_ID_H263: case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_MSMPEG4V1: case AV_CODEC_ID_MSMPEG4V2: case AV_CODEC_ID_MSMPEG4V3:
    case AV_CODEC_ID_MJPEG: case AV_CODEC_ID_FLV1: case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2: case AV_CODEC_ID_RV10: case AV_CODEC_ID_RV20:
      return true;
    default: return false;
  }
}

bool isMpeg12(AVCodecID id) {
  return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

std::string videoBitrateProblem(const ZeEncoderSettings& s, AVCodecID id) {
  // A bitrate of 0 passes for H.264 but not for MPEG-4; 90000000 passes for both but is too high
  // for MPEG-2.
  const int64_t low = usesMpegRateControl(id) ? 1 : 0;
  const int64_t high = isMpeg12(id) ? kMaxMpeg12Bitrate : kMaxVideoBitrate;
  if (s.bitrate >= low && s.bitrate <= high) return {};
  return outOfRange("video bitrate", s.bitrate, low, high, " bit/s");
}

std::string frameRateProblem(const ZeEncoderSettings& s) {
  const int64_t num = s.framerateNum, den = s.framerateDen;
  // The fraction is the seconds one frame lasts, not frames per second. Multiplying crosswise
  // avoids rounding: 1001/30000 passes, since 30000 <= 1001000 and 1001 <= 300000, while 1/2000
  // fails because 2000 > 1000. Zero or negative terms are refused first.
  if (num > 0 && den > 0 && den <= num * kMaxFramesPerSecond && num <= den * kMaxSecondsPerFrame)
    return {};
  char text[160];
  snprintf(text, sizeof text,
           "video frame duration %lld/%lld s is out of range (1/%lld to %lld s)",
           static_cast<long long>(num), static_cast<long long>(den),
           static_cast<long long>(kMaxFramesPerSecond),
           static_cast<long long>(kMaxSecondsPerFrame));
  return text;
}

std::string videoProblem(const ZeEncoderSettings& s, AVCodecID id) {
  if (s.width < kMinPictureSide || s.width > kMaxPictureSide)
    return outOfRange("video width", s.width, kMinPictureSide, kMaxPictureSide, " pixels");
  if (s.height < kMinPictureSide || s.height > kMaxPictureSide)
    return outOfRange("video height", s.height, kMinPictureSide, kMaxPictureSide, " pixels");
  std::string problem = frameRateProblem(s);
  // The bitrate is looked at only when the frame duration passed, so one call reports one problem.
  if (problem.empty()) problem = videoBitrateProblem(s, id);
  return problem;
}

std::string audioProblem(const ZeEncoderSettings& s) {
  if (s.sampleRate < kMinSampleRate || s.sampleRate > kMaxSampleRate)
    return outOfRange("audio sample rate", s.sampleRate, kMinSampleRate, kMaxSampleRate, " Hz");
  if (s.channels < 1 || s.channels > kMaxChannels)
    return outOfRange("audio channel count", s.channels, 1, kMaxChannels, "");
  // Zero is accepted here for every audio codec, unlike the video check with its codec-dependent
  // minimum.
  if (s.bitrate < 0 || s.bitrate > kMaxAudioBitrate)
    return outOfRange("audio bitrate", s.bitrate, 0, kMaxAudioBitrate, " bit/s");
  return {};
}

}  // namespace

std::string ZeEncoderSettingsProblem(const ZeEncoderSettings& settings) {
  switch (ZeMuxStreamKindOf(settings.codecId)) {
    // The stream kind comes from codecId, but the bitrate limits follow the codec that
    // legacyCodecId maps to.
    case ZE_MUX_STREAM_VIDEO: return videoProblem(settings, ZeToAVCodecID(settings.legacyCodecId));
    case ZE_MUX_STREAM_AUDIO: return audioProblem(settings);
    case ZE_MUX_STREAM_SUBTITLE: return {};
  }
  // Reached only for a kind outside the three cases above, which passes without any check.
  return {};
}
