// The codecs decoded by the library's own decoders instead of FFmpeg's.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/decoder/decoder.h>

struct ZeBuiltinRoute {
  ZeStreamKind kind;
  bool (*matches)(AVCodecID id);
  // Written as the stream's codec name when the route is taken.
  const char* codecName;
  // Both take the stream's context; open gives 0 or more on success.
  int (*open)(AVCodecContext* c);
  int (*close)(AVCodecContext* c);
  // Logged as a warning when open fails.
  const char* openFailedMessage;
};

// The route for a stream of this kind and codec; null when FFmpeg decodes it.
const ZeBuiltinRoute* ZeFindBuiltinRoute(ZeStreamKind kind, AVCodecID id);
