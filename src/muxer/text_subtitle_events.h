// Text subtitle events on their way to an ASS, SubRip or mov_text encoder.
// Events must reach a container in start order; MP4 text tracks hold one
// sample at a time, so the events shown together are joined into one.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

// One group of events that start at the same time, in microseconds.
struct ZeTextEventGroup {
  std::vector<std::string> events;  // "ReadOrder,Layer,Style,...,Text"
  int64_t start = 0;
  int64_t end = 0;
  bool empty() const { return events.empty(); }
};

// An event an MP4 text track shows until end (microseconds).
struct ZeShownTextEvent {
  int64_t end = 0;
  std::string event;
};

// Whether the codec is one of the text encoders the muxer writes.
bool ZeIsTextSubtitleEncoder(AVCodecID id);

// The record's events and display times (pts plus the display start and
// end), into group. An end not after the start takes the subtitle frames'
// default display length. False when the record has no time or no event.
bool ZeReadTextEvents(const AVSubtitle& record, ZeTextEventGroup& group);

// Encodes group with encoder into output (grown to fit, kept for reuse):
// the encoded size, or a negative FFmpeg error.
int ZeEncodeTextEvents(AVCodecContext* encoder, const ZeTextEventGroup& group,
                       std::vector<uint8_t>& output);
