// The operations the three stream kinds of a muxer context share.
#pragma once

#include <duvizeziru/profiles/muxer_context.h>

// Deletes the contexts from slot first onwards, up to the first empty slot.
inline void ZeDeleteSlotsFrom(ZeCodecSlots& kind, int first) {
  for (int i = first < 0 ? 0 : first; i < ZE_MAX_CODECS_PER_KIND && kind.slots[i]; ++i) {
    delete kind.slots[i];
    kind.slots[i] = nullptr;
  }
}

inline bool ZeSlotInRange(const ZeCodecSlots& kind, int index) {
  return index >= 0 && index < kind.count;
}

inline CZeEncodecContext* ZeSlotAt(const ZeCodecSlots& kind, int index) {
  return ZeSlotInRange(kind, index) ? kind.slots[index] : nullptr;
}
