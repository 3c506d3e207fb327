// Profiles to and from their stored blobs through flat functions.
#include <string.h>

#include <memory>
#include <new>

#include <duvizeziru/api/profile_api.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "api/thread_texts.h"

CZeMuxerContext* ZeLoadMuxerContextBlob(const void* data, int32_t size) {
  ZeClearLastError();
  if (!data || size <= 0) {
    ZeSetLastError("no profile blob given");
    return nullptr;
  }
  // The blob names its own container; the one given here is overwritten.
  std::unique_ptr<CZeMuxerContext> profile(new (std::nothrow) CZeMuxerContext(ZE_MUXER_MP4, 0, 0));
  if (!profile) {
    ZeSetLastError("out of memory");
    return nullptr;
  }
  if (profile->loadData(data, size) <= 0) {
    ZeSetLastError("the data is not a profile blob, or it is damaged");
    return nullptr;
  }
  return profile.release();
}

int32_t ZeSaveMuxerContextBlob(void* buffer, int32_t capacity, CZeMuxerContext* profile) {
  ZeClearLastError();
  if (!profile) return 0;
  void* blob = nullptr;
  int size = 0;
  if (!profile->saveData(&blob, size) || !blob || size <= 0) {
    ZeSetLastError("the profile cannot be stored");
    return 0;
  }
  if (buffer && capacity >= size) memcpy(buffer, blob, size);
  return size;
}
