// Blends one bitmap subtitle rectangle into a planar YUV 4:2:0 picture.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

// planes/linesizes: luma, Cb, Cr of an imageWidth x imageHeight picture with
// 2 x 2 chroma. The rectangle is moved inside the image (and cut to it when
// larger), its palette entries are A, Y, U, V from the top byte down. Luma
// becomes (L (255 - A) + Y A) / 255; each chroma sample is blended with the
// n (1, 2 or 4) rectangle pixels of its 2 x 2 block at a quarter of their
// summed alpha. Palette indexes past the rectangle's colour count are
// transparent. False for missing planes, bitmap or palette.
bool ZeBlendBitmapSubtitle(unsigned char* const planes[3], const int linesizes[3],
                           const AVSubtitleRect& rect, int imageWidth, int imageHeight);
