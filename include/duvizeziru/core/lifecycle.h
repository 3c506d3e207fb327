// Library start-up and shutdown, the process-wide FFmpeg lock, error texts,
// the clock and the table of input file types.
#pragma once

#include <duvizeziru/core/types.h>

ZE_EXTERN_C_BEGIN

// Creates the global lock and silences FFmpeg's own log. Returns 1; a second
// call does nothing. Call on one thread while no other library call runs.
ZE_EXPORT int ZeInitialiduVizezIru(void);
// Destroys the global lock; nothing when not initialized.
ZE_EXPORT void ZeDeinitialiduVizezIru(void);

// Enter/leave the global lock (recursive). Both do nothing, and never block,
// while the library is not initialized.
ZE_EXPORT void ZeEnterCodecLibCritical(void);
ZE_EXPORT void ZeLeaveCodecLibCritical(void);

// Wall-clock microseconds, low 32 bits: compare differences only.
ZE_EXPORT unsigned int ZeGetSystemTicks(void);

// Text of an FFmpeg error code in the calling thread's 260-byte buffer,
// valid until that thread calls again.
ZE_EXPORT const char* ZeGetAVErrorDescri(int errorCode);

// The input file types table (58 rows). Texts are owned by the library.
// An index outside 0..57 gives null or 0.
ZE_EXPORT int ZeGetSupportFileTypesCount(void);
ZE_EXPORT const ZeWChar* ZeGetSupportFileTypesExt(int index);
ZE_EXPORT const ZeWChar* ZeGetSupportFileTypesDesci(int index);
ZE_EXPORT int ZeGetSupportFileTypesID(int index);
ZE_EXPORT int ZeIsAudioFileTypes(int index);

ZE_EXTERN_C_END

#ifdef __cplusplus
// Holds the global lock for a scope, under the same rule as the functions.
class ZeCodecLibLock {
public:
  ZeCodecLibLock() { ZeEnterCodecLibCritical(); }
  ~ZeCodecLibLock() { ZeLeaveCodecLibCritical(); }
  ZeCodecLibLock(const ZeCodecLibLock&) = delete;
  ZeCodecLibLock& operator=(const ZeCodecLibLock&) = delete;
};
#endif
