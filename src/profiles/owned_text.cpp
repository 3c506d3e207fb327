/*
 * Allocates, replaces and frees the owned texts, pairing new[] with delete[] throughout.
 */
#include "profiles/owned_text.h"

#include <algorithm>
#include <new>

#include <duvizeziru/core/text.h>

ZeWChar* ZeNewOwnedText(const ZeWChar* text) {
  if (!text) return nullptr;
  return ZeNewOwnedTextOfUnits(text, ZeWStrLen(text));
}

ZeWChar* ZeNewOwnedTextOfUnits(const ZeWChar* units, size_t count) {
  ZeWChar* copy = new ZeWChar[count + 1];
  std::copy(units, units + count, copy);
  copy[count] = 0;
  return copy;
}

void ZeFreeOwnedText(ZeWChar*& text) {
  delete[] text;
  text = nullptr;
}

bool ZeReplaceOwnedText(ZeWChar*& owned, const ZeWChar* text) {
  // Without this check the owned text would be copied onto itself needlessly.
  if (text == owned) return true;
  ZeWChar* copy = nullptr;
  try {
    copy = ZeNewOwnedText(text);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Freed only after copying, so text may point into the old one.
  delete[] owned;
  owned = copy;
  return true;
}
