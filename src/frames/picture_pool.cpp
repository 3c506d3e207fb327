#include "frames/picture_pool.h"

extern "C" {
#include <libavutil/buffer.h>
}

CZePicturePool::~CZePicturePool() { av_buffer_pool_uninit(&m_pool); }

AVBufferRef* CZePicturePool::Get(int bytes) {
  CZeAutoLock lock(m_lock);
  if (!m_pool || bytes > m_bytes) {
    av_buffer_pool_uninit(&m_pool);
    m_bytes = 0;
    m_pool = av_buffer_pool_init(static_cast<size_t>(bytes) + kPadding, av_buffer_allocz);
    if (!m_pool) return nullptr;
    m_bytes = bytes;
  }
  return av_buffer_pool_get(m_pool);
}
