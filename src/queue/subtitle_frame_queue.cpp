#include <duvizeziru/frames/subtitle_frame.h>

// A frame whose subtitle record could not be allocated is no frame.
CZeSemaObject* CZeSubtitleFrameQueue::CreateObject() {
  CZeSubtitleFrame* frame = static_cast<CZeSubtitleFrame*>(CZeTypedFrameQueue::CreateObject());
  if (frame && !frame->GetSubtitle()) {
    delete frame;
    return nullptr;
  }
  return frame;
}
