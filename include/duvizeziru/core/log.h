// The process-wide log sink every library message goes through.
#pragma once

#include <duvizeziru/core/types.h>

ZE_EXTERN_C_BEGIN

// level: 0 information, 1 error, 2 warning. message: one formatted UTF-8 line
// without a trailing newline, valid only during the call.
typedef void (*ZeLogCallback)(int level, const char* message, void* user);

// Installs the sink for all threads; null restores the default (errors and
// warnings to stderr, information dropped). Any thread may call it.
ZE_EXPORT void ZeSetLogCallback(ZeLogCallback callback, void* user);

ZE_EXTERN_C_END
