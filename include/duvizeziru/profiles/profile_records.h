// The value-and-name records of profile lists. Their layouts are stored byte
// for byte in profile blobs, so they must never change.
#pragma once

#include <stddef.h>

#include <duvizeziru/core/types.h>

#define ZE_PROFILE_NAME_UNITS 32

// Frame-rate entries hold the frame duration num/den seconds (1001/30000 for
// 29.97 frames per second). Resolution entries hold the height in num and the
// width in den. name is NUL-terminated UTF-16.
struct ZeRational {
  int32_t num;
  int32_t den;
  ZeWChar name[ZE_PROFILE_NAME_UNITS];
};

// Bitrates in bits per second, sample rates in hertz, channel counts.
struct ZeElement {
  int32_t value;
  ZeWChar name[ZE_PROFILE_NAME_UNITS];
};

static_assert(sizeof(ZeWChar) == 2, "profile names are UTF-16 code units");
static_assert(sizeof(ZeRational) == 72, "ZeRational is 72 bytes in blobs");
static_assert(offsetof(ZeRational, num) == 0, "ZeRational layout");
static_assert(offsetof(ZeRational, den) == 4, "ZeRational layout");
static_assert(offsetof(ZeRational, name) == 8, "ZeRational layout");
static_assert(sizeof(ZeElement) == 68, "ZeElement is 68 bytes in blobs");
static_assert(offsetof(ZeElement, value) == 0, "ZeElement layout");
static_assert(offsetof(ZeElement, name) == 4, "ZeElement layout");
