// What differs between the video, audio and subtitle streams of a decoder:
// their media type and their messages.
#pragma once

extern "C" {
#include <libavutil/avutil.h>
}

#include <duvizeziru/decoder/decoder.h>

struct ZeStreamKindInfo {
  AVMediaType mediaType;
  const char* nameFormat;          // display name, formatted with index + 1
  const char* setFailedFormat;     // stream index, stream count
  const char* usingStreamFormat;   // stream name; null when not logged
  const char* unsupportedFormat;   // codec name
  const char* openFailedFormat;    // codec name
};

const ZeStreamKindInfo& ZeGetStreamKindInfo(ZeStreamKind kind);
// The kind of a media type; ZE_STREAM_KIND_COUNT for the others.
ZeStreamKind ZeStreamKindOf(int mediaType);
