// Reference-counted picture buffers, recycled once their last holder (a
// frame, a frame sharing its picture, an encoder) lets go: a frame whose
// pictures are still held elsewhere takes a recycled buffer instead of
// allocating one. Shared by the frames of a video frame queue, so a picture
// the host holds costs one buffer, not one more for every slot. Any thread.
#pragma once

#include <duvizeziru/core/critical_section.h>

#include "core/av_ptr.h"

class CZePicturePool {
public:
  CZePicturePool() = default;
  CZePicturePool(const CZePicturePool&) = delete;
  CZePicturePool& operator=(const CZePicturePool&) = delete;

  // A buffer of at least bytes (zeroed when new) and padding after it; null
  // when memory runs out. A larger request than the pool's replaces the pool;
  // buffers still held from the old one are freed when let go.
  AVBufferRef* Get(int bytes);
  // Spare bytes after each picture, so vector code that reads a little past
  // the last row stays inside the allocation.
  static constexpr int kPadding = 64;

private:
  CZeCriticalSection m_lock;
  ZeBufferPoolPtr m_pool;
  int m_bytes = 0;
};
