/*
 * Keeps the even rows of each plane and replaces the odd ones with a vertical low-pass of the
 * source rows around them. ZeDeinterlacePicture refuses unlisted formats, sizes each plane and
 * passes deinterlacePlane a view of both pictures, which it copies or filters row by row. The
 * filter must see untouched source rows: done in place, row 3 would read row 1 after it had been
 * rebuilt.
 */
#include "frames/deinterlacer.h"

#include <stddef.h>
#include <string.h>

#include <algorithm>

#include <duvizeziru/frames/pix_format_info.h>

#include "frames/plane_layout.h"

namespace {

struct PlaneView {
  unsigned char* data;
  int linesize;
  int rowBytes;
  int rows;

  unsigned char* row(int r) const { return data + static_cast<ptrdiff_t>(r) * linesize; }
};

inline unsigned char clipToByte(int value) {
  return static_cast<unsigned char>(std::min(255, std::max(0, value)));
}

void filterRow(unsigned char* out, const unsigned char* above2, const unsigned char* above,
               const unsigned char* centre, const unsigned char* below,
               const unsigned char* below2, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    // With 60 in the centre and 100 in the four neighbours, sum is 800 + 120 - 200 = 720 and the
    // output (720 + 4) >> 3 = 90. The outer taps are negative, so a sharp edge can leave 0..255
    // and needs the clip.
    int sum = 4 * (above[i] + below[i]) + 2 * centre[i] - above2[i] - below2[i];
    out[i] = clipToByte((sum + 4) >> 3);
  }
}

// Rows outside the plane repeat its first or last row.
void deinterlacePlane(const PlaneView& out, const PlaneView& in) {
  // In a plane of 4 rows, row 3 is built from rows 1, 2, 3, 3 and 3.
  auto at = [&](int r) { return in.row(std::min(in.rows - 1, std::max(0, r))); };
  for (int r = 0; r < in.rows; ++r) {
    if ((r & 1) == 0) {
      memcpy(out.row(r), in.row(r), in.rowBytes);
    } else {
      filterRow(out.row(r), at(r - 2), at(r - 1), at(r), at(r + 1), at(r + 2), in.rowBytes);
    }
  }
}

}  // namespace

bool ZeCanDeinterlaceFormat(ZePixFormat format) {
  switch (format) {
    case ZE_PIX_FMT_YUV420P:
    case ZE_PIX_FMT_YUV422P:
    case ZE_PIX_FMT_YUV444P:
    case ZE_PIX_FMT_YUV411P:
    case ZE_PIX_FMT_GRAY8:
      return true;
    default:
      return false;
  }
}

int ZeDeinterlacePicture(ZePicture* destination, const ZePicture* source, ZePixFormat format,
                         int width, int height) {
  if (!destination || !source || !ZeCanDeinterlaceFormat(format)) return -1;
  ZeChromaShift shift = ZeGetChromaShift(format);
  for (int plane = 0; plane < ZeGetPicturePlaneCount(format); ++plane) {
    int rowBytes = ZeGetPixelChannelBytesWidth(format, width, plane);
    int rows = ZeGetPlaneRows(height, plane, shift);
    if (!destination->data[plane] || !source->data[plane] || rowBytes <= 0 || rows <= 0) return -1;
    deinterlacePlane({destination->data[plane], destination->linesize[plane], rowBytes, rows},
                     {source->data[plane], source->linesize[plane], rowBytes, rows});
  }
  return 0;
}
