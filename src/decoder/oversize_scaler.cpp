/*
 * Scales a picture down to the frame size limit with libswscale, keeping its pixel format. Fit
 * gets the target from FittedSize, then replaces the cached scaler or output frame only when the
 * geometry has changed. Fit does not ask IsOversize itself, so that decision is the caller's.
 */
#include "decoder/oversize_scaler.h"

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

#include <duvizeziru/frames/video_frame.h>

CZeOversizeScaler::~CZeOversizeScaler() {
  sws_freeContext(m_scaler);
  av_frame_free(&m_output);
}

bool CZeOversizeScaler::IsOversize(int width, int height) {
  return width > ZE_MAX_FRAME_SIZE || height > ZE_MAX_FRAME_SIZE;
}

void CZeOversizeScaler::FittedSize(int width, int height, int* fittedWidth, int* fittedHeight) {
  long long longest = std::max(width, height);
  // The longer side lands on the limit and the other follows, rounded down to even: with a limit
  // of 2048, 3000x2003 gives 2048x1367 and then 2048x1366.
  long long w = static_cast<long long>(width) * ZE_MAX_FRAME_SIZE / longest;
  long long h = static_cast<long long>(height) * ZE_MAX_FRAME_SIZE / longest;
  *fittedWidth = std::max<int>(ZE_MIN_FRAME_SIZE, static_cast<int>(w & ~1LL));
  *fittedHeight = std::max<int>(ZE_MIN_FRAME_SIZE, static_cast<int>(h & ~1LL));
}

AVFrame* CZeOversizeScaler::Fit(const AVFrame* source, int width, int height,
                                AVPixelFormat format) {
  int w, h;
  FittedSize(width, height, &w, &h);
  m_scaler = sws_getCachedContext(m_scaler, width, height, format, w, h, format, SWS_BICUBIC,
                                  nullptr, nullptr, nullptr);
  if (!m_scaler) return nullptr;
  if (!m_output || m_output->width != w || m_output->height != h || m_output->format != format) {
    av_frame_free(&m_output);
    m_output = av_frame_alloc();
    if (!m_output) return nullptr;
    m_output->width = w;
    m_output->height = h;
    m_output->format = format;
    if (av_frame_get_buffer(m_output, 0) < 0) {
      // A frame left here without a buffer would match the geometry test on the next call and be
      // scaled into.
      av_frame_free(&m_output);
      return nullptr;
    }
  }
  if (sws_scale(m_scaler, source->data, source->linesize, 0, height, m_output->data,
                m_output->linesize) != h)
    return nullptr;
  return m_output;
}
