/* FFmpeg's own messages (its errors, and the assertion text it prints
 * before it aborts) through the library's log sink. C-compatible. */
#pragma once

#include <stdint.h>

#include <duvizeziru/core/export.h>

ZE_EXTERN_C_BEGIN

/* Levels on FFmpeg's own scale: a message is passed on when its level is
 * at or below the one chosen. FATAL includes the assertions. */
#define ZE_FFMPEG_LOG_OFF (-8)
#define ZE_FFMPEG_LOG_FATAL 8
#define ZE_FFMPEG_LOG_ERROR 16
#define ZE_FFMPEG_LOG_WARNING 24
#define ZE_FFMPEG_LOG_INFO 32
#define ZE_FFMPEG_LOG_VERBOSE 40

/* Chooses which of FFmpeg's messages reach the sink (ZeSetLogCallback),
 * one line per message, prefixed "FFmpeg: " and the reporting component:
 * fatal and error messages as errors (level 1), warnings as warnings (2),
 * the rest as information (0). ZE_FFMPEG_LOG_OFF, the default, drops them
 * all. Values below OFF mean OFF. Any thread, any time, also before the
 * library is initialised. An assertion's line is delivered at once, even
 * from inside a library lock, because the process ends right after it. */
ZE_EXPORT void ZeSetFFmpegLogLevel(int32_t level);
/* The level chosen last. */
ZE_EXPORT int32_t ZeGetFFmpegLogLevel(void);

ZE_EXTERN_C_END
