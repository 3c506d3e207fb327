#include <duvizeziru/frames/audio_frame_queue.h>

// Out of line so the queue's virtual table lives in the library.
CZeAudioFrameQueue::~CZeAudioFrameQueue() = default;
