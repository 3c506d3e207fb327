/*
 * Sets up one libswscale scaler for a fixed geometry and runs pictures through it. The constructor
 * checks both formats, decides on the alpha fix and the slice count, and leaves m_scaler null when
 * a format is refused or no scaler can be built; Scale then returns 0 and Matches returns false.
 * Scale either calls sws_scale or goes through scaleSliced, which wraps both pictures in the two
 * member frames. These frames and the scaler are shared between calls, so calls on one context
 * must not overlap.
 */
#include "frames/resize_context.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <stddef.h>
#include <stdlib.h>

#include <algorithm>

#include "core/ffmpeg_threads.h"
#include "core/legacy_ids.h"

namespace {

// Destinations from this size on are worth splitting across threads. Each
// slice filters its own margin of source rows, so small destinations (a
// handheld's 256x192 from an HD source) cost more in slices than they gain.
const int64_t kThreadedPixels = 640 * 360;
// Destination rows per slice at least, for the same reason.
const int kRowsPerSlice = 32;

}  // namespace

CZeResizeContext::CZeResizeContext(int sourceWidth, int sourceHeight, ZePixFormat sourceFormat,
                                   int destinationWidth, int destinationHeight,
                                   ZePixFormat destinationFormat)
    : m_geometry{sourceWidth, sourceHeight, sourceFormat, destinationWidth, destinationHeight,
                 destinationFormat} {
  AVPixelFormat input = ZeToAVPixelFormat(sourceFormat);
  AVPixelFormat output = ZeToAVPixelFormat(destinationFormat);
  if (input == AV_PIX_FMT_NONE || !sws_isSupportedInput(input)) {
    LogMessage(ZE_LOG_ERROR, "Can't support Input PixFormat: %d", sourceFormat);
    return;
  }
  if (output == AV_PIX_FMT_NONE || !sws_isSupportedOutput(output)) {
    LogMessage(ZE_LOG_ERROR, "Can't support Output PixFormat: %d", destinationFormat);
    return;
  }
  if (sourceFormat == ZE_PIX_FMT_PAL8 && destinationFormat == ZE_PIX_FMT_BGRA) {
    m_alphaFix = true;
    m_alphaRows = destinationHeight;
  }
  // A 1920x1080 destination on 8 cores gives min(8, 1080 / 32 = 33) = 8 slices. A flat 4000x60 one
  // has enough pixels, but 60 / 32 = 1 keeps it on a single thread. The cast below multiplies in
  // 64 bits, so large sizes do not overflow int.
  const int slices = std::min(av_cpu_count(), destinationHeight / kRowsPerSlice);
  if (static_cast<int64_t>(destinationWidth) * destinationHeight >= kThreadedPixels && slices > 1) {
    m_sourceView.reset(av_frame_alloc());
    m_destinationView.reset(av_frame_alloc());
    // Slicing needs both views, so a failed allocation of either skips this step and m_threaded
    // stays false.
    if (m_sourceView && m_destinationView) m_scaler = createScaler(slices);
    m_threaded = m_scaler != nullptr;
  }
  // Reached for small destinations and also when the sliced scaler could not be made, which then
  // costs speed but not the conversion.
  if (!m_scaler) m_scaler = createScaler(1);
}

ZeSwsContextPtr CZeResizeContext::createScaler(int threads) const {
  ZeSwsContextPtr scaler(sws_alloc_context());
  if (!scaler) return nullptr;
  // m_geometry holds source width, height, format, then the same three for the destination.
  // Formats are stored as ZePixFormat values and translated here. The options must be set before
  // sws_init_context, which builds the filters from them.
  const struct {
    const char* name;
    int64_t value;
  } options[] = {{"srcw", m_geometry[0]},
                 {"srch", m_geometry[1]},
                 {"src_format", ZeToAVPixelFormat(static_cast<ZePixFormat>(m_geometry[2]))},
                 {"dstw", m_geometry[3]},
                 {"dsth", m_geometry[4]},
                 {"dst_format", ZeToAVPixelFormat(static_cast<ZePixFormat>(m_geometry[5]))},
                 {"sws_flags", SWS_BICUBIC},
                 {"threads", ZeFFmpegThreads(threads)}};
  for (const auto& option : options) {
    if (av_opt_set_int(scaler.get(), option.name, option.value, 0) < 0) return nullptr;
  }
  if (sws_init_context(scaler.get(), nullptr, nullptr) < 0) return nullptr;
  return scaler;
}

