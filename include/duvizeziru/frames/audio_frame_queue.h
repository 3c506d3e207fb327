// Pool of audio frames between the decoder's audio thread and its consumer.
#pragma once

#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/queue/critical_queue.h>

class ZE_EXPORT CZeAudioFrameQueue : public CZeTypedFrameQueue<CZeAudioFrame> {
public:
  // A ring of capacity frames (32 by default), each created in the default
  // state (44100 Hz, signed 16-bit, stereo, empty) on first use with this
  // queue as its owner; null when that allocation fails. Frames live as long
  // as the queue.
  using CZeTypedFrameQueue::CZeTypedFrameQueue;
  CZeAudioFrameQueue() : CZeTypedFrameQueue(32) {}
  ~CZeAudioFrameQueue() override;
};
