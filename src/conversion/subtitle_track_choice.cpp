/*
 * Settles what happens to subtitles in two steps. ZeChooseSubtitleStream selects a stream on the
 * decoder; ZePlanSubtitles then looks at that stream's content and returns a plan to burn it in,
 * to write it as a soft track, or to leave it out with a note. Planning a soft track also changes
 * the profile, which gains the codec context and has it selected.
 */
#include "conversion/subtitle_track_choice.h"

#include <ctype.h>

#include <new>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

namespace {

bool isText(ZeSubtitleContent content) {
  return content == ZE_SUBTITLE_CONTENT_STYLED || content == ZE_SUBTITLE_CONTENT_TEXT;
}

// "AVI" for ".avi".
std::string containerName(CZeMuxerContext& profile) {
  const ZeWChar* extension = profile.getMuxerExtension();
  std::string name = extension ? ZeUtf16ToUtf8(extension) : "";
  if (!name.empty() && name[0] == '.') name.erase(0, 1);
  // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast.
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return name.empty() ? "these" : name;
}

bool addSoftTrack(CZeMuxerContext& profile, ZeCodecID codec) {
  if (profile.getSupportSubpCodecCount() >= ZE_MAX_CODECS_PER_KIND) return false;
  CZeEncodecContext* context = new (std::nothrow) CZeEncodecContext(codec, &profile);
  if (!context) return false;
  // Adding reports no result, so success is checked by selecting the last entry and comparing
  // pointers: with two codecs already present, the new one must answer at index 2.
  profile.addSubpEncodecContext(context);
  profile.setUsedSubpCodec(profile.getSupportSubpCodecCount() - 1);
  return profile.getUsedSubpCodec() == context;
}

}  // namespace

ZeCodecID ZeSoftSubtitleCodec(ZeMuxerID container, ZeSubtitleContent content) {
  if (content == ZE_SUBTITLE_CONTENT_NONE) return ZE_CODEC_NONE;
  switch (container) {
    case ZE_MUXER_MKV:
      return content == ZE_SUBTITLE_CONTENT_STYLED ? ZE_CODEC_ASS
             : content == ZE_SUBTITLE_CONTENT_TEXT ? ZE_CODEC_SUBRIP
                                                   : ZE_CODEC_DVDSUB;
    case ZE_MUXER_MP4: case ZE_MUXER_MOV: case ZE_MUXER_M4V:
      return isText(content) ? ZE_CODEC_MOV_TEXT : ZE_CODEC_NONE;
    case ZE_MUXER_DVD: case ZE_MUXER_DVD_SCALE: case ZE_MUXER_VOB: case ZE_MUXER_MPG:
      return content == ZE_SUBTITLE_CONTENT_BITMAP ? ZE_CODEC_DVDSUB : ZE_CODEC_NONE;
    default: return ZE_CODEC_NONE;
  }
}

bool ZeChooseSubtitleStream(CZeDecoder& d, long long index, std::string& error) {
  const int count = d.GetSubtitleStreamCount();
  if (index == ZeConversionSettings::kAutomaticStream) {
    // No streams is a success here, so a caller that needs one must check the count itself.
    if (count == 0) return true;
    index = 0;
    // With default marks 0, 0, 1 the index becomes 2; with no mark it stays 0.
    for (int i = 0; i < count; ++i) {
      if (d.IsStreamDefault(ZE_STREAM_KIND_SUBTITLE, i)) {
        index = i;
        break;
      }
    }
  }
  // The range is checked on the long long, so a huge index cannot wrap into a valid int.
  if (index >= 0 && index < count && d.SetSubtitleStreamIndex(static_cast<int>(index))) return true;
  error = "--subtitle-stream " + std::to_string(index) + ": the input has " + std::to_string(count) +
          " subtitle streams";
  return false;
}

ZeSubtitlePlan ZePlanSubtitles(CZeDecoder& decoder, ZeSubtitleMode mode, CZeMuxerContext& profile) {
  ZeSubtitlePlan plan;
  CZeEncodecContext* video = profile.getUsedVideoCodec();
  ZeSubtitleContent content = decoder.GetSubtitleContent();
  // These cases return the empty plan without a note.
  if (mode == ZeSubtitleMode::None || content == ZE_SUBTITLE_CONTENT_NONE || !video ||
      video->getCodecInterlID() == 0)
    return plan;
  // Burning is settled before the container is asked, since subtitles drawn into the picture need
  // no track.
  if (mode == ZeSubtitleMode::Burn) {
    plan.burn = true;
    return plan;
  }
  ZeCodecID codec = ZeSoftSubtitleCodec(profile.getMuxerID(), content);
  if (codec == ZE_CODEC_NONE) {
    plan.note = "the subtitles are left out: " + containerName(profile) + " files cannot carry " +
                (isText(content) ? "text" : "picture") + " subtitles (--subtitles burn draws them in)";
    return plan;
  }
  if (!addSoftTrack(profile, codec)) {
    plan.note = "the subtitles are left out: the profile takes no further subtitle codec";
    return plan;
  }
  plan.softCodec = codec;
  // Fetched for mov_text as well as for ASS and SubRip; bitmaps have no header.
  if (isText(content)) decoder.GetSubtitleAssHeader(plan.assHeader);
  return plan;
}
