// Basic types shared by every public header.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/export.h>

// The library's wide character: UTF-16 everywhere a text crosses the API.
typedef char16_t ZeWChar;

// Timestamps, durations and lengths: 100 ns units; this value marks "none".
#define ZE_NOPTS_VALUE ((int64_t)0x8000000000000000ULL)
#define ZE_TIME_UNITS_PER_SECOND 10000000LL

// Units, terminator included, of the library's fixed-size name buffers (codec
// names). Paths are not bound by it: they go up to the system's limit.
#define ZE_MAX_PATH 260

enum ZeLogType {
  ZE_LOG_INFO = 0,
  ZE_LOG_ERROR = 1,
  ZE_LOG_WARNING = 2,
};
