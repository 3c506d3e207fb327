/*
 * Hands out pooled buffers under a lock, rebuilding the pool only when it is missing or too small.
 */
#include "frames/picture_pool.h"

AVBufferRef* CZePicturePool::Get(int bytes) {
  CZeAutoLock lock(m_lock);
  if (!m_pool || bytes > m_bytes) {
    m_pool.reset();
    m_bytes = 0;
    m_pool.reset(av_buffer_pool_init(static_cast<size_t>(bytes) + kPadding, av_buffer_allocz));
    if (!m_pool) return nullptr;
    m_bytes = bytes;
  }
  return av_buffer_pool_get(m_pool.get());
}
