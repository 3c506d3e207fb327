/*
 * Turns a frame clockwise by 90, 180 or 270 degrees into a picture the rotator keeps. Rotate first
 * asks CanRotate, and the later steps rely on that answer for a valid descriptor and usable pixel
 * sizes. ZeRotatePlane then picks the copy loop built for each plane's pixel size, and rotateTiles
 * walks the plane tile by tile while TurnedPlace gives each pixel its target.
 */
#include "frames/picture_rotation.h"

#include "frames/reused_picture.h"

#include <string.h>

#include <algorithm>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Pixels are copied in square tiles so that the columns a quarter turn
// writes stay in the cache.
const int kTile = 32;

// Maps a source pixel to its turned position; width and height are those of the source plane. In a
// 4 x 3 plane, pixel (0, 0) goes to (2, 0) at 90 degrees, the top right corner, and to (0, 3) at
// 270, the bottom left.
struct TurnedPlace {
  int width, height, degrees;
  void of(int x, int y, int* tx, int* ty) const {
    switch (degrees) {
      case 90: *tx = height - 1 - y; *ty = x; break;
      case 180: *tx = width - 1 - x; *ty = height - 1 - y; break;
      default: *tx = y; *ty = width - 1 - x; break;  // 270
    }
  }
};

// The pixel size is a template argument so that memcpy has a constant length, which compilers can
// turn into a plain load and store at any alignment.
template <int N>
void rotateTiles(const uint8_t* source, int sourceStride, const TurnedPlace& turn,
                 uint8_t* destination, int destinationStride) {
  for (int tileY = 0; tileY < turn.height; tileY += kTile) {
    const int yEnd = std::min(tileY + kTile, turn.height);
    for (int tileX = 0; tileX < turn.width; tileX += kTile) {
      // Tiles at the edges are cut short: a width of 70 is walked as 32, 32 and 6.
      const int xEnd = std::min(tileX + kTile, turn.width);
      for (int y = tileY; y < yEnd; ++y) {
        const uint8_t* row = source + static_cast<ptrdiff_t>(y) * sourceStride;
        for (int x = tileX; x < xEnd; ++x) {
          int tx, ty;
          turn.of(x, y, &tx, &ty);
          memcpy(destination + static_cast<ptrdiff_t>(ty) * destinationStride + tx * N, row + x * N, N);
        }
      }
    }
  }
}

// Bytes per pixel of each plane; false when a plane's components disagree
// (pixels packed in pairs) or are not whole bytes.
bool planePixelBytes(const AVPixFmtDescriptor* d, int bytes[4]) {
  for (int i = 0; i < 4; ++i) bytes[i] = 0;
  for (int c = 0; c < d->nb_components; ++c) {
    const AVComponentDescriptor& comp = d->comp[c];
    if (comp.step < 1) return false;
    // NV12 passes, since both chroma components step by 2 bytes and each pair moves as one pixel.
    // YUYV422 fails, with luma stepping by 2 and chroma by 4.
    if (bytes[comp.plane] && bytes[comp.plane] != comp.step) return false;
    bytes[comp.plane] = comp.step;
  }
  return true;
}

bool isQuarterTurn(int degrees) { return degrees == 90 || degrees == 270; }

}  // namespace

void ZeRotatePlane(const uint8_t* source, int sourceStride, int width, int height, int pixelBytes,
                   int degrees, uint8_t* destination, int destinationStride) {
  // TurnedPlace treats every angle other than 90 and 180 as 270, so others must stop here.
  if (degrees != 90 && degrees != 180 && degrees != 270) return;
  const TurnedPlace turn{width, height, degrees};
  switch (pixelBytes) {
    case 1: rotateTiles<1>(source, sourceStride, turn, destination, destinationStride); break;
    case 2: rotateTiles<2>(source, sourceStride, turn, destination, destinationStride); break;
    case 3: rotateTiles<3>(source, sourceStride, turn, destination, destinationStride); break;
    case 4: rotateTiles<4>(source, sourceStride, turn, destination, destinationStride); break;
    case 6: rotateTiles<6>(source, sourceStride, turn, destination, destinationStride); break;
    case 8: rotateTiles<8>(source, sourceStride, turn, destination, destinationStride); break;
    default: break;
  }
}

bool CZePictureRotator::CanRotate(AVPixelFormat format, int degrees) {
  if (degrees != 180 && !isQuarterTurn(degrees)) return false;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  const uint64_t unturnable = AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL;
  if (!d || (d->flags & unturnable) || d->nb_components < 1) return false;
  // YUV422P has chroma of half width and full height; a quarter turn would need the opposite,
  // which the format cannot hold. A half turn keeps the shape.
  if (isQuarterTurn(degrees) && d->log2_chroma_w != d->log2_chroma_h) return false;
  int bytes[4];
  if (!planePixelBytes(d, bytes)) return false;
  for (int i = 0; i < 4; ++i) {
    const int b = bytes[i];
    // These sizes must match the switch in ZeRotatePlane, which copies nothing for a size it does
    // not list. Zero marks a plane with no components.
    if (b != 0 && b != 1 && b != 2 && b != 3 && b != 4 && b != 6 && b != 8) return false;
  }
  return true;
}

AVFrame* CZePictureRotator::Rotate(const AVFrame* source, int width, int height,
                                   AVPixelFormat format, int degrees) {
  if (!source || width < 1 || height < 1 || !CanRotate(format, degrees)) return nullptr;
  const bool quarter = isQuarterTurn(degrees);
  if (!ZeReusePicture(m_output, quarter ? height : width, quarter ? width : height, format))
    return nullptr;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  int bytes[4];
  // The result can be ignored because CanRotate has already accepted this format.
  planePixelBytes(d, bytes);
  const int planes = av_pix_fmt_count_planes(format);
  for (int i = 0; i < planes; ++i) {
    const bool chroma = i == 1 || i == 2;
    // Rounding up keeps the last chroma column and row of odd sizes: width 5 at shift 1 gives 3.
    const int w = chroma ? AV_CEIL_RSHIFT(width, d->log2_chroma_w) : width;
    const int h = chroma ? AV_CEIL_RSHIFT(height, d->log2_chroma_h) : height;
    ZeRotatePlane(source->data[i], source->linesize[i], w, h, bytes[i], degrees, m_output->data[i],
                  m_output->linesize[i]);
  }
  return m_output.get();
}
