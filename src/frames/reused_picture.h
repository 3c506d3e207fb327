// An FFmpeg picture that a converting step writes into again and again.
#pragma once

#include "core/av_ptr.h"

// Makes picture a width x height picture in format with its own buffers,
// keeping the one there when it already has that geometry, so a step that
// writes every picture of a stream allocates once. False (and picture
// empty) when memory runs out.
bool ZeReusePicture(ZeFramePtr& picture, int width, int height, AVPixelFormat format);
