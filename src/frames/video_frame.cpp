// Lifecycle, access, allocation and filling of a video frame.
#include <duvizeziru/frames/video_frame.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <string.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <duvizeziru/frames/video_frame_queue.h>

#include "core/legacy_ids.h"
#include "frames/picture_pool.h"
#include "frames/resize_context.h"
#include "frames/video_frame_limits.h"

namespace {

// FFmpeg's picture size, rows packed without alignment; 0 or less when
// FFmpeg has no layout for it.
int pictureBytes(int width, int height, ZePixFormat format) {
  AVPixelFormat av = ZeToAVPixelFormat(format);
  if (av == AV_PIX_FMT_NONE) return -1;
  return av_image_get_buffer_size(av, width, height, 1);
}

const char* avFormatName(int format) {
  const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
  return name ? name : "none";
}

// A decoded picture of another layout, or smaller than the size asked for,
// would be read past its planes. Frames that do not say their size or
// format are taken at the caller's word.
bool holdsPicture(const AVFrame& source, int width, int height, ZePixFormat format) {
  if (source.width > 0 && source.width < width) return false;
  if (source.height > 0 && source.height < height) return false;
  return source.format < 0 || source.format == ZeToAVPixelFormat(format);
}

// The allocation's own checks of a picture's format and size, logged as the
// allocation logs them.
bool allocationAccepts(int width, int height, ZePixFormat format) {
  if (ZeIsNoPixFormat(format)) {
    CZeObject::LogMessage(ZE_LOG_ERROR, "Error Pix format: %s", ZeGetPixFormatName(format));
    return false;
  }
  if (!ZeIsFrameSizeValid(width) || !ZeIsFrameSizeValid(height)) {
    CZeObject::LogMessage(ZE_LOG_ERROR, "Error Frame Size(%dx%d)", width, height);
    return false;
  }
  return true;
}

}  // namespace

const char* ZeGetPixFormatName(ZePixFormat format) { return avFormatName(ZeToAVPixelFormat(format)); }

CZeVideoFrame::CZeVideoFrame() = default;

CZeVideoFrame::CZeVideoFrame(CZeCriticalQueue* owner) : CZeSemaObject(owner) {
  if (auto* queue = dynamic_cast<CZeVideoFrameQueue*>(owner)) m_pool = queue->GetPicturePool();
}

CZeVideoFrame::CZeVideoFrame(int width, int height, ZePixFormat format)
    : m_format(format), m_width(width), m_height(height) {
  if (reallocFrame(m_current, width, height, format)) memset(m_current.buffer->data, 0, m_current.size);
}

CZeVideoFrame::CZeVideoFrame(const CZeVideoFrame& other) : CZeSemaObject() { *this = other; }

CZeVideoFrame::~CZeVideoFrame() {
  CZeAutoLock lock(m_lock);
  m_scaler.reset();
  FramePicture().SwapWith(m_current);
  FramePicture().SwapWith(m_work);
}

void CZeVideoFrame::takeDescriptionOf(const CZeVideoFrame& other) {
  m_width = other.m_width;
  m_height = other.m_height;
  m_format = other.m_format;
  m_timestamp = other.m_timestamp;
  m_ratioDenominator = other.m_ratioDenominator;
  m_ratioNumerator = other.m_ratioNumerator;
}

const CZeVideoFrame& CZeVideoFrame::operator=(const CZeVideoFrame& other) {
  CZeSemaObject::operator=(other);
  if (this == &other) return *this;
  takeDescriptionOf(other);
  CZeAutoLock lock(m_lock);
  reallocCurrent(m_width, m_height, m_format);
  int bytes = std::min(m_current.size, other.m_current.size);
  if (bytes > 0) memcpy(m_current.buffer->data, other.m_current.buffer->data, bytes);
  return *this;
}

bool CZeVideoFrame::operator==(const CZeVideoFrame& other) const {
  if (this == &other) return true;
  return m_width == other.m_width && m_height == other.m_height && m_format == other.m_format &&
         m_timestamp == other.m_timestamp;
}

int CZeVideoFrame::GetDisplayWidth() const { return ConvertToSampleSize(m_width); }

