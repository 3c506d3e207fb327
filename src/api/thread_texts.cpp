/*
 * Keeps one string per slot and thread, so setting, clearing and reading the last error all work
 * on the calling thread's own text without a lock.
 */
#include "api/thread_texts.h"

#include <utility>

#include <duvizeziru/api/last_error.h>

namespace {

std::string& ThreadText(ZeThreadTextSlot slot) {
  thread_local std::string texts[ZE_TEXT_SLOT_COUNT];
  return texts[slot];
}

}  // namespace

// The pointer lasts until this thread next changes the same slot.
const char* ZeKeepThreadText(ZeThreadTextSlot slot, std::string text) {
  std::string& kept = ThreadText(slot);
  kept = std::move(text);
  return kept.c_str();
}

void ZeSetLastError(std::string text) { ZeKeepThreadText(ZE_TEXT_LAST_ERROR, std::move(text)); }

void ZeClearLastError() { ThreadText(ZE_TEXT_LAST_ERROR).clear(); }

const char* ZeGetLastErrorUtf8(void) { return ThreadText(ZE_TEXT_LAST_ERROR).c_str(); }
