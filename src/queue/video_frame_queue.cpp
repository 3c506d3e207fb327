#include <duvizeziru/frames/video_frame_queue.h>

#include "frames/picture_pool.h"

// Out of line so the queue's virtual table lives in the library.
CZeVideoFrameQueue::~CZeVideoFrameQueue() = default;

std::shared_ptr<CZePicturePool> CZeVideoFrameQueue::GetPicturePool() {
  std::lock_guard<std::mutex> lock(m_poolLock);
  if (!m_picturePool) m_picturePool = std::make_shared<CZePicturePool>();
  return m_picturePool;
}