bool CZeResizeContext::Matches(int sourceWidth, int sourceHeight, ZePixFormat sourceFormat,
                               int destinationWidth, int destinationHeight,
                               ZePixFormat destinationFormat) const {
  // Same order as m_geometry, since the two arrays are compared index by index.
  const int geometry[6] = {sourceWidth, sourceHeight, sourceFormat, destinationWidth,
                           destinationHeight, destinationFormat};
  if (!m_scaler) return false;
  for (int i = 0; i < 6; ++i) {
    if (geometry[i] != m_geometry[i]) return false;
  }
  return true;
}

int CZeResizeContext::Scale(const ZePicture& source, int sourceRows, ZePicture& destination,
                            AVBufferRef* sourceBuffer, AVBufferRef* destinationBuffer) const {
  if (!m_scaler) return 0;
  // Slicing needs both buffers; if one is missing, even a threaded scaler is driven through plain
  // sws_scale.
  int rows = m_threaded && sourceBuffer && destinationBuffer
                 ? scaleSliced(source, sourceRows, destination, sourceBuffer, destinationBuffer)
                 : sws_scale(m_scaler.get(), source.data, source.linesize, 0, sourceRows,
                             destination.data, destination.linesize);
  if (rows <= 0) return 0;
  // Runs last because the scaler writes the alpha bytes too and would overwrite the fix.
  if (m_alphaFix) applyAlphaFix(destination);
  return rows;
}

namespace {

// frame shows picture (width x height, format) in buffer, which it borrows:
// the caller clears buf[0] again before the frame could release it.
void viewPicture(AVFrame* frame, const ZePicture& picture, AVBufferRef* buffer, int width,
                 int height, int format) {
  // Stored without av_buffer_ref, so the reference count does not change.
  frame->buf[0] = buffer;
  for (int plane = 0; plane < 4; ++plane) {
    frame->data[plane] = picture.data[plane];
    frame->linesize[plane] = picture.linesize[plane];
  }
  frame->width = width;
  frame->height = height;
  frame->format = ZeToAVPixelFormat(static_cast<ZePixFormat>(format));
}

}  // namespace

// The frame interface is the one FFmpeg's slice threads run behind; with the
// buffers attached it references the pictures instead of copying them.
int CZeResizeContext::scaleSliced(const ZePicture& source, int sourceRows, ZePicture& destination,
                                  AVBufferRef* sourceBuffer, AVBufferRef* destinationBuffer) const {
  viewPicture(m_sourceView.get(), source, sourceBuffer, m_geometry[0], sourceRows, m_geometry[2]);
  viewPicture(m_destinationView.get(), destination, destinationBuffer, m_geometry[3], m_geometry[4],
              m_geometry[5]);
  int result = sws_scale_frame(m_scaler.get(), m_destinationView.get(), m_sourceView.get());
  // Cleared on failure too: a pointer left here would make the frame release a reference that
  // belongs to the caller.
  m_sourceView->buf[0] = nullptr;
  m_destinationView->buf[0] = nullptr;
  // The result only tells success from failure, so success is reported as the full destination
  // height.
  return result < 0 ? 0 : m_geometry[4];
}

void CZeResizeContext::applyAlphaFix(ZePicture& destination) const {
  // The row step uses the signed linesize, so bottom-up pictures work, while the byte limit needs
  // its absolute value. BGRA keeps alpha in the fourth byte: a linesize of 16 sets bytes 3, 7, 11
  // and 15.
  int linesize = abs(destination.linesize[0]);
  for (int row = 0; row < m_alphaRows; ++row) {
    unsigned char* line = destination.data[0] + static_cast<ptrdiff_t>(row) * destination.linesize[0];
    for (int byte = 3; byte < linesize; byte += 4) line[byte] = 255;
  }
}
