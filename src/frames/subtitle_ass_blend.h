// Blends the images libass renders (one colour and an 8-bit coverage map
// each) onto a picture through the bitmap subtitle blend.
#pragma once

#include <stdint.h>

struct ass_image;
class CZeVideoFrame;

// palette: room for 256 entries, the caller's, reused for every image.
// Blends into planar YUV 4:2:0 (limited range, or full range for the JPEG
// format); a frame in another format is converted to limited-range 4:2:0
// first. False, with the frame untouched, when that conversion fails.
bool ZeBlendAssImages(CZeVideoFrame* frame, const ass_image* images, uint32_t* palette);
