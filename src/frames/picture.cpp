/*
 * Copies, fills, crops and centres pictures whose planes sit in buffers the caller supplies; no
 * plane memory is allocated or freed here. The pixel operations work plane by plane: they take the
 * format's chroma shift, row counts and byte widths from the plane layout helpers, then step
 * through rows with rowOf. Crop and blit both end in copyRows, after fitInLine has cut the row
 * length to the line sizes. A plane that is null is skipped, and the call still succeeds.
 */
#include <duvizeziru/frames/picture.h>

#include <stdlib.h>
#include <stddef.h>
#include <string.h>

#include <algorithm>

#include <duvizeziru/frames/pix_format_info.h>

#include "frames/plane_layout.h"

namespace {

// A negative line size walks upwards in memory, so bottom-up pictures work too. The cast comes
// before the multiplication so that on 64-bit platforms a large picture does not overflow int.
unsigned char* rowOf(const ZePicture* picture, int plane, int row) {
  return picture->data[plane] + static_cast<ptrdiff_t>(row) * picture->linesize[plane];
}

// Copies rows rows of length bytes; the lengths were already kept inside
// both pictures' line sizes.
void copyRows(ZePicture* destination, int destinationRow, int destinationOffset,
              const ZePicture* source, int sourceRow, int sourceOffset, int plane, int rows,
              int length) {
  // fitInLine goes negative when an offset lies past the line; memcpy would take that as a huge
  // unsigned size.
  if (length <= 0) return;
  for (int r = 0; r < rows; ++r) {
    memcpy(rowOf(destination, plane, destinationRow + r) + destinationOffset,
           rowOf(source, plane, sourceRow + r) + sourceOffset, length);
  }
}

// A row of length bytes from offset must stay inside the line.
int fitInLine(int length, int offset, int linesize) {
  // With a line size of 64 or -64, offset 48 and length 32 the result is 16. An offset beyond the
  // line gives a negative result, which copyRows drops.
  return std::min(length, abs(linesize) - offset);
}

bool hasPlane(const ZePicture* destination, const ZePicture* source, int plane) {
  return destination->data[plane] != nullptr && source->data[plane] != nullptr;
}

// The palette is copied whole whatever part of the picture is taken, because the copied pixels are
// indices into it.
void copyPalette(ZePicture* destination, const ZePicture* source) {
  if (hasPlane(destination, source, 1)) memcpy(destination->data[1], source->data[1], kZePaletteBytes);
}

// First chroma row of a crop. Near the bottom of the source the rows are
// taken one higher than exact, but never before the plane's first row.
int firstChromaRow(int top, int rows, int sourceHeight, int verticalShift) {
  // For height 8 and shift 1 the plane has 4 rows. A crop from top 4 with 2 chroma rows starts
  // exactly at 2, but 2 + 2 reaches the end, so it starts at 1. A full-height crop gives 0 - 1 =
  // -1, which the final max lifts to 0.
  int first = ZeReduceByShift(top, verticalShift);
  int planeHeight = sourceHeight >> verticalShift;
  if (first + rows >= planeHeight) first = planeHeight - rows - 1;
  return std::max(0, std::min(first, planeHeight - rows));
}

void cropPlane(ZePicture* destination, const ZePicture* source, ZePixFormat format,
               int sourceHeight, int left, int top, int width, int height, int plane,
               const ZeChromaShift& shift) {
  int rows = ZeGetPlaneRows(height, plane, shift);
  int firstRow = ZeIsChromaPlane(plane) ? firstChromaRow(top, rows, sourceHeight, shift.vertical)
                                        : top;
  // Chroma offsets round up: left 3 at a horizontal shift of 1 starts at chroma sample 2.
  int offset = ZeGetPixelChannelBytesWidth(format, left, plane);
  // A crop wider than the lines is shortened instead of refused: first to the destination's line
  // here, then to what the source line has left after the offset.
  int length = std::min(abs(ZeGetPixelChannelBytesWidth(format, width, plane)),
                        abs(destination->linesize[plane]));
  copyRows(destination, 0, 0, source, firstRow, offset, plane, rows,
           fitInLine(length, offset, source->linesize[plane]));
}

}  // namespace

// Only the struct is copied, so afterwards both pictures point to the same pixels and neither
// gains ownership.
extern "C" void ZeCopyAVPicture(ZePicture* destination, const ZePicture* source) {
  if (destination && source) *destination = *source;
}

extern "C" void ZeFillPictureColor(ZePicture* picture, ZePixFormat format, int /*width*/,
                                   int height, int color) {
  // Only colour 0 in a YUV format is filled; anything else returns with the pixels untouched.
  if (!picture || color != 0 || !ZeIsYUVColorSpace(format)) return;
  ZeChromaShift shift = ZeGetChromaShift(format);
  for (int plane = 0; plane < ZeGetPicturePlaneCount(format); ++plane) {
    if (!picture->data[plane]) continue;
    // In planar YUV, 0x80 is the neutral chroma value; zero there would tint the picture green.
    int value = ZeIsChromaPlane(plane) ? 0x80 : 0;
    int rows = ZeGetPlaneRows(height, plane, shift);
    // The whole line is set, padding included, so the picture's width is not needed.
    for (int r = 0; r < rows; ++r) memset(rowOf(picture, plane, r), value, abs(picture->linesize[plane]));
  }
}

