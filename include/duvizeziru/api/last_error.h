// Why the calling thread's last failed call failed, for the flat functions
// that say they tell it. Usable from C.
#pragma once

#include <duvizeziru/core/types.h>

ZE_EXTERN_C_BEGIN

// UTF-8 text of the calling thread's last failure among the functions that
// document it ("" when the last such call succeeded, or none was made).
// Each such function clears it on entry, so the text always belongs to the
// latest of them. Owned by the library, one per thread, valid until that
// thread's next call of such a function. Never null.
ZE_EXPORT const char* ZeGetLastErrorUtf8(void);

ZE_EXTERN_C_END