unsigned char* CZeVideoFrame::GetPanelData(int plane) const {
  if (plane < 0 || plane > 3) return nullptr;
  return m_current.picture.data[plane];
}

int CZeVideoFrame::GetStrideSize(int plane) const {
  if (plane < 0 || plane > 3) {
    LogMessage(ZE_LOG_ERROR, "Error panel Index: %d", plane);
    return 0;
  }
  return m_current.picture.linesize[plane];
}

void CZeVideoFrame::SetSampleRatio(int denominator, int numerator) {
  m_ratioDenominator = denominator;
  m_ratioNumerator = numerator;
}

double CZeVideoFrame::GetSampleRatio() const {
  if (m_ratioDenominator == 0 || m_ratioNumerator == 0) return 1.0;
  return static_cast<double>(m_ratioNumerator) / m_ratioDenominator;
}

int CZeVideoFrame::ConvertToSampleSize(int width) const {
  if (m_ratioDenominator == 0 || m_ratioNumerator == 0) return width;
  // 64-bit so that odd ratios cannot overflow; the result is what a 32-bit
  // product gives for every ratio a decoder reports.
  return static_cast<int>(static_cast<int64_t>(width) * m_ratioNumerator / m_ratioDenominator);
}

bool CZeVideoFrame::IsvalidFrame() const { return ZeIsFrameSizeValid(m_width) && ZeIsFrameSizeValid(m_height); }

bool CZeVideoFrame::reallocFrame(FramePicture& target, int width, int height, ZePixFormat format) {
  if (!allocationAccepts(width, height, format)) return false;
  int bytes = pictureBytes(width, height, format);
  if (bytes <= 0) return false;
  if (!target.Reserve(bytes, picturePool())) return false;
  ZePicture laidOut = {};
  if (av_image_fill_arrays(laidOut.data, laidOut.linesize, target.buffer->data, ZeToAVPixelFormat(format),
                           width, height, 1) < 0) {
    target.picture = ZePicture();  // never left pointing into a replaced buffer
    return false;
  }
  target.picture = laidOut;
  return true;
}

bool CZeVideoFrame::reallocCurrent(int width, int height, ZePixFormat format) {
  if (!ZeIsFrameSizeValid(width) || !ZeIsFrameSizeValid(height)) return reallocFrame(m_current, width, height, format);
  int bytes = pictureBytes(width, height, format);
  // Of the two buffers, the picture takes the smallest that fits, so the
  // larger stays free for the next conversion: a frame going back and forth
  // between two sizes never allocates again.
  bool workFits = m_work.buffer && !m_work.IsShared() && m_work.capacity >= bytes;
  bool currentFits = m_current.buffer && !m_current.IsShared() && m_current.capacity >= bytes;
  if (bytes > 0 && workFits && (!currentFits || m_work.capacity < m_current.capacity)) {
    m_current.SwapWith(m_work);
  }
  return reallocFrame(m_current, width, height, format);
}

bool CZeVideoFrame::CopyFromAVFrame(AVFrame* source, int width, int height, int ratioDenominator,
                                    int ratioNumerator, ZePixFormat format) {
  if (!source || !source->data[0]) return false;
  // A frame format or size the allocation refuses is reported as the
  // allocation's failure, before the source is compared with it.
  if (!allocationAccepts(width, height, format)) {
    LogMessage(ZE_LOG_ERROR, "Failed to realloc data  buf.");
    return false;
  }
  if (!holdsPicture(*source, width, height, format)) {
    LogMessage(ZE_LOG_ERROR, "Decoded picture(%dx%d, %s) can't fill frame(%dx%d, %s)", source->width,
               source->height, avFormatName(source->format),
               width, height, ZeGetPixFormatName(format));
    return false;
  }
  CZeAutoLock lock(m_lock);
  if (!reallocCurrent(width, height, format)) {
    LogMessage(ZE_LOG_ERROR, "Failed to realloc data  buf.");
    return false;
  }
  m_width = width;
  m_height = height;
  SetSampleRatio(ratioDenominator, ratioNumerator);
  m_format = format;
  av_image_copy(m_current.picture.data, m_current.picture.linesize,
                const_cast<const uint8_t**>(source->data), source->linesize,
                ZeToAVPixelFormat(format), width, height);
  return true;
}
