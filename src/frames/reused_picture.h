// An FFmpeg picture that a converting step writes into again and again.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

// Makes *picture a width x height picture in format with its own buffers,
// keeping the one there when it already has that geometry, so a step that
// writes every picture of a stream allocates once. False (and *picture
// null) when memory runs out. The caller frees *picture with av_frame_free.
bool ZeReusePicture(AVFrame** picture, int width, int height, AVPixelFormat format);
