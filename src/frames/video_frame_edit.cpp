// Cropping, extension with margins and deinterlacing of a video frame.
#include <duvizeziru/frames/video_frame.h>

extern "C" {
#include <libavutil/buffer.h>
}

#include <string.h>

#include <duvizeziru/frames/pix_format_info.h>

#include "frames/deinterlacer.h"
#include "frames/video_frame_limits.h"

namespace {

// The sums are made in 64 bits, since in int a left of 2147483647 plus a width of 10 would
// overflow and could pass the test. An area that ends exactly at the edge is inside: 100 + 620
// fits a width of 720. A width or height of zero also passes.
bool isInside(int left, int top, int width, int height, int frameWidth, int frameHeight) {
  if (left < 0 || top < 0 || width < 0 || height < 0) return false;
  return static_cast<int64_t>(left) + width <= frameWidth &&
         static_cast<int64_t>(top) + height <= frameHeight;
}

}  // namespace

// The area is given in display pixels, so it is checked against the display width and not the
// stored one. The cut is built in m_work, and m_current gives way to it only once the copy has
// succeeded.
bool CZeVideoFrame::CropFrame(int left, int top, int width, int height) {
  int display = GetDisplayWidth();
  if (!isInside(left, top, width, height, display, m_height)) {
    LogMessage(ZE_LOG_ERROR, "Out of Crop Range(%dx%d->%dx%d)", display, m_height, width, height);
    return false;
  }
  // Rows are cut by bytes: the picture must be square-pixelled and packed.
  bool packed = ZeGetPixelType(m_format) == ZE_PIXEL_TYPE_PACKED;
  // A picture stored 720 wide but shown 1024 wide is first resized to 1024, so that left and width
  // count the same pixels as the stored rows.
  if (display != m_width || !packed) {
    if (!resizeFrame(display, m_height, packed ? m_format : ZE_PIX_FMT_BGRA)) return false;
  }
  CZeAutoLock lock(m_lock);
  if (!reallocFrame(m_work, width, height, m_format)) return false;
  if (!ZeCropAVPicture(&m_work.picture, &m_current.picture, m_format, height, m_height, left, top,
                       width, height)) {
    return false;
  }
  takeWorkPicture(width, height);
  clearSampleRatio();
  return true;
}

// Each stored row holds only the stored width; centring by the display width
// needs rows that wide.
bool CZeVideoFrame::bringToSquarePixels() {
  if (GetDisplayWidth() == m_width) return true;
  return SetDisplayFormat(GetDisplayWidth(), m_height, m_format);
}

// Zero bytes are black in RGB but not in YUV, where zero chroma gives green, hence the two ways.
// The target's buffer must already be allocated.
void CZeVideoFrame::paintBlack(FramePicture& target, int height, ZePixFormat format) {
  if (ZeIsYUVColorSpace(format)) {
    ZeFillPictureColor(&target.picture, format, 0, height, 0);
  } else {
    memset(target.buffer->data, 0, target.size);
  }
}

bool CZeVideoFrame::ExtensionSize(const int& width, const int& height) {
  if (m_width == 0 || m_height == 0 || width == 0 || height == 0) {
    LogMessage(ZE_LOG_ERROR, "Can't extend(%dx%d) to size(%dx%d)", m_width, m_height, width, height);
    return false;
  }
  // The shown size is compared, so a picture stored 720 wide and shown 1024 wide already counts as
  // 1024 and keeps its stored width and pixel ratio.
  if (GetDisplayWidth() == width && m_height == height) return true;
  // Refuse before squaring the pixels, so a refused size changes nothing.
  if (!ZeIsFrameSizeValid(width) || !ZeIsFrameSizeValid(height)) {
    LogMessage(ZE_LOG_ERROR, "Error Frame Size(%dx%d)", width, height);
    return false;
  }
  if (!bringToSquarePixels()) return false;
  CZeAutoLock lock(m_lock);
  if (!reallocFrame(m_work, width, height, m_format)) return false;
  // Painting comes before the copy: the buffer may still hold an earlier picture, which would show
  // in the margins.
  paintBlack(m_work, height, m_format);
  if (!ZeBltAVPicture(&m_work.picture, &m_current.picture, m_format, width, height, m_width, m_height)) {
    LogMessage(ZE_LOG_WARNING, "Failed to Blt Picture.");
    return false;
  }
  takeWorkPicture(width, height);
  clearSampleRatio();
  return true;
}

bool CZeVideoFrame::CanDeinterlaced() const {
  return ZeCanDeinterlaceFormat(m_format) && m_width % 4 == 0 && m_height % 4 == 0;
}

bool CZeVideoFrame::Deinterlace() {
  if (!CanDeinterlaced()) return false;
  CZeAutoLock lock(m_lock);
  if (!reallocFrame(m_work, m_width, m_height, m_format)) {
    LogMessage(ZE_LOG_ERROR, "Failed to allocate resize buffer.");
    return false;
  }
  if (ZeDeinterlacePicture(&m_work.picture, &m_current.picture, m_format, m_width, m_height) < 0) {
    LogMessage(ZE_LOG_ERROR, "Failed to deinterlace video.");
    return false;
  }
  // Size and format stay the same, so exchanging the buffers is enough; the old picture's buffer
  // becomes the next work buffer.
  m_current.SwapWith(m_work);
  return true;
}
