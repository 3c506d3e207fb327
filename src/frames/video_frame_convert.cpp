// Size and format conversions of a video frame through the scaler.
#include <duvizeziru/frames/video_frame.h>

#include <math.h>

#include <new>

#include "frames/plane_layout.h"
#include "frames/resize_context.h"
#include "frames/video_frame_limits.h"

namespace {

bool isConvertibleFormat(ZePixFormat format) { return format >= 0 && format < ZE_PIX_FMT_NB; }

bool hasSquarePixels(double sampleRatio) { return fabs(sampleRatio - 1.0) <= 0.000001; }

bool isAreaInside(const CZeRect& area, int width, int height) {
  return area.left >= 0 && area.top >= 0 && area.width > 0 && area.height > 0 &&
         area.left + area.width <= width && area.top + area.height <= height;
}

}  // namespace

// The display aspect survives the conversion: the new display width is the
// old one scaled by the change of height.
void CZeVideoFrame::keepDisplayAspect(int width, int height) {
  // Uses the old width, height and ratio, so it must run before they change. For 720x576 at ratio
  // 16/15 the display width is 768; going to 640x288 gives 768 * 288 / 576 = 384, stored as
  // 384/640.
  int64_t display = GetDisplayWidth();
  if (m_height == 0 || static_cast<int64_t>(m_height) * width == display * height) {
    clearSampleRatio();
    return;
  }
  int newDisplay = static_cast<int>(display * height / m_height);
  // Catches near matches that the exact test above misses: 1921x1080 to 1280x720 gives 1280.67,
  // cut to 1280, and counts as square.
  if (newDisplay == width) {
    clearSampleRatio();
  } else {
    SetSampleRatio(width, newDisplay);
  }
}

