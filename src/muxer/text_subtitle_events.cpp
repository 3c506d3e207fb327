/*
 * Turns a decoded subtitle record into a group of ASS event strings with absolute times, and a
 * group into encoded bytes. Between the two steps the caller may regroup events, so the encoding
 * side builds a fresh record from the strings alone. That record carries only a display length;
 * the start time is left to the packet.
 */
#include "muxer/text_subtitle_events.h"

#include <new>

namespace {

// The display length of a subtitle that states none (the frames' own rule).
const int64_t kDefaultDisplayMicroseconds = 2000000;

}  // namespace

bool ZeIsTextSubtitleEncoder(AVCodecID id) {
  return id == AV_CODEC_ID_ASS || id == AV_CODEC_ID_SUBRIP || id == AV_CODEC_ID_MOV_TEXT;
}

bool ZeReadTextEvents(const AVSubtitle& record, ZeTextEventGroup& group) {
  group.events.clear();
  if (record.pts == AV_NOPTS_VALUE) return false;
  for (unsigned i = 0; record.rects && i < record.num_rects; ++i) {
    const AVSubtitleRect* rect = record.rects[i];
    if (rect && rect->ass && *rect->ass) group.events.emplace_back(rect->ass);
  }
  // Display times are milliseconds after pts, which is in microseconds: pts 5000000 with 500 and
  // 2500 gives 5500000 to 7500000.
  group.start = record.pts + static_cast<int64_t>(record.start_display_time) * 1000;
  group.end = record.pts + static_cast<int64_t>(record.end_display_time) * 1000;
  if (group.end <= group.start) group.end = group.start + kDefaultDisplayMicroseconds;
  return !group.events.empty();
}

int ZeEncodeTextEvents(AVCodecContext* encoder, const ZeTextEventGroup& group,
                       std::vector<uint8_t>& output) {
  // The encoders add markup around the text, never more than the text again.
  size_t needed = 4096;
  for (const std::string& event : group.events) needed += 2 * event.size();
  // The encoder takes the buffer size as an int. Two events of 100 bytes need 4096 + 400 = 4496.
  if (needed > INT32_MAX) return AVERROR(ERANGE);
  std::vector<AVSubtitleRect> rects;
  std::vector<AVSubtitleRect*> pointers;
  try {
    if (output.size() < needed) output.resize(needed);
    rects.resize(group.events.size());
    pointers.resize(group.events.size());
  } catch (const std::bad_alloc&) {
    return AVERROR(ENOMEM);
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    rects[i].type = SUBTITLE_ASS;
    // The encoders only read the event.
    rects[i].ass = const_cast<char*>(group.events[i].c_str());
    // rects already has its final size, so these pointers hold; the strings stay in group, which
    // must outlive the call.
    pointers[i] = &rects[i];
  }
  AVSubtitle subtitle = {};
  // start_display_time stays 0, as avcodec_encode_subtitle refuses any other value.
  subtitle.num_rects = static_cast<unsigned>(rects.size());
  subtitle.rects = pointers.data();
  subtitle.end_display_time = static_cast<uint32_t>((group.end - group.start) / 1000);
  return avcodec_encode_subtitle(encoder, output.data(), static_cast<int>(output.size()), &subtitle);
}
