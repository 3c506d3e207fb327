// Field deinterlacing for 8-bit planar pictures: the lines of the first field
// stay, each line of the second field is rebuilt from its five vertical
// neighbours with the low-pass [-1 4 2 4 -1] / 8.
#pragma once

#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/frames/picture.h>

// True for the formats the filter handles: planar YUV 4:2:0, 4:2:2, 4:4:4,
// 4:1:1 and 8-bit grey.
bool ZeCanDeinterlaceFormat(ZePixFormat format);

// Writes the deinterlaced source into destination (both laid out for
// width x height in format; they must not overlap). Returns a negative value
// for a format the filter does not handle, 0 on success.
int ZeDeinterlacePicture(ZePicture* destination, const ZePicture* source, ZePixFormat format,
                         int width, int height);