// Keeps one scaler for as long as both sizes and both formats stay the same. The old one is freed
// before the new one is built, so a failed build leaves none cached and the next call tries again.
CZeResizeContext* CZeVideoFrame::scalerTo(int width, int height, ZePixFormat format) {
  if (m_scaler && m_scaler->Matches(m_width, m_height, m_format, width, height, format)) {
    return m_scaler.get();
  }
  m_scaler.reset();
  try {
    m_scaler.reset(new CZeResizeContext(m_width, m_height, m_format, width, height, format));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++m_scalerBuildCount;
  return m_scaler.get();
}

// The source is described by m_width, m_height and m_format, which must still match m_current
// here. The destination is separate from m_work because FitIntoArea passes planes that start
// inside the work buffer.
bool CZeVideoFrame::scaleInto(ZePicture& destination, int width, int height, ZePixFormat format) {
  CZeResizeContext* scaler = scalerTo(width, height, format);
  if (!scaler || scaler->Scale(m_current.picture, m_height, destination, m_current.buffer,
                               m_work.buffer) <= 0) {
    LogMessage(ZE_LOG_ERROR, "Failed to convert frame data.");
    return false;
  }
  ++m_scaleCount;
  return true;
}

// After the swap the former picture's buffer serves as work space for the next conversion. The
// format is left to the caller.
void CZeVideoFrame::takeWorkPicture(int width, int height) {
  m_current.SwapWith(m_work);
  m_width = width;
  m_height = height;
}

// Scales into m_work and swaps only on success, so a failed allocation or scaling leaves the old
// pixels, size and format in place.
bool CZeVideoFrame::resizeFrame(int width, int height, ZePixFormat format) {
  keepDisplayAspect(width, height);
  CZeAutoLock lock(m_lock);
  if (!reallocFrame(m_work, width, height, format)) {
    LogMessage(ZE_LOG_ERROR, "Can't not malloc resize buf.");
    return false;
  }
  if (!scaleInto(m_work.picture, width, height, format)) return false;
  takeWorkPicture(width, height);
  // Set after scaling, since scalerTo reads m_format as the source format.
  m_format = format;
  return true;
}

// Narrowing 1920x1080 to 960 keeps the display width of 1920 by setting the ratio to 1920/960.
bool CZeVideoFrame::SetFrameWidth(int width) {
  if (!ZeIsFrameSizeValid(width)) {
    LogMessage(ZE_LOG_ERROR, "Error Frame Width: %d(%d-%d)", width, ZE_MIN_FRAME_SIZE, ZE_MAX_FRAME_SIZE);
    return false;
  }
  if (width == m_width) return true;
  return resizeFrame(width, m_height, m_format);
}

// Halving the height of 1920x1080 to 540 halves the display width to 960, so the ratio becomes
// 960/1920.
bool CZeVideoFrame::SetFrameHeight(int height) {
  if (!ZeIsFrameSizeValid(height)) {
    LogMessage(ZE_LOG_ERROR, "Error Frame Height: %d(%d-%d)", height, ZE_MIN_FRAME_SIZE, ZE_MAX_FRAME_SIZE);
    return false;
  }
  if (height == m_height) return true;
  return resizeFrame(m_width, height, m_format);
}

// A new shape is recorded in the ratio instead of changing how the picture looks: 1920x1080 to
// 720x576 gives a display width of 1024 and a ratio of 1024/720.
bool CZeVideoFrame::SetFrameSize(int width, int height) {
  if (!ZeIsFrameSizeValid(width) || !ZeIsFrameSizeValid(height)) {
    LogMessage(ZE_LOG_WARNING, "Failed Set Frame Size(%dx%d), Min-Max(%d-%d)", width, height,
               ZE_MIN_FRAME_SIZE, ZE_MAX_FRAME_SIZE);
    return false;
  }
  if (width == m_width && height == m_height && hasSquarePixels(GetSampleRatio())) return true;
  return resizeFrame(width, height, m_format);
}

bool CZeVideoFrame::SetFrameFormat(int width, int height, ZePixFormat format) {
  if (!ZeIsFrameSizeValid(width) || !ZeIsFrameSizeValid(height) || !isConvertibleFormat(format)) {
    LogMessage(ZE_LOG_WARNING, "Failed Set Frame format(%dx%d), Min-Max(%d-%d), pix format: %d,",
               width, height, ZE_MIN_FRAME_SIZE, ZE_MAX_FRAME_SIZE, format);
    return false;
  }
  if (width == m_width && height == m_height && format == m_format &&
      hasSquarePixels(GetSampleRatio())) {
    return true;
  }
  return resizeFrame(width, height, format);
}

// The clearing must follow the conversion, which may itself set a ratio. The picture is thus
// stretched to the given size: 1920x1080 to 720x576 displays 720 wide, not 1024.
bool CZeVideoFrame::SetDisplayFormat(int width, int height, ZePixFormat format) {
  bool converted = SetFrameFormat(width, height, format);
  clearSampleRatio();
  return converted;
}

bool CZeVideoFrame::FitIntoArea(int width, int height, ZePixFormat format, const CZeRect& area) {
  if (!ZeIsFrameSizeValid(width) || !ZeIsFrameSizeValid(height) || !isConvertibleFormat(format) ||
      !isAreaInside(area, width, height) || m_width == 0 || m_height == 0) {
    LogMessage(ZE_LOG_WARNING, "Failed to fit frame(%dx%d) into %dx%d at (%d,%d) in %dx%d",
               m_width, m_height, area.width, area.height, area.left, area.top, width, height);
    return false;
  }
  CZeAutoLock lock(m_lock);
  if (!reallocFrame(m_work, width, height, format)) {
    LogMessage(ZE_LOG_ERROR, "Can't not malloc resize buf.");
    return false;
  }
  bool whole = area.width == width && area.height == height;
  // Painted before scaling because the scaler writes only the area; the reused buffer would
  // otherwise show old pixels around it.
  if (!whole) paintBlack(m_work, height, format);
  // The planes start at the area's corner, so the scaler sees a picture of the area's size inside
  // the full one.
  ZePicture target = ZeOffsetPicture(m_work.picture, format, area.left, area.top);
  if (!scaleInto(target, area.width, area.height, format)) return false;
  // Takes the full size, not the area's, since the borders now belong to the picture.
  takeWorkPicture(width, height);
  m_format = format;
  clearSampleRatio();
  return true;
}

// The size is unchanged, so the display aspect survives, though the ratio may be stored in other
// terms: 16/15 at width 720 becomes 768/720.
bool CZeVideoFrame::SetPixFormat(ZePixFormat format) {
  if (format == m_format) return true;
  if (ZeIsNoPixFormat(format)) {
    LogMessage(ZE_LOG_ERROR, "Error Pix format: %s", ZeGetPixFormatName(format));
    return false;
  }
  return resizeFrame(m_width, m_height, format);
}
