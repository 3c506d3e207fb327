// UTF-8 <-> UTF-16 conversion: the only place the library converts text.
#pragma once

#include <string>

#include <duvizeziru/core/types.h>

// Invalid sequences become U+FFFD; a null input gives an empty string.
ZE_EXPORT std::u16string ZeUtf8ToUtf16(const char* text);
ZE_EXPORT std::u16string ZeUtf8ToUtf16(const std::string& text);
ZE_EXPORT std::string ZeUtf16ToUtf8(const ZeWChar* text);
ZE_EXPORT std::string ZeUtf16ToUtf8(const std::u16string& text);

// File names are bytes on Linux and need not be UTF-8. These two carry any
// name through UTF-16 and back unchanged: a byte that is not part of a valid
// UTF-8 sequence becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF)
// and turns back into that byte. Other lone surrogates, which no name
// decoded here contains, become U+FFFD. Only for paths: texts from media
// files keep the conversions above and stay valid UTF-16.
ZE_EXPORT std::u16string ZePathToUtf16(const std::string& bytes);
ZE_EXPORT std::string ZeUtf16ToPath(const ZeWChar* path);
ZE_EXPORT std::string ZeUtf16ToPath(const std::u16string& path);
// Length in units of a NUL-terminated UTF-16 text; 0 for null.
ZE_EXPORT size_t ZeWStrLen(const ZeWChar* text);
// Copies into dst of dstUnits (terminator included), cutting when needed.
// Returns the units written without the terminator.
ZE_EXPORT size_t ZeWStrCopy(ZeWChar* dst, size_t dstUnits, const ZeWChar* src);
