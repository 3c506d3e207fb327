// The flat interface over video frames; every function accepts a null frame.
#include <duvizeziru/frames/video_frame.h>

// Does nothing for a null frame; the getters below give 0 or null for one.
extern "C" void ZeSetFramePixelFormat(ZePixFormat format, CZeVideoFrame* frame) {
  if (frame) frame->SetPixFormat(format);
}

extern "C" int ZeGetFrameDisplayWidth(CZeVideoFrame* frame) {
  return frame ? frame->GetDisplayWidth() : 0;
}

extern "C" int ZeGetFrameDisplayHeight(CZeVideoFrame* frame) {
  return frame ? frame->GetDisplayHeight() : 0;
}

// The plane number is handed on unchanged, so the range it may have is set by GetPanelData.
extern "C" unsigned char* ZeGetFramePanelData(int plane, CZeVideoFrame* frame) {
  return frame ? frame->GetPanelData(plane) : nullptr;
}

// Use this value to step from row to row in the plane, not the width, because rows may be padded.
extern "C" int ZeGetFramePanelStrideline(int plane, CZeVideoFrame* frame) {
  return frame ? frame->GetStrideSize(plane) : 0;
}

extern "C" int ZeGetFrameDatasize(CZeVideoFrame* frame) { return frame ? frame->GetDataSize() : 0; }
