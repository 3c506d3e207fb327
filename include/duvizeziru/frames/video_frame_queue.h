// Pool of video frames between the decoder's video thread and its consumer.
#pragma once

#include <memory>
#include <mutex>

#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/queue/critical_queue.h>

class ZE_EXPORT CZeVideoFrameQueue : public CZeTypedFrameQueue<CZeVideoFrame> {
public:
  // A ring of capacity frames (32 by default), each created empty on first
  // use with this queue as its owner. Frames live as long as the queue.
  using CZeTypedFrameQueue::CZeTypedFrameQueue;
  CZeVideoFrameQueue() : CZeTypedFrameQueue(32) {}
  ~CZeVideoFrameQueue() override;

  // The picture buffers all its frames share (made on first use; any
  // thread): a picture the host keeps costs one more buffer, not one for
  // every slot.
  std::shared_ptr<CZePicturePool> GetPicturePool();

private:
  std::mutex m_poolLock;
  std::shared_ptr<CZePicturePool> m_picturePool;
};
