// What a video frame accepts as its stored size and pixel format.
#pragma once

#include <duvizeziru/frames/video_frame.h>

inline bool ZeIsFrameSizeValid(int size) {
  return size >= ZE_MIN_FRAME_SIZE && size <= ZE_MAX_FRAME_SIZE;
}

// The two values that never name a format: none and the count of formats.
inline bool ZeIsNoPixFormat(ZePixFormat format) {
  return format == ZE_PIX_FMT_NONE || format == ZE_PIX_FMT_NB;
}

// FFmpeg's name for the format, "none" when it has none.
const char* ZeGetPixFormatName(ZePixFormat format);
