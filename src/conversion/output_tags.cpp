/*
 * Collects the tags an output file takes over from its source. Stream tags follow the decoder's
 * current stream choice, so that must be settled first; they are still returned when the file's
 * own tags cannot be read.
 */
#include "conversion/output_tags.h"

#include <algorithm>
#include <cmath>

#include <duvizeziru/core/text.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/decoder/decoder.h>

namespace {

ZeOutputStreamTags streamTags(CZeDecoder& decoder, ZeStreamKind kind, int index) {
  ZeOutputStreamTags tags;
  ZeStreamDetails details;
  if (index < 0 || !decoder.GetStreamDetails(kind, index, &details)) return tags;
  tags.language = ZeUtf16ToUtf8(details.language);
  tags.title = ZeUtf16ToUtf8(details.title);
  return tags;
}

}  // namespace

ZeOutputTags ZeOutputTagsOf(CZeDecoder& decoder, double startSeconds, double durationSeconds) {
  ZeOutputTags out;
  out.video = streamTags(decoder, ZE_STREAM_KIND_VIDEO, decoder.GetVideoStreamIndex());
  out.audio = streamTags(decoder, ZE_STREAM_KIND_AUDIO, decoder.GetAudioStreamIndex());
  out.subtitle = streamTags(decoder, ZE_STREAM_KIND_SUBTITLE, decoder.GetSubtitleStreamIndex());
  ZeFileTags source;
  if (!decoder.GetFileTags(&source)) return out;
  out.file = std::move(source.tags);
  const long long start = startSeconds > 0 ? ZeSecondsToTimeUnits(startSeconds, ZeRounding::Nearest) : 0;
  // -1 stands for an open end, which leaves chapter ends unclipped.
  const long long end = durationSeconds >= 0 ? ZeSecondsToTimeUnits(durationSeconds, ZeRounding::Nearest) : -1;
  for (ZeChapterMark& mark : source.chapters) {
    // For a cut from 10 s lasting 20 s, a chapter at 5-15 s becomes 0-5, one at 25-40 becomes
    // 15-20, and one at 0-8 ends at -2 and is dropped.
    mark.start = std::max(0LL, mark.start - start);
    mark.end -= start;
    if (end >= 0) mark.end = std::min(mark.end, end);
    if (mark.end > mark.start) out.chapters.push_back(std::move(mark));
  }
  return out;
}
