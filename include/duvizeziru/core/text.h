// UTF-8 <-> UTF-16 conversion: the only place the library converts text.
#pragma once

#include <string>

#include <duvizeziru/core/types.h>

// Invalid sequences become U+FFFD; a null input gives an empty string.
ZE_EXPORT std::u16string ZeUtf8ToUtf16(const char* text);
ZE_EXPORT std::u16string ZeUtf8ToUtf16(const std::string& text);
ZE_EXPORT std::string ZeUtf16ToUtf8(const ZeWChar* text);
ZE_EXPORT std::string ZeUtf16ToUtf8(const std::u16string& text);
// Length in units of a NUL-terminated UTF-16 text; 0 for null.
ZE_EXPORT size_t ZeWStrLen(const ZeWChar* text);
// Copies into dst of dstUnits (terminator included), cutting when needed.
// Returns the units written without the terminator.
ZE_EXPORT size_t ZeWStrCopy(ZeWChar* dst, size_t dstUnits, const ZeWChar* src);
