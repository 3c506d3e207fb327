// The operations the six lists of an encode context share: adding a copy,
// choosing with and without a fallback, bounded access.
#pragma once

#include <new>

#include <duvizeziru/profiles/profile_list.h>
#include <duvizeziru/profiles/profile_records.h>

// Names reach the host as plain pointers, so a stored name must end inside
// its 32 units; one that does not loses its last unit to the terminator.
inline void ZeTerminateName(ZeWChar (&name)[ZE_PROFILE_NAME_UNITS]) {
  for (ZeWChar unit : name) {
    if (unit == 0) return;
  }
  name[ZE_PROFILE_NAME_UNITS - 1] = 0;
}
inline void ZeTerminateEntry(ZeRational& entry) { ZeTerminateName(entry.name); }
inline void ZeTerminateEntry(ZeElement& entry) { ZeTerminateName(entry.name); }
inline void ZeTerminateEntry(int32_t&) {}

template <class T>
bool ZeListInRange(const ZeProfileList<T>& list, int index) {
  return index >= 0 && size_t(index) < list.entries.size();
}

template <class T>
int ZeListCount(const ZeProfileList<T>& list) {
  return int(list.entries.size());
}

// Appends a copy; the choice stays. False when memory runs out.
template <class T>
bool ZeListAdd(ZeProfileList<T>& list, const T& entry) {
  try {
    list.entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ZeTerminateEntry(list.entries.back());
  return true;
}

// In range chooses index; otherwise the first entry, or nothing when empty.
template <class T>
void ZeListSetDefault(ZeProfileList<T>& list, int index) {
  if (ZeListInRange(list, index)) {
    list.chosen = index;
  } else {
    list.chosen = list.entries.empty() ? -1 : 0;
  }
}

// In range chooses index; otherwise the choice stays.
template <class T>
void ZeListSetUsed(ZeProfileList<T>& list, int index) {
  if (ZeListInRange(list, index)) list.chosen = index;
}

template <class T>
T* ZeListEntry(ZeProfileList<T>& list, int index) {
  return ZeListInRange(list, index) ? &list.entries[size_t(index)] : nullptr;
}

template <class T>
const T* ZeListEntry(const ZeProfileList<T>& list, int index) {
  return ZeListInRange(list, index) ? &list.entries[size_t(index)] : nullptr;
}

template <class T>
const T* ZeListChosen(const ZeProfileList<T>& list) {
  return ZeListEntry(list, list.chosen);
}

template <class T>
void ZeListClear(ZeProfileList<T>& list) {
  list.entries.clear();
  list.entries.shrink_to_fit();
  list.chosen = -1;
}

// A stored choice that does not name an entry: the first entry when there
// are entries (the muxer context treats its codec choice the same way),
// nothing when there are none; -1 stays "nothing chosen".
inline int32_t ZeNormalizeChosen(int32_t stored, int count) {
  if (count <= 0 || stored < 0) return -1;
  return stored < count ? stored : 0;
}
