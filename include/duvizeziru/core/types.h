// Basic types shared by every public header. Usable from C.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/export.h>

// The library's wide character: UTF-16 everywhere a text crosses the API.
// C has no distinct 16-bit character type; both are 16-bit unsigned units,
// so a text crosses between C and C++ hosts unchanged.
#ifdef __cplusplus
typedef char16_t ZeWChar;
#else
#include <stdbool.h>
typedef uint16_t ZeWChar;
#endif

// An enumeration stored as int32 (blobs, flat functions). C cannot give an
// enumeration a base type, so there the name is int32_t and the enumerators
// are plain constants: the same size and values on both sides.
#ifdef __cplusplus
#define ZE_FIXED_ENUM(name) enum name : int32_t
#else
#define ZE_FIXED_ENUM(name) \
  typedef int32_t name;     \
  enum name
#endif

// A library class a C host only holds pointers to.
#ifdef __cplusplus
#define ZE_OPAQUE_CLASS(name) class name
#else
#define ZE_OPAQUE_CLASS(name) typedef struct name name
#endif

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
