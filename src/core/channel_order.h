// The library's channel order: for each channel count, the role of each
// interleaved channel (FFmpeg's order for the layouts the encoders get).
// Decoded audio is put into this order, the stereo down-mix picks its
// channels from it by role, the encoders' layouts are its masks, and the
// built-in decoders' output tables are written in the same role names.
#pragma once

#include <stdint.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#define ZE_MAX_LIBRARY_CHANNELS 8

// Short names for channel roles, for tables written by hand.
namespace ze_channel_roles {
constexpr AVChannel U = AV_CHAN_UNUSED;
constexpr AVChannel L = AV_CHAN_FRONT_LEFT;
constexpr AVChannel R = AV_CHAN_FRONT_RIGHT;
constexpr AVChannel C = AV_CHAN_FRONT_CENTER;
constexpr AVChannel LFE = AV_CHAN_LOW_FREQUENCY;
constexpr AVChannel BL = AV_CHAN_BACK_LEFT;
constexpr AVChannel BR = AV_CHAN_BACK_RIGHT;
constexpr AVChannel BC = AV_CHAN_BACK_CENTER;
constexpr AVChannel LS = AV_CHAN_SIDE_LEFT;
constexpr AVChannel RS = AV_CHAN_SIDE_RIGHT;
}  // namespace ze_channel_roles

namespace ze_channel_order_detail {
using namespace ze_channel_roles;
constexpr AVChannel N = AV_CHAN_NONE;
// Row n - 1 holds the order for n channels.
inline constexpr AVChannel kOrders[ZE_MAX_LIBRARY_CHANNELS][ZE_MAX_LIBRARY_CHANNELS] = {
    {C, N, N, N, N, N, N, N},
    {L, R, N, N, N, N, N, N},
    {L, R, BC, N, N, N, N, N},
    {L, R, C, BC, N, N, N, N},
    {L, R, C, LS, RS, N, N, N},
    {L, R, C, LFE, LS, RS, N, N},
    {L, R, C, LFE, BC, LS, RS, N},
    {L, R, C, LFE, BL, BR, LS, RS},
};
}  // namespace ze_channel_order_detail

constexpr bool ZeHasLibraryChannelOrder(int channels) {
  return channels >= 1 && channels <= ZE_MAX_LIBRARY_CHANNELS;
}

// The role of channel index for channels; AV_CHAN_NONE outside the order.
constexpr AVChannel ZeLibraryChannelRole(int channels, int index) {
  if (!ZeHasLibraryChannelOrder(channels) || index < 0 || index >= channels) return AV_CHAN_NONE;
  return ze_channel_order_detail::kOrders[channels - 1][index];
}

// Where role stands for channels; -1 when the order lacks it.
constexpr int ZeLibraryChannelIndex(int channels, AVChannel role) {
  for (int i = 0; i < channels && i < ZE_MAX_LIBRARY_CHANNELS; ++i)
    if (ZeLibraryChannelRole(channels, i) == role) return i;
  return -1;
}

// FFmpeg's native mask of the order; 0 for counts outside it.
constexpr uint64_t ZeLibraryChannelMask(int channels) {
  uint64_t mask = 0;
  for (int i = 0; ZeHasLibraryChannelOrder(channels) && i < channels; ++i)
    mask |= 1ULL << ZeLibraryChannelRole(channels, i);
  return mask;
}

// Every order is FFmpeg's native order of its mask.
static_assert(ZeLibraryChannelMask(1) == AV_CH_LAYOUT_MONO, "1 channel");
static_assert(ZeLibraryChannelMask(2) == AV_CH_LAYOUT_STEREO, "2 channels");
static_assert(ZeLibraryChannelMask(3) == AV_CH_LAYOUT_2_1, "3 channels");
static_assert(ZeLibraryChannelMask(4) == AV_CH_LAYOUT_4POINT0, "4 channels");
static_assert(ZeLibraryChannelMask(5) == AV_CH_LAYOUT_5POINT0, "5 channels");
static_assert(ZeLibraryChannelMask(6) == AV_CH_LAYOUT_5POINT1, "6 channels");
static_assert(ZeLibraryChannelMask(7) == AV_CH_LAYOUT_6POINT1, "7 channels");
static_assert(ZeLibraryChannelMask(8) == AV_CH_LAYOUT_7POINT1, "8 channels");
