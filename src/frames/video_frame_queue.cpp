#include <duvizeziru/frames/video_frame_queue.h>

// Out of line so the queue's virtual table lives in the library.
CZeVideoFrameQueue::~CZeVideoFrameQueue() = default;
