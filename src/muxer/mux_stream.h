// One output stream of a muxer: the encoder and where its packets go.
#pragma once

#include "core/av_ptr.h"

// Created by whoever holds the container: the muxer for FFmpeg containers
// (stream is then the container's AVStream, which the container owns) or an
// implementation's createStream (stream null). The creator owns the record
// and frees it once; the record owns its encoder context.
struct ZeMuxStream {
  ZeCodecContextPtr encoder;
  // The time base packets are written in: the container stream's, read
  // again after the header was written, or the implementation's own.
  AVRational timeBase = {1, 90000};
  int index = 0;
  AVStream* stream = nullptr;
};
