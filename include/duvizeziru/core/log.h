// The process-wide log sink every library message goes through.
#pragma once

#include <duvizeziru/core/types.h>

ZE_EXTERN_C_BEGIN

// level: 0 information, 1 error, 2 warning. message: one formatted UTF-8 line
// without a trailing newline, valid only during the call.
typedef void (*ZeLogCallback)(int level, const char* message, void* user);

// The same, with the file the message is about: the path of the decoder's
// or muxer's file as the file system names it (UTF-8 for every name that is
// valid UTF-8; ZePathToUtf16 turns it back into the host's path), or null
// when it is about none. Valid only during the call.
typedef void (*ZeLogCallbackEx)(int level, const char* message, const char* source, void* user);

// Installs the sink for all threads; null restores the default (errors and
// warnings to stderr, information dropped). Either setter replaces the sink
// the other installed. Any thread may call them, a sink too.
//
// The sink runs on the thread that logs, never under a library lock, and on
// several threads at once: it must be thread-safe. It may call the library;
// the messages those calls log reach it after it returns. Messages of one
// thread arrive in the order they were logged. When a setter returns, no
// call of the sink it replaced is still running on another thread, so its
// user data may go.
ZE_EXPORT void ZeSetLogCallback(ZeLogCallback callback, void* user);
ZE_EXPORT void ZeSetLogCallbackEx(ZeLogCallbackEx callback, void* user);

ZE_EXTERN_C_END
