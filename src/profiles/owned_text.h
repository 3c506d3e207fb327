// The optional texts a profile owns (long names, descriptions): null or a
// NUL-terminated UTF-16 copy allocated with new[].
#pragma once

#include <stddef.h>

#include <duvizeziru/core/types.h>

// A new copy of text, or null for null. Throws std::bad_alloc.
ZeWChar* ZeNewOwnedText(const ZeWChar* text);
// A new text of exactly units code units plus a terminator, so stored texts
// that lack their own NUL still end. Throws std::bad_alloc.
ZeWChar* ZeNewOwnedTextOfUnits(const ZeWChar* units, size_t count);
// Frees and sets to null.
void ZeFreeOwnedText(ZeWChar*& text);
// Replaces the owned text by a copy of text (null clears). False, with the
// old text kept, when memory runs out.
bool ZeReplaceOwnedText(ZeWChar*& owned, const ZeWChar* text);