extern "C" bool ZeCropAVPicture(ZePicture* destination, const ZePicture* source,
                                ZePixFormat format, const int& /*sourceWidth*/,
                                const int& sourceHeight, const int& left, const int& top,
                                const int& width, const int& height) {
  if (!destination || !source) return false;
  if (left < 0 || top < 0 || width < 0 || height < 0) return false;
  // Rows below the source would be read from outside its planes.
  if (static_cast<long long>(top) + height > sourceHeight) return false;
  ZeChromaShift shift = ZeGetChromaShift(format);
  if (ZeGetPixelType(format) == ZE_PIXEL_TYPE_PALETTE) {
    if (hasPlane(destination, source, 0)) cropPlane(destination, source, format, sourceHeight, left, top, width, height, 0, shift);
    copyPalette(destination, source);
    return true;
  }
  for (int plane = 0; plane < ZeGetPicturePlaneCount(format); ++plane) {
    if (!hasPlane(destination, source, plane)) continue;
    cropPlane(destination, source, format, sourceHeight, left, top, width, height, plane, shift);
  }
  return true;
}

namespace {

// Sizes of whole pictures in pixels, before any chroma reduction.
struct BltGeometry {
  int destinationWidth, destinationHeight, sourceWidth, sourceHeight;
};

// Centres the source in the destination without scaling. Where the destination is larger its
// margins keep their old pixels; where it is smaller the middle of the source is taken.
void bltPlane(ZePicture* destination, const ZePicture* source, ZePixFormat format,
              const BltGeometry& g, int plane, const ZeChromaShift& shift) {
  int destinationRows = ZeGetPlaneRows(g.destinationHeight, plane, shift);
  int sourceRows = ZeGetPlaneRows(g.sourceHeight, plane, shift);
  // Width 100 receiving width 60 gives x = 20, a left margin; the reverse gives -20, so 20 source
  // pixels are skipped. x counts full-size pixels and is reduced per plane below, while y already
  // counts rows of this plane.
  int x = (g.destinationWidth - g.sourceWidth) / 2;
  int y = (destinationRows - sourceRows) / 2;
  int destinationOffset = x > 0 ? ZeGetPixelChannelBytesWidth(format, x, plane) : 0;
  int sourceOffset = x < 0 ? ZeGetPixelChannelBytesWidth(format, -x, plane) : 0;
  int length = ZeGetPixelChannelBytesWidth(format, std::min(g.destinationWidth, g.sourceWidth), plane);
  length = fitInLine(length, destinationOffset, destination->linesize[plane]);
  length = fitInLine(length, sourceOffset, source->linesize[plane]);
  // Destination rows d receive source rows d - y where both exist.
  int firstRow = std::max(0, y);
  // 1080 rows receiving 720 give y = 180 and rows 180 to 899. 720 receiving 1080 give y = -180, so
  // rows 0 to 719 take source rows from 180 on.
  int endRow = std::min(destinationRows, sourceRows + y);
  if (endRow <= firstRow) return;
  copyRows(destination, firstRow, destinationOffset, source, firstRow - y, sourceOffset, plane,
           endRow - firstRow, length);
}

}  // namespace

extern "C" bool ZeBltAVPicture(ZePicture* destination, const ZePicture* source,
                               ZePixFormat format, const int& destinationWidth,
                               const int& destinationHeight, const int& sourceWidth,
                               const int& sourceHeight) {
  if (!destination || !source) return false;
  if (destinationWidth <= 0 || destinationHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
    return false;
  }
  BltGeometry geometry = {destinationWidth, destinationHeight, sourceWidth, sourceHeight};
  ZeChromaShift shift = ZeGetChromaShift(format);
  bool palette = ZeGetPixelType(format) == ZE_PIXEL_TYPE_PALETTE;
  // The palette in plane 1 is not pixels, so it must not be centred; it is copied separately after
  // the loop.
  int planes = palette ? 1 : ZeGetPicturePlaneCount(format);
  for (int plane = 0; plane < planes; ++plane) {
    if (hasPlane(destination, source, plane)) bltPlane(destination, source, format, geometry, plane, shift);
  }
  if (palette) copyPalette(destination, source);
  return true;
}

// The result borrows the original's memory and is valid only as long as that is. For YUV420P, left
// 16 and top 8 move luma by 8 rows and 16 bytes, chroma by 4 rows and 8 bytes.
ZePicture ZeOffsetPicture(const ZePicture& picture, ZePixFormat format, int left, int top) {
  ZePicture moved = picture;
  ZeChromaShift shift = ZeGetChromaShift(format);
  for (int plane = 0; plane < ZeGetPicturePlaneCount(format); ++plane) {
    if (!moved.data[plane]) continue;
    int row = ZeIsChromaPlane(plane) ? top >> shift.vertical : top;
    moved.data[plane] = rowOf(&picture, plane, row) + ZeGetPixelChannelBytesWidth(format, left, plane);
  }
  return moved;
}
