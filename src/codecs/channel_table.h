// Output layouts of the AC-3 and DTS decoders: which decoded channel group
// goes to which interleaved output channel, and the 16-bit conversion.
#pragma once

#include <stdint.h>
#include <string.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "core/channel_order.h"

#define ZE_MAX_OUTPUT_CHANNELS 6
#define ZE_BLOCK_SAMPLES 256

// One row of a decoder's output table, keyed by the library's channel mode
// after decoding (its flags with the level bit removed).
struct ZeChannelRow {
  int mode;
  int channels;
  // Decoded group feeding each output channel; -1 is silence.
  int8_t groups[ZE_MAX_OUTPUT_CHANNELS];
  // What each output channel carries; AV_CHAN_UNUSED for silence.
  AVChannel roles[ZE_MAX_OUTPUT_CHANNELS];
};

// The row for mode in a table of count rows, or null.
const ZeChannelRow* ZeFindChannelRow(const ZeChannelRow* table, int count, int mode);

// One decoded sample, biased by 384 (so the 16-bit value sits in the low bits
// of the float's mantissa), to signed 16-bit with saturation.
inline int16_t ZeBiasedFloatToS16(float sample) {
  int32_t bits;
  memcpy(&bits, &sample, sizeof(bits));
  if (bits > 0x43C07FFF) return 32767;
  if (bits < 0x43BF8000) return -32768;
  return static_cast<int16_t>(bits - 0x43C00000);
}

// Interleaves one block (ZE_BLOCK_SAMPLES per group, groups one after the
// other) into output as the row says.
void ZeInterleaveBlock(const ZeChannelRow& row, const float* groups, int16_t* output);

// True when layout already describes the row's output.
bool ZeLayoutMatchesRow(const AVChannelLayout& layout, const ZeChannelRow& row);

// Makes layout describe the row's output: FFmpeg's native order when the
// roles are in it, a custom order otherwise. False when memory runs out.
bool ZeRowChannelLayout(const ZeChannelRow& row, AVChannelLayout* layout);
