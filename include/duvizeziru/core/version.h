// The library's version, as the headers a host compiles against give it and
// as the loaded library reports it. Usable from C.
#pragma once

#include <duvizeziru/core/export.h>

#define DUVIZEZIRU_VERSION_MAJOR 0
#define DUVIZEZIRU_VERSION_MINOR 1
#define DUVIZEZIRU_VERSION_PATCH 0
#define DUVIZEZIRU_VERSION_STRING "0.1.0"

ZE_EXTERN_C_BEGIN

// "MAJOR.MINOR.PATCH" of the library actually loaded, which may differ from
// the macros above when a host runs against another build. Static text, never
// null; any thread may call it, before ZeInitialiduVizezIru too.
ZE_EXPORT const char* ZeGetVersionString(void);

// The FFmpeg the library runs on, as loaded: "FFmpeg 5.1.x (libavformat
// 59.27.100, libavcodec ..., libavutil ..., libswscale ..., libswresample
// ...)". Static text, never null; any thread may call it.
ZE_EXPORT const char* ZeGetFFmpegVersionString(void);

ZE_EXTERN_C_END
