// How the picture operations walk the planes of a format: which planes there
// are, how chroma planes shrink, and how many rows each plane has.
#pragma once

#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/frames/picture.h>

struct ZeChromaShift {
  int horizontal = 0;
  int vertical = 0;
};

// FFmpeg's chroma subsampling for the format's FFmpeg counterpart; both 0
// when there is none.
ZeChromaShift ZeGetChromaShift(ZePixFormat format);

// n reduced by a subsampling shift, rounding up: -((-n) >> shift).
inline int ZeReduceByShift(int n, int shift) { return -((-n) >> shift); }

inline bool ZeIsChromaPlane(int plane) { return plane == 1 || plane == 2; }

// Planes the row copies and fills visit: the channel count for planar
// formats, plane 0 only for packed and palette formats (the palette itself
// is copied apart).
int ZeGetPicturePlaneCount(ZePixFormat format);

// Rows of the plane for a picture of that height: chroma planes are reduced
// by the vertical shift.
inline int ZeGetPlaneRows(int height, int plane, const ZeChromaShift& shift) {
  return ZeIsChromaPlane(plane) ? ZeReduceByShift(height, shift.vertical) : height;
}

// Bytes of the palette in plane 1 of the palette format.
constexpr int kZePaletteBytes = 1024;

// The same planes starting at pixel (left, top): chroma planes move by their
// subsampling, line sizes stay, a palette stays where it is. left and top are
// taken to be multiples of the subsampling.
ZePicture ZeOffsetPicture(const ZePicture& picture, ZePixFormat format, int left, int top);
