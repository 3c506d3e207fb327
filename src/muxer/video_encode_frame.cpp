/*
 * Supplies the encoder's input pictures through one reused AVFrame, either copied or converted
 * into a pooled buffer or referring to the caller's own buffer. init comes first, as it sets the
 * format, size and pool the other methods rely on. The returned frame stays owned here and holds
 * its picture only until the next call.
 */
#include "muxer/video_encode_frame.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
const int kAlign = 64;
}

bool CZeVideoEncodeFrame::init(const AVCodecContext* encoder) {
  m_format = encoder->pix_fmt;
  m_width = encoder->width;
  m_height = encoder->height;
  int size = av_image_get_buffer_size(m_format, m_width, m_height, kAlign);
  if (size <= 0) return false;
  m_pool.reset(av_buffer_pool_init(static_cast<size_t>(size) + kAlign, nullptr));
  m_frame.reset(av_frame_alloc());
  return m_pool && m_frame;
}

bool CZeVideoEncodeFrame::takePooledBuffer() {
  if (!m_frame || !m_pool) return false;
  // Gives up this frame's hold on the last picture. Its buffer returns to the pool only when the
  // encoder has dropped its references too, so a picture still being encoded is not overwritten.
  av_frame_unref(m_frame.get());
  AVBufferRef* buffer = av_buffer_pool_get(m_pool.get());
  if (!buffer) return false;
  // Owned by the frame from here on, so the next unref releases it even if laying out the planes
  // fails.
  m_frame->buf[0] = buffer;
  return av_image_fill_arrays(m_frame->data, m_frame->linesize, buffer->data, m_format, m_width,
                              m_height, kAlign) >= 0;
}

AVFrame* CZeVideoEncodeFrame::fill(const unsigned char* const data[4], const int linesize[4],
                                   int64_t pts) {
  if (!takePooledBuffer()) return nullptr;
  const uint8_t* source[4] = {data[0], data[1], data[2], data[3]};
  av_image_copy(m_frame->data, m_frame->linesize, source, linesize, m_format, m_width, m_height);
  ++m_copies;
  return stamp(pts);
}

AVFrame* CZeVideoEncodeFrame::convert(const unsigned char* const data[4], const int linesize[4],
                                      AVPixelFormat from, int64_t pts) {
  // Same size, depth change only: no filtering, exact to the lowest bit.
  m_converter.reset(sws_getCachedContext(m_converter.release(), m_width, m_height, from, m_width,
                                         m_height, m_format, SWS_POINT | SWS_ACCURATE_RND, nullptr,
                                         nullptr, nullptr));
  // sws_getCachedContext took over the released context and either returned it or freed it for a
  // new one, so m_converter is again the sole owner.
  if (!m_converter || !takePooledBuffer()) return nullptr;
  const uint8_t* source[4] = {data[0], data[1], data[2], data[3]};
  // sws_scale returns the rows it wrote; fewer than the full height counts as failure.
  if (sws_scale(m_converter.get(), source, linesize, 0, m_height, m_frame->data, m_frame->linesize) !=
      m_height)
    return nullptr;
  return stamp(pts);
}

AVFrame* CZeVideoEncodeFrame::refer(const unsigned char* const data[4], const int linesize[4],
                                    AVBufferRef* buffer, int64_t pts) {
  if (!m_frame || !buffer) return nullptr;
  av_frame_unref(m_frame.get());
  // The new reference keeps the pixels alive after the caller lets go, so the planes must lie
  // inside this buffer.
  m_frame->buf[0] = av_buffer_ref(buffer);
  if (!m_frame->buf[0]) return nullptr;
  for (int plane = 0; plane < 4; ++plane) {
    m_frame->data[plane] = const_cast<uint8_t*>(data[plane]);
    m_frame->linesize[plane] = linesize[plane];
  }
  return stamp(pts);
}

AVFrame* CZeVideoEncodeFrame::stamp(int64_t pts) {
  // av_frame_unref has reset these fields, so they are set again for every picture.
  m_frame->format = m_format;
  m_frame->width = m_width;
  m_frame->height = m_height;
  m_frame->pts = pts;
  return m_frame.get();
}
