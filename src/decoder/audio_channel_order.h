// Decoded audio put into the library's channel order for its channel count
// (core/channel_order.h), whatever order the decoder produced it in.
#pragma once

#include <stdint.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "core/channel_order.h"


// Which decoded channels feed each output channel. A channel whose role the
// output order lacks goes to its nearest neighbour (a side or back surround
// to the back centre in four channels, a centre to both fronts...); output
// channels fed by several are their sum, saturated; none, silence.
struct ZeChannelMix {
  // Output channels; decoded channels (the stride of packed input). Streams
  // of more than eight channels keep their first eight.
  int channels = 0;
  int sourceChannels = 0;
  // True when every output channel is the decoded channel of its own index.
  bool identity = true;
  int sourceCount[ZE_MAX_LIBRARY_CHANNELS] = {};
  int8_t sources[ZE_MAX_LIBRARY_CHANNELS][ZE_MAX_LIBRARY_CHANNELS] = {};
};

// The mix from layout (as the decoder reports it) to the library's order.
// Unspecified orders are taken as already in it.
ZeChannelMix ZeChannelMixFor(const AVChannelLayout& layout);

// Writes samples sample frames of format (planar or packed) from planes
// (one per channel for planar, one for packed) into out, interleaved in the
// library's order, as many whole sample frames as capacity bytes hold.
// out may be planes[0] of a packed input (the samples are remapped in place).
// Returns the bytes written.
int ZeWriteLibraryOrder(const ZeChannelMix& mix, AVSampleFormat format,
                        const uint8_t* const* planes, int samples, uint8_t* out, int capacity);
