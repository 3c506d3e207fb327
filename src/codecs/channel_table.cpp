/*
 * Turns decoded float blocks, stored one channel group after another, into interleaved 16-bit
 * output and describes that output to FFmpeg. One table row, looked up by mode, drives both: its
 * groups choose the source of each output channel and its roles name what the channel carries. A
 * caller can test a layout with ZeLayoutMatchesRow first and rebuild it with ZeRowChannelLayout
 * only when it differs.
 */
#include "codecs/channel_table.h"

#include <string.h>

extern "C" {
#include <libavutil/mem.h>
}

const ZeChannelRow* ZeFindChannelRow(const ZeChannelRow* table, int count, int mode) {
  for (int i = 0; i < count; ++i) {
    if (table[i].mode == mode) return &table[i];
  }
  return nullptr;
}

void ZeInterleaveBlock(const ZeChannelRow& row, const float* groups, int16_t* output) {
  const int channels = row.channels;
  for (int c = 0; c < channels; ++c) {
    int16_t* out = output + c;
    // A silent channel still has to be written, or its slots would keep whatever the output buffer
    // held before.
    if (row.groups[c] < 0) {
      for (int i = 0; i < ZE_BLOCK_SAMPLES; ++i) out[i * channels] = 0;
      continue;
    }
    // Group 2 starts at float 512; as output channel 1 of 4 its samples land at output 1, 5, 9 and
    // so on.
    const float* in = groups + row.groups[c] * ZE_BLOCK_SAMPLES;
    for (int i = 0; i < ZE_BLOCK_SAMPLES; ++i) out[i * channels] = ZeBiasedFloatToS16(in[i]);
  }
}

namespace {

// The roles as a native mask, or 0 when they are not in FFmpeg's native
// order (or include silence).
uint64_t NativeMask(const ZeChannelRow& row) {
  uint64_t mask = 0;
  int last = -1;
  for (int c = 0; c < row.channels; ++c) {
    int role = row.roles[c];
    // A mask keeps no order of its own, so roles must rise strictly: left, centre, right is 0, 2,
    // 1 and fails at the 1. The test also rejects a repeated role, and the limit of 64 keeps the
    // shift below in range.
    if (role == AV_CHAN_UNUSED || role <= last || role >= 64) return 0;
    mask |= 1ULL << role;
    last = role;
  }
  return mask;
}

}  // namespace

bool ZeLayoutMatchesRow(const AVChannelLayout& layout, const ZeChannelRow& row) {
  if (layout.nb_channels != row.channels) return false;
  for (int c = 0; c < row.channels; ++c) {
    if (av_channel_layout_channel_from_index(&layout, c) != row.roles[c]) return false;
  }
  return true;
}

bool ZeRowChannelLayout(const ZeChannelRow& row, AVChannelLayout* layout) {
  // Frees the custom map of an earlier layout before its pointer is overwritten; if the allocation
  // below fails, the layout is left empty.
  av_channel_layout_uninit(layout);
  uint64_t mask = NativeMask(row);
  if (mask) return av_channel_layout_from_mask(layout, mask) == 0;
  // FFmpeg 5.1 has no helper for custom layouts: the map is av_malloc'd and
  // av_channel_layout_uninit frees it.
  AVChannelCustom* map =
      static_cast<AVChannelCustom*>(av_mallocz(row.channels * sizeof(AVChannelCustom)));
  if (!map) return false;
  for (int c = 0; c < row.channels; ++c) map[c].id = row.roles[c];
  layout->order = AV_CHANNEL_ORDER_CUSTOM;
  layout->nb_channels = row.channels;
  layout->u.map = map;
  return true;
}
